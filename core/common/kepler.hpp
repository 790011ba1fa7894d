// Starting values for the two Kepler-type equations that the leading terms of the Hermite and
// Laguerre phases give, from fitted polynomials (tools/tables/kepler_tables.py): within 1e-13
// relative, so that a node needs one or two Newton or Halley steps after them. Internal to the
// core.
#pragma once

#include <cmath>
#include <cstddef>

#include "common/kepler_tables.inc"

namespace lenqua::detail {

// E(t^2) + t O(t^2), E and O the even and odd parts of the polynomial c[0] + c[1] t + ..., in
// two independent chains.
template <std::size_t N>
inline double series_even_odd(const double (&c)[N], double t) {
    static_assert(N >= 2);
    const double t2 = t * t;
    constexpr std::size_t top_even = (N - 1) & ~std::size_t{1};
    constexpr std::size_t top_odd = N % 2 == 0 ? N - 1 : N - 2;
    double even = c[top_even];
    for (std::size_t i = top_even; i >= 2; i -= 2) even = even * t2 + c[i - 2];
    double odd = c[top_odd];
    for (std::size_t i = top_odd; i >= 3; i -= 2) odd = odd * t2 + c[i - 2];
    return even + t * odd;
}

// beta with beta + sin(beta) = c, for 0 <= c <= sqrt(7) (beta up to 2.2).
inline double kepler_plus_start(double c) {
    const double sigma = c * c;
    const int i = sigma < kPlusPieces - 1 ? static_cast<int>(sigma) : kPlusPieces - 1;
    const double t = 2.0 * (sigma - i) - 1.0;
    return c * series_even_odd(kPlusStart[i], t);
}

// gamma with gamma - sin(gamma) = c, for 0 <= c <= 3.2^(3/2) / 6 = 0.95 (gamma up to 1.9).
inline double kepler_minus_start(double c) {
    const double v = std::cbrt(6.0 * c);
    const double t = (v * v) * kMinusScale - 1.0;
    return v * series_even_odd(kMinusStart, t);
}

}  // namespace lenqua::detail
