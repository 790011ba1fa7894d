// Gauss-Legendre pairs and whole rules: the single-pair lookup (tables up to order 100, the
// asymptotic evaluation of asymptotic.hpp above), and the two whole-rule computations.
//
// Every expression below is written one rounded operation at a time, in the order that makes
// the results reproducible bit for bit; the targets are built with -ffp-contract=off so that no
// multiply and add are fused behind our back.
#include "lenqua.hpp"

#include "asymptotic.hpp"

#include <sys/mman.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace lenqua {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
// cos(kHalfPi) in double: the x of the middle node of a tabulated odd order.
constexpr double kCosHalfPi = 6.123233995736766e-17;
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << 60) - 1;

// Whether node k of order n lies in the near half, k <= ceil(n/2), i.e. 2k - 1 <= n, decided
// without forming 2k - 1, which overflows for k above 2^63.
inline bool in_near_half(std::uint64_t n, std::uint64_t k) { return k - 1 <= n - k; }

inline double middle_weight(std::uint64_t n) {
    const double c2 = Cl[n] * Cl[n];
    return 2.0 / c2;
}

// Memory of the whole-rule vectors. Fresh anonymous pages read as zero already. On the virtual
// machines we measure on, the first write to a fresh 4 KiB page costs some 30 ns per double,
// more than half the arithmetic of a node, and to a fresh transparent huge page 1 to 2 ns.
// Large buffers are therefore mapped 2 MiB-aligned and marked for huge pages; their last huge
// page is whole only when that wastes at most 512 KiB, so that the two vectors of a rule stay
// within 16n bytes + 1 MiB. Smaller buffers come from calloc, which reuses freed heap memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMaxHugeTail = std::size_t{512} << 10;
constexpr std::size_t kMapFrom = kHugePage - kMaxHugeTail;

std::size_t mapped_length(std::size_t bytes) {
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    return whole - bytes <= kMaxHugeTail ? whole : bytes;
}

std::uintptr_t round_up(std::uintptr_t a, std::uintptr_t to) { return (a + to - 1) / to * to; }

}  // namespace

namespace detail {

void* allocate_zeroed(std::size_t count, std::size_t size) {
    if (count > static_cast<std::size_t>(-1) / size) throw std::bad_array_new_length();
    const std::size_t bytes = count * size;
    if (bytes < kMapFrom) {
        void* const p = std::calloc(bytes, 1);
        if (p == nullptr && bytes != 0) throw std::bad_alloc();
        return p;
    }
    // Reserve a huge page more than needed, keep the 2 MiB-aligned window and unmap the rest.
    const std::size_t length = mapped_length(bytes);
    const std::size_t reserve = length + kHugePage;
    void* const m = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = round_up(base, kHugePage);
    const std::uintptr_t end = round_up(start + length, 4096);
    if (start > base) munmap(m, start - base);
    if (base + reserve > end) munmap(reinterpret_cast<void*>(end), base + reserve - end);
    // Advice only: without transparent huge pages the buffer is simply made of small pages.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void release_zeroed(void* p, std::size_t bytes) noexcept {
    if (bytes < kMapFrom) {
        std::free(p);
    } else {
        munmap(p, mapped_length(bytes));
    }
}

}  // namespace detail

double QuadPair::x() const { return std::cos(theta); }

QuadPair GLPair(std::uint64_t n, std::uint64_t k) {
    if (n > 100) {
        if (in_near_half(n, k)) return GLPairS(n, k);
        const QuadPair p = GLPairS(n, n - k + 1);
        return {kPi - p.theta, p.weight};
    }
    const std::uint64_t k0 = k - 1;
    if (n % 2 == 1) {
        const std::uint64_t m = (n - 1) / 2;
        if (k0 == m) return {kHalfPi, middle_weight(n)};
        const double* T = OddThetaZeros[m - 1];
        const double* W = OddWeights[m - 1];
        if (k0 < m) {
            const std::uint64_t j = m - 1 - k0;
            return {T[j], W[j]};
        }
        const std::uint64_t j = k0 - m - 1;
        return {kPi - T[j], W[j]};
    }
    const std::uint64_t m = n / 2;
    const double* T = EvenThetaZeros[m - 1];
    const double* W = EvenWeights[m - 1];
    if (k0 < m) {
        const std::uint64_t j = m - 1 - k0;
        return {T[j], W[j]};
    }
    const std::uint64_t j = k0 - m;
    return {kPi - T[j], W[j]};
}

