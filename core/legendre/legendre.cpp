// Gauss-Legendre pairs and whole rules: the single-pair lookup (tables up to order 100, the
// asymptotic evaluation of asymptotic.hpp above), the generic fill over it, and the Newton
// iteration as a cross-check.
//
// Every expression is written one rounded operation at a time, in the order that makes the
// results reproducible bit for bit; the targets are built with -ffp-contract=off so that no
// multiply and add are fused behind our back.
#include "lenqua/legendre.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "legendre/kernel.hpp"
#include "lenqua/threads.hpp"

namespace lenqua {

QuadPair GLPair(std::uint64_t n, std::uint64_t k) { return legendre::pair(n, k); }

Rule roots_legendre(std::uint64_t n) {
    if (n > kMaxSlots) {
        throw std::length_error("cannot create std::vector larger than max_size()");
    }
    return detail::fill_slots(legendre::AngleCosineKernel{n}, 0, n);
}

QuadPair Legendre::pair(std::uint64_t k) const {
    return detail::checked_pair(legendre::Kernel{n_}, k);
}

Node Legendre::node(std::uint64_t i) const { return detail::checked_node(legendre::Kernel{n_}, i); }

Rule Legendre::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(legendre::Kernel{n_}, start, stop);
}

void Legendre::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const {
    detail::fill_slots_into(legendre::Kernel{n_}, start, stop, x, w);
}

Rule Legendre::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(legendre::Kernel{n_}, start, stop);
}

void Legendre::angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const {
    detail::fill_angles_into(legendre::Kernel{n_}, start, stop, theta, w);
}

void roots_legendre_brute(int n, double* x, double* w) {
    using detail::kPi;
    // (n + 1) / 2 without forming n + 1, which overflows at n = INT_MAX; 0 or less for n <= 0.
    const int m = n / 2 + n % 2;
    if (m <= 0) return;
    const double order = static_cast<double>(n);
    detail::parallel_for(static_cast<std::uint64_t>(m), n >= kBruteTeamFrom, [=](std::int64_t jj) {
        const auto j = static_cast<int>(jj);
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
    });
}

}  // namespace lenqua
