// sin and cos in double-double of an angle in [0, pi/4] (to 0.88), from a table at the multiples
// of 1/64 (tools/tables/sincos_table.py) and short series, independent of the C library. Internal
// to the core.
#pragma once

#include "common/arithmetic.hpp"

namespace lenqua::detail {

#include "common/sincos_table.inc"

// Taylor coefficients, each the double nearest the rational (rounded by the compiler), of
// (sin e - e) / e^3 and (cos e - 1) / e^2 in e^2, highest power first: for |e| <= 1/128 the first
// omitted terms are below 1e-24 and 1e-27 relative.
constexpr double kSinTail[3] = {-1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
constexpr double kCosTail[4] = {1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0};

// sin and cos of a = a.hi + a.lo, 0 <= a <= 0.88: within 2e-20 relative for double arguments
// (against mpmath at 20,000 of them); from double-double ones every Chebyshev node of orders 1 to
// 500 comes out correctly rounded (benchmarks/chebyshev_accuracy.py).
// sin(a_j + e) = S + C e + (C (sin e - e) + S (cos e - 1)) from the tabulated S, C at the
// nearest a_j = j/64, with e = a.hi - a_j exact (S and C times it exact too) and everything
// below the high parts (below 1e-4 of the result) summed in double.
inline void sin_cos_dd(DD a, DD& s, DD& c) {
    int j = static_cast<int>(a.hi * kSinCosStep + 0.5);
    if (j > kSinCosLast) j = kSinCosLast;
    if (j < 0) j = 0;
    const double e = a.hi - static_cast<double>(j) / kSinCosStep;
    // The tails at b = e + a.lo: cos b - 1 has the term -e a.lo, far above 2e-20 of the result.
    const double b = e + a.lo;
    const double b2 = b * b;
    const double ts = a.lo + (b * b2) * horner(kSinTail, b2);  // sin b - e
    const double tc = b2 * horner(kCosTail, b2);               // cos b - 1
    const double* row = kSinCosTable[j];  // sin hi, sin lo, cos hi, cos lo
    const DD ce = two_prod(row[2], e);
    const DD s1 = two_sum(row[0], ce.hi);
    s = quick_two_sum(s1.hi, s1.lo + ((ce.lo + row[1]) + ((row[3] * e + row[2] * ts) + row[0] * tc)));
    const DD se = two_prod(row[0], e);
    const DD c1 = two_sum(row[2], -se.hi);
    c = quick_two_sum(c1.hi, c1.lo + ((row[3] - se.lo) + ((row[2] * tc - row[0] * ts) - row[1] * e)));
}

inline void sin_cos_dd(double a, DD& s, DD& c) { sin_cos_dd(DD{a, 0.0}, s, c); }

// cos a if want_cos, else sin a, for the same a and within the same bound, for callers that need
// one of the two: f(a_j + e) = P + Q e + (Q (sin e - e) + P (cos e - 1)) with P, Q = S, C for the
// sine and C, -S for the cosine, about half the work of both.
inline DD sin_or_cos_dd(DD a, bool want_cos) {
    int j = static_cast<int>(a.hi * kSinCosStep + 0.5);
    if (j > kSinCosLast) j = kSinCosLast;
    if (j < 0) j = 0;
    const double e = a.hi - static_cast<double>(j) / kSinCosStep;
    const double b = e + a.lo;
    const double b2 = b * b;
    const double ts = a.lo + (b * b2) * horner(kSinTail, b2);
    const double tc = b2 * horner(kCosTail, b2);
    const double* row = kSinCosTable[j];
    const int at = want_cos ? 2 : 0;
    const double sign = want_cos ? -1.0 : 1.0;
    const double p = row[at], p_lo = row[at + 1];
    const double q = sign * row[2 - at], q_lo = sign * row[3 - at];
    const DD qe = two_prod(q, e);
    const DD f = two_sum(p, qe.hi);
    return quick_two_sum(f.hi, f.lo + ((qe.lo + p_lo) + ((q_lo * e + q * ts) + p * tc)));
}

}  // namespace lenqua::detail