Rule roots_legendre(std::uint64_t n) {
    if (n > kMaxLength) throw std::length_error("cannot create std::vector larger than max_size()");
    Vector X(n);
    Vector W(n);
    double* const xs = X.data();
    double* const ws = W.data();
    const auto count = static_cast<std::int64_t>(n);

    if (n > 100) {
#pragma omp parallel for schedule(static)
        for (std::int64_t c = 0; c < count; ++c) {
            const auto i = static_cast<std::uint64_t>(c) + 1;
            const std::uint64_t j = n - i + 1;
            // One call site, inlined, so that the terms of GLPairS that depend on n alone are
            // computed once per thread instead of once per node.
            const bool near = in_near_half(n, j);
            const QuadPair p = GLPairS(n, near ? j : i);
            xs[c] = std::cos(near ? p.theta : kPi - p.theta);
            ws[c] = p.weight;
        }
    } else if (n % 2 == 1) {
        const std::uint64_t m = (n - 1) / 2;
        const double* const T = m > 0 ? OddThetaZeros[m - 1] : nullptr;
        const double* const V = m > 0 ? OddWeights[m - 1] : nullptr;
        const double wmid = middle_weight(n);
#pragma omp parallel for schedule(static)
        for (std::int64_t c = 0; c < count; ++c) {
            const auto i = static_cast<std::uint64_t>(c) + 1;
            const std::uint64_t d = n - i;
            if (d == m) {
                xs[c] = kCosHalfPi;
                ws[c] = wmid;
            } else if (d > m) {
                const std::uint64_t e = m - i;
                xs[c] = std::cos(kPi - T[e]);
                ws[c] = V[e];
            } else {
                const std::uint64_t e = i - m - 2;
                xs[c] = std::cos(T[e]);
                ws[c] = V[e];
            }
        }
    } else if (n > 0) {
        const std::uint64_t m = n / 2;
        const double* const T = EvenThetaZeros[m - 1];
        const double* const V = EvenWeights[m - 1];
#pragma omp parallel for schedule(static)
        for (std::int64_t c = 0; c < count; ++c) {
            const auto i = static_cast<std::uint64_t>(c) + 1;
            if (i <= m) {
                const std::uint64_t e = m - i;
                xs[c] = std::cos(kPi - T[e]);
                ws[c] = V[e];
            } else {
                const std::uint64_t e = i - m - 1;
                xs[c] = std::cos(T[e]);
                ws[c] = V[e];
            }
        }
    }
    return {std::move(X), std::move(W)};
}

void roots_legendre_brute(int n, double* x, double* w) {
    // (n + 1) / 2 without forming n + 1, which overflows at n = INT_MAX; 0 or less for n <= 0.
    const int m = n / 2 + n % 2;
    const double order = static_cast<double>(n);
#pragma omp parallel for schedule(static)
    for (int j = 0; j < m; ++j) {
        const double t = static_cast<double>(j) + 0.75;
        double z = std::cos((t * kPi) / (order + 0.5));
        double z_new;
        double d;
        for (;;) {
            double p = 1.0;
            double p_prev = 0.0;
            for (int k = 1; k <= n; ++k) {
                const double kd = static_cast<double>(k);
                const double a = ((kd + kd) - 1.0) * z;
                const double b = (kd - 1.0) * p_prev;
                const double next = (a * p - b) / kd;
                p_prev = p;
                p = next;
            }
            d = ((z * p - p_prev) * order) / (z * z - 1.0);
            z_new = z - p / d;
            if (!(std::fabs(z_new - z) > 1e-15)) break;
            z = z_new;
        }
        const double v = 2.0 / (((1.0 - z_new * z_new) * d) * d);
        w[j] = v;
        w[n - 1 - j] = v;
        x[j] = -z_new;
        x[n - 1 - j] = z_new;
    }
}

}  // namespace lenqua
