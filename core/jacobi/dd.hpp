// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2, about 32 significant
// digits, built from plain double operations only (Knuth's TwoSum, Dekker's split product), so
// that every result is the same bits on every machine, with or without fused multiply-add
// hardware (the targets are built with -ffp-contract=off). Internal to the core.
//
// Also here: exp, log and log-gamma in double-double, for the normalising constants of the
// Jacobi rules (ratios of gamma functions whose logarithms are large while the ratio is not).
#pragma once

#include <cmath>
#include <cstdint>

namespace lenqua::jacobi {

struct DD {
    double hi = 0.0;
    double lo = 0.0;
};

inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

inline DD quick_two_sum(double a, double b) {
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// Dekker's split of a into two 26-bit halves. Finite |a| < 2^995 assumed.
inline void split(double a, double& hi, double& lo) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
}

inline DD two_prod(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

inline DD dd(double a) { return {a, 0.0}; }

// n exactly as a double-double (n < 2^64 needs up to 64 bits).
inline DD dd_from_u64(std::uint64_t n) {
    const std::uint64_t high = n & ~std::uint64_t{0xFFFFFFFF};
    const std::uint64_t low = n & std::uint64_t{0xFFFFFFFF};
    return quick_two_sum(static_cast<double>(high), static_cast<double>(low));
}

inline DD operator+(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return quick_two_sum(s.hi, s.lo);
}
inline DD operator+(DD a, double b) {
    DD s = two_sum(a.hi, b);
    s.lo = s.lo + a.lo;
    return quick_two_sum(s.hi, s.lo);
}
inline DD operator-(DD a) { return {-a.hi, -a.lo}; }
inline DD operator-(DD a, DD b) { return a + (-b); }
inline DD operator-(DD a, double b) { return a + (-b); }

inline DD operator*(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    return quick_two_sum(p.hi, p.lo);
}
inline DD operator*(DD a, double b) {
    DD p = two_prod(a.hi, b);
    p.lo = p.lo + a.lo * b;
    return quick_two_sum(p.hi, p.lo);
}

inline DD operator/(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = a - b * q1;
    const double q2 = r.hi / b.hi;
    r = r - b * q2;
    const double q3 = r.hi / b.hi;
    DD q = quick_two_sum(q1, q2);
    return q + q3;
}
inline DD operator/(DD a, double b) { return a / dd(b); }

inline DD ldexp(DD a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }
inline DD abs(DD a) { return a.hi < 0.0 ? -a : a; }

// Constants to double-double precision.
constexpr DD kPiDD{3.141592653589793, 1.2246467991473532e-16};
constexpr DD kLn2DD{0.6931471805599453, 2.3190468138462996e-17};
constexpr DD kHalfLog2PiDD{0.9189385332046728, -3.8782941580672414e-17};

// exp(a) for |a| below about 700 (larger arguments give inf or 0 as exp does), to about 1e-31
// relative: a = k ln 2 + r with |r| <= ln(2) / 2, r scaled by 2^-10 for a short Taylor series,
// the result squared back ten times.
inline DD exp(DD a) {
    if (a.hi > 709.8) return {HUGE_VAL, 0.0};
    if (a.hi < -745.2) return {0.0, 0.0};
    const double k = std::nearbyint(a.hi / kLn2DD.hi);
    DD r = a - kLn2DD * k;
    r = ldexp(r, -10);
    // Taylor series of exp(r) - 1 for |r| < 3.4e-4: terms to r^12 reach 1e-44.
    DD term = r;
    DD sum = r;
    for (int i = 2; i <= 12; ++i) {
        term = term * r;
        term = term / static_cast<double>(i);
        sum = sum + term;
    }
    // (1 + s)^2 - 1 = s * (2 + s), ten times, keeps the small part exact.
    for (int i = 0; i < 10; ++i) sum = sum * (sum + 2.0);
    sum = sum + 1.0;
    const int ki = static_cast<int>(k);
    // Split the scaling so that results near the bottom of the range are not lost early.
    return ldexp(ldexp(sum, ki / 2), ki - ki / 2);
}

// log(a) for a > 0: one Newton step y + a exp(-y) - 1 from the double logarithm.
inline DD log(DD a) {
    // Scale a into [1/2, 1) so that exp(-log m) cannot overflow.
    int e = 0;
    std::frexp(a.hi, &e);
    const DD m = ldexp(a, -e);
    const double ym = std::log(m.hi);
    const DD t = m * exp(dd(-ym));
    const DD y = dd(ym) + (t - 1.0);
    return y + kLn2DD * static_cast<double>(e);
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
inline DD lgamma(DD x) {
    DD shift{1.0, 0.0};
    int shift_exp = 0;
    while (x.hi < 40.0) {
        shift = shift * x;
        int e = 0;
        std::frexp(shift.hi, &e);
        shift = ldexp(shift, -e);
        shift_exp += e;
        x = x + 1.0;
    }
    const DD lx = log(x);
    DD s = (x - 0.5) * lx - x + kHalfLog2PiDD;
    const DD inv = dd(1.0) / x;
    const DD inv2 = inv * inv;
    DD p = inv;
    for (const DD& c : kStirling) {
        const DD t = c * p;
        s = s + t;
        if (std::fabs(t.hi) < 1e-34 * std::fabs(s.hi) + 1e-300) break;
        p = p * inv2;
    }
    if (shift_exp != 0 || shift.hi != 1.0) {
        s = s - (log(shift) + kLn2DD * static_cast<double>(shift_exp));
    }
    return s;
}

}  // namespace lenqua::jacobi
