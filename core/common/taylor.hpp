// What the marches of the Jacobi and Laguerre rules share (each integrates its differential
// equation in Taylor steps of unit length in the scaled variable t, in double-double): the
// recurrences' divisors, where terms go to double, and the start of the zero of a step's
// polynomial. Internal to the core.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "common/arithmetic.hpp"

namespace lenqua::detail {

// The Taylor recurrences of the marches stop at this order.
constexpr int kMaxTaylorOrder = 400;

// Taylor terms are made (and summed) in double from the first few in a row below this fraction
// of the largest on: their rounding, below 2^-93 of the largest, stays under the truncation of
// the series (which ends below 1e-26 of its largest term).
constexpr double kDoubleTail = 0x1p-40;

// 1 / ((j + 1)(j + 2)) in double-double for j < kMaxTaylorOrder, the divisors of the Taylor
// recurrences (d_(j+2) from the terms before it), made once.
template <bool F>
struct TaylorDivisors {
    BasicDD<F> inverse[kMaxTaylorOrder];
    TaylorDivisors() {
        for (int j = 0; j < kMaxTaylorOrder; ++j) {
            const double dj = static_cast<double>(j);
            inverse[j] = dd<F>(1.0) / ((dj + 1.0) * (dj + 2.0));
        }
    }
};

// The zero in (0, 1] of the polynomial with coefficients d where it changes sign from p0 (at 0)
// to p1 (at 1), in double: Newton's method on the coefficients' high parts, kept inside a
// shrinking bracket, to about 1e-13 of the root. The start of a double-double refinement.
template <bool F>
inline double bracketed_root(const std::vector<BasicDD<F>>& d, BasicDD<F> p0, BasicDD<F> p1) {
    double lo = 0.0;
    double hi = 1.0;
    // Rising through the zero when it starts below 0 (or, starting at 0, ends above it).
    const bool rising = p0.hi != 0.0 ? p0.hi < 0.0 : p1.hi > 0.0;
    double guess = p0.hi / (p0.hi - p1.hi);
    if (!(guess > 0.0 && guess < 1.0)) guess = 0.5;
    for (int it = 0; it < 100; ++it) {
        double p = d.back().hi;
        double dp = 0.0;
        for (std::size_t i = d.size() - 1; i-- > 0;) {
            dp = dp * guess + p;
            p = p * guess + d[i].hi;
        }
        if ((p < 0.0) == rising) {
            lo = guess;
        } else {
            hi = guess;
        }
        double next = guess - p / dp;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const double change = next - guess;
        guess = next;
        if (std::fabs(change) <= 1e-13 * guess || hi - lo <= 1e-13 * guess) break;
    }
    return guess;
}

}  // namespace lenqua::detail
