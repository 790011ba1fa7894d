// exp, log and log-gamma in double-double (common/arithmetic.hpp), for the normalising
// constants of the Jacobi and Laguerre rules (ratios of gamma functions whose logarithms are
// large while the ratio is not) and the logarithms of their weights. Internal to the core.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/arithmetic.hpp"

namespace lenqua::detail {

// Constants to double-double precision.
constexpr DD kPiDD{3.141592653589793, 1.2246467991473532e-16};
constexpr DD kLn2DD{0.6931471805599453, 2.3190468138462996e-17};
constexpr DD kHalfLog2PiDD{0.9189385332046728, -3.8782941580672414e-17};

// 1/i! for i = 1 ... 12, each to double-double precision (its error below 2^-104 relative).
constexpr DD kInverseFactorials[12] = {
    {1.0, 0.0},
    {0.5, 0.0},
    {0.16666666666666666, 9.25185853854297e-18},
    {0.041666666666666664, 2.3129646346357427e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {0.001388888888888889, -5.300543954373577e-20},
    {0.0001984126984126984, 1.7209558293420705e-22},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {2.755731922398589e-07, 2.3767714622250297e-23},
    {2.505210838544172e-08, -1.448814070935912e-24},
    {2.08767569878681e-09, -1.20734505911326e-25},
};

// exp(a) for |a| below about 700 (larger arguments give inf or 0 as exp does), to about 1e-31
// relative: a = k ln 2 + r with |r| <= ln(2) / 2, r scaled by 2^-10 for a short Taylor series,
// the result squared back ten times.
template <bool F>
inline BasicDD<F> exp(BasicDD<F> a) {
    if (a.hi > 709.8) return {HUGE_VAL, 0.0};
    if (a.hi < -745.2) return {0.0, 0.0};
    const double k = std::nearbyint(a.hi / kLn2DD.hi);
    BasicDD<F> r = a - dd_as<F>(kLn2DD) * k;
    r = ldexp(r, -10);
    // Taylor series of exp(r) - 1 for |r| < 3.4e-4: terms to r^12 reach 1e-44. Horner's rule
    // with the coefficients 1/i! as double-doubles: no division.
    BasicDD<F> sum = dd_as<F>(kInverseFactorials[11]);
    for (int i = 10; i >= 0; --i) sum = sum * r + dd_as<F>(kInverseFactorials[i]);
    sum = sum * r;
    // (1 + s)^2 - 1 = s * (2 + s), ten times, keeps the small part exact.
    for (int i = 0; i < 10; ++i) sum = sum * (sum + 2.0);
    sum = sum + 1.0;
    const int ki = static_cast<int>(k);
    // Split the scaling so that results near the bottom of the range are not lost early.
    return ldexp(ldexp(sum, ki / 2), ki - ki / 2);
}

// log(a) for a > 0: one Newton step y + a exp(-y) - 1 from the double logarithm.
template <bool F>
inline BasicDD<F> log(BasicDD<F> a) {
    // Scale a into [1/2, 1) so that exp(-log m) cannot overflow.
    int e = 0;
    std::frexp(a.hi, &e);
    const BasicDD<F> m = ldexp(a, -e);
    const double ym = std::log(m.hi);
    const BasicDD<F> t = m * exp(dd<F>(-ym));
    const BasicDD<F> y = dd<F>(ym) + (t - 1.0);
    return y + dd_as<F>(kLn2DD) * static_cast<double>(e);
}

// Bernoulli numbers B_2k / (2k (2k - 1)), k = 1 ... 20, for Stirling's series, as double-doubles.
constexpr DD kStirling[] = {
    {0.08333333333333333, 4.625929269271485e-18},
    {-0.002777777777777778, 1.0601087908747154e-19},
    {0.0007936507936507937, 6.883823317368282e-22},
    {-0.0005952380952380953, 5.36938218754726e-20},
    {0.0008417508417508417, 3.6870174889237694e-20},
    {-0.0019175269175269176, 1.0675702776872475e-19},
    {0.00641025641025641, 2.2240044563805217e-19},
    {-0.029550653594771242, 4.861760957508855e-19},
    {0.17964437236883057, -6.401600482710946e-19},
    {-1.3924322169059011, 1.5837056989230303e-17},
    {13.402864044168393, -6.154114101993966e-16},
    {-156.84828462600203, 9.391823141715389e-15},
    {2193.1033333333335, -1.3339255626002948e-13},
    {-36108.77125372499, 5.897583353514365e-13},
    {691472.268851313, 2.5585296305158e-11},
    {-15238221.539407415, -8.76774522490625e-10},
    {382900751.39141417, -2.4082684757733585e-08},
    {-10882266035.784391, 3.141830930219749e-07},
    {347320283765.00226, -6.048528997747748e-06},
    {-12369602142269.275, 0.0009363732896507286},
};

// log Gamma(x) for x > 0 (x given as a double-double so that n + alpha is exact), to about
// 1e-31 times max(1, x log x) absolute: the argument is shifted to at least 40 with the
// recurrence Gamma(x + 1) = x Gamma(x) (product in double-double), then Stirling's series.
template <bool F>
inline BasicDD<F> lgamma(BasicDD<F> x) {
    // The product of at most 40 factors in [2^-53, 40] stays far inside the double range.
    BasicDD<F> shift{1.0, 0.0};
    while (x.hi < 40.0) {
        shift = shift * x;
        x = x + 1.0;
    }
    const BasicDD<F> lx = log(x);
    BasicDD<F> s = (x - 0.5) * lx - x + dd_as<F>(kHalfLog2PiDD);
    const BasicDD<F> inv = dd<F>(1.0) / x;
    const BasicDD<F> inv2 = inv * inv;
    BasicDD<F> p = inv;
    for (const DD& c : kStirling) {
        const BasicDD<F> t = dd_as<F>(c) * p;
        s = s + t;
        if (std::fabs(t.hi) < 1e-34 * std::fabs(s.hi) + 1e-300) break;
        p = p * inv2;
    }
    if (shift.hi != 1.0) s = s - log(shift);
    return s;
}

}  // namespace lenqua::detail
