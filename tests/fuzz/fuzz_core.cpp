// libFuzzer harness over the core: GLPair, roots_legendre and roots_legendre_brute, each called
// inside its precondition with orders from every region (tabulated, the switch to the asymptotic
// expansion, medium, the whole 64-bit range), checking the invariants that every rule keeps.
// A broken invariant prints the call and aborts, so libFuzzer saves the input that caused it.
//
// Built with clang -fsanitize=fuzzer,address,undefined by tools/reliability. clang here has no
// OpenMP runtime, so the core's parallel loops run on one thread; the slots they compute are
// the same, and the Python tests cover the threaded runs.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <lenqua/lenqua.hpp>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::uint64_t kMaxLength = lenqua::kMaxSlots;

// Largest whole rules built per input, so that an input runs in about a millisecond at most.
constexpr std::uint64_t kMaxRuleOrder = 4096;
constexpr int kMaxBruteOrder = 160;

// `index` is the node k for GLPair and the slot for the whole rules.
[[noreturn]] void fail(const char* what, const char* call, std::uint64_t n, std::uint64_t index) {
    std::fprintf(stderr, "invariant broken: %s\n  in %s with n=%llu, index=%llu\n", what, call,
                 static_cast<unsigned long long>(n), static_cast<unsigned long long>(index));
    std::abort();
}

#define CHECK(condition, call, n, index)                        \
    do {                                                        \
        if (!(condition)) fail(#condition, call, n, index);     \
    } while (0)

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An order from one of the regions where the core changes behaviour, or from anywhere.
std::uint64_t draw_order(FuzzedDataProvider& in, std::uint64_t largest) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange<std::uint64_t>(1, std::min<std::uint64_t>(110, largest));
        case 1:
            return in.ConsumeIntegralInRange<std::uint64_t>(1, std::min<std::uint64_t>(5000, largest));
        case 2: {
            // Next to a power of two: 2^31, 2^53, 2^63 and the like.
            const int bits = in.ConsumeIntegralInRange<int>(0, 63);
            const std::uint64_t base = std::uint64_t{1} << bits;
            const std::uint64_t n = base + in.ConsumeIntegralInRange<std::uint64_t>(0, 4) - 2;
            return n == 0 || n > largest ? 1 : n;
        }
        default:
            return in.ConsumeIntegralInRange<std::uint64_t>(1, largest);
    }
}

// A node index of order n: anywhere, or next to the first, middle or last node.
std::uint64_t draw_index(FuzzedDataProvider& in, std::uint64_t n) {
    const std::uint64_t offset = in.ConsumeIntegralInRange<std::uint64_t>(0, 4);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return 1 + in.ConsumeIntegral<std::uint64_t>() % n;
        case 1:
            return 1 + offset % n;
        case 2: {
            const std::uint64_t k = n / 2 + offset;  // from n/2 - 1 to n/2 + 3, then clamped
            return k < 2 ? 1 : (k - 1 > n ? n : k - 1);
        }
        default:
            return n - offset % n;
    }
}

// Node k of order n: finite, inside (0, pi], positive weight, x() = cos(theta), and the same
// weight and the reflected angle at the mirror node n + 1 - k.
void check_pair(std::uint64_t n, std::uint64_t k) {
    const char* call = "GLPair";
    const lenqua::QuadPair p = lenqua::GLPair(n, k);
    CHECK(std::isfinite(p.theta) && std::isfinite(p.weight), call, n, k);
    // For the largest orders the angle of the last node rounds to pi itself.
    CHECK(p.theta > 0.0 && p.theta <= kPi, call, n, k);
    CHECK(p.weight > 0.0, call, n, k);
    CHECK(same_bits(p.x(), std::cos(p.theta)), call, n, k);

    const std::uint64_t mirror = n - k + 1;
    const lenqua::QuadPair q = lenqua::GLPair(n, mirror);
    CHECK(same_bits(q.weight, p.weight), call, n, k);
    const bool near_half = k - 1 <= n - k;  // k <= ceil(n/2), without overflow
    // Up to 2^32 nodes lie further apart than the error of an angle, so the near half stays
    // below pi/2 and the middle node within one unit in the last place of it. Beyond, nodes
    // next to the middle are closer to pi/2 than that error, which is within 1e-15 rad.
    const bool spaced = n <= (std::uint64_t{1} << 32);
    if (mirror != k) {
        const double near_theta = near_half ? p.theta : q.theta;
        const double far_theta = near_half ? q.theta : p.theta;
        CHECK(same_bits(far_theta, kPi - near_theta), call, n, k);
        CHECK(spaced ? near_theta < kHalfPi : near_theta <= kHalfPi + 1e-15, call, n, k);
    } else {
        CHECK(std::fabs(p.theta - kHalfPi) <= (spaced ? 2.3e-16 : 1e-15), call, n, k);
    }

    // Neighbours within the near half: angles rise strictly while they are spaced, and so do
    // the weights for the orders where they are known to.
    if (near_half && k + 1 <= n - k && spaced) {
        const lenqua::QuadPair next = lenqua::GLPair(n, k + 1);
        CHECK(next.theta > p.theta, call, n, k);
        if (n <= 10000) CHECK(next.weight > p.weight, call, n, k);
    }
}

// The whole rule: n slots that match GLPair bit for bit, ascending nodes in [-1, 1], exactly
// symmetric positive weights that add up to 2.
void check_rule(std::uint64_t n) {
    const char* call = "roots_legendre";
    const lenqua::Rule rule = lenqua::roots_legendre(n);
    const auto& x = rule.first;
    const auto& w = rule.second;
    CHECK(x.size() == n && w.size() == n, call, n, 0);
    long double sum = 0.0L;
    for (std::uint64_t s = 0; s < n; ++s) {
        const lenqua::QuadPair p = lenqua::GLPair(n, n - s);
        CHECK(same_bits(x[s], std::cos(p.theta)), call, n, s);
        CHECK(same_bits(w[s], p.weight), call, n, s);
        CHECK(x[s] >= -1.0 && x[s] <= 1.0, call, n, s);
        CHECK(w[s] > 0.0 && std::isfinite(w[s]), call, n, s);
        CHECK(same_bits(w[s], w[n - 1 - s]), call, n, s);
        if (s > 0) CHECK(x[s - 1] < x[s], call, n, s);
        sum += w[s];
    }
    if (n > 0) CHECK(std::fabs(static_cast<double>(sum) - 2.0) <= 4e-15, call, n, 0);
}

// Orders beyond the largest vector fail with the length error before anything is allocated.
void check_rule_too_long(std::uint64_t n) {
    const char* call = "roots_legendre";
    try {
        (void)lenqua::roots_legendre(n);
    } catch (const std::length_error& e) {
        CHECK(std::strcmp(e.what(), "cannot create std::vector larger than max_size()") == 0, call,
              n, 0);
        return;
    }
    fail("length_error expected", call, n, 0);
}

// The Newton rule: every slot written, exact mirror symmetry, ascending nodes, positive weights,
// and agreement with the asymptotic rule (an independent road) within the known bounds: 1e-15
// absolute for nodes, 5e-12 relative for weights. Orders up to 0 touch neither buffer.
void check_brute(int n) {
    const char* call = "roots_legendre_brute";
    const auto order = static_cast<std::uint64_t>(n < 0 ? 0 : n);
    const double sentinel = std::numeric_limits<double>::quiet_NaN();
    if (n <= 0) {
        lenqua::roots_legendre_brute(n, nullptr, nullptr);
        std::vector<double> x(4, 7.0), w(4, 7.0);
        lenqua::roots_legendre_brute(n, x.data(), w.data());
        for (int s = 0; s < 4; ++s) CHECK(x[s] == 7.0 && w[s] == 7.0, call, order, s);
        return;
    }
    std::vector<double> x(order, sentinel), w(order, sentinel);
    lenqua::roots_legendre_brute(n, x.data(), w.data());
    const lenqua::Rule rule = lenqua::roots_legendre(order);
    for (int s = 0; s < n; ++s) {
        const int mirror = n - 1 - s;
        CHECK(std::isfinite(x[s]) && std::isfinite(w[s]), call, order, s);
        CHECK(w[s] > 0.0, call, order, s);
        if (s > 0) CHECK(x[s - 1] < x[s], call, order, s);
        if (mirror != s) CHECK(same_bits(x[mirror], -x[s]), call, order, s);
        CHECK(same_bits(w[mirror], w[s]), call, order, s);
        CHECK(std::fabs(x[s] - rule.first[s]) <= 1e-15, call, order, s);
        CHECK(std::fabs(w[s] - rule.second[s]) <= 5e-12 * rule.second[s], call, order, s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            const std::uint64_t n = draw_order(in, std::numeric_limits<std::uint64_t>::max());
            check_pair(n, draw_index(in, n));
            break;
        }
        case 1:
            check_rule(in.ConsumeBool() ? 0 : draw_order(in, kMaxRuleOrder));
            break;
        case 2:
            check_rule_too_long(in.ConsumeIntegralInRange<std::uint64_t>(
                kMaxLength + 1, std::numeric_limits<std::uint64_t>::max()));
            break;
        default:
            check_brute(in.ConsumeIntegralInRange<int>(-3, kMaxBruteOrder));
            break;
    }
    return 0;
}
