// sin and cos in double-double of an angle in [0, pi/4] (to 0.88), from a table at the multiples
// of 1/64 (tools/tables/sincos_table.py) and short series, independent of the C library. Internal
// to the core.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/arithmetic.hpp"

namespace lenqua::detail {

#include "common/sincos_table.inc"

// Taylor coefficients, each the double nearest the rational (rounded by the compiler), of
// (sin e - e) / e^3 and (cos e - 1) / e^2 in e^2, highest power first: for |e| <= 1/128 the first
// omitted terms are below 1e-24 and 1e-27 relative.
constexpr double kSinTail[3] = {-1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
constexpr double kCosTail[4] = {1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0};

// The table row of an angle 0 <= a <= 0.88: j = a * 64 rounded to the nearest integer (ties to
// even), also as the double at = j, so that |a - at / 64| <= 1/128; clamped to the table for
// any other a. The integer comes from adding 1.5 * 2^52 (its low bits), with selects and no
// conditional arithmetic, so that loops over many angles vectorise (SSE2 converts no packed
// doubles to 64-bit integers).
[[gnu::always_inline]] inline std::uint64_t table_row(double a, double& at) {
    constexpr double kInteger = 0x1.8p52;
    const double t = a * kSinCosStep;
    const double positive = t > 0.0 ? t : 0.0;
    const double biased = positive + kInteger;
    std::uint64_t bits;
    std::memcpy(&bits, &biased, sizeof bits);
    // Clamped as an integer: a clamp of the double would be split into branches.
    const std::int32_t nearest = static_cast<std::int32_t>(bits & 0xFF);
    const std::int32_t j = nearest < kSinCosLast ? nearest : kSinCosLast;
    at = static_cast<double>(j);
    return static_cast<std::uint64_t>(j);
}

// a b exactly as a double-double. Fused: its error from a fused multiply-add, for code compiled
// only for processors that have one (the AVX-512 paths); the error of a product is exact, so
// it is the same bits as Dekker's split product.
template <bool Fused>
[[gnu::always_inline]] inline DD exact_product(double a, double b) {
    if constexpr (Fused) {
        const double p = a * b;
        return {p, __builtin_fma(a, b, -p)};
    } else {
        return two_prod(a, b);
    }
}

// The table row j of a, its offset e = a.hi - j/64 (exact) and the tails at b = e + a.lo:
// ts = sin b - e and tc = cos b - 1 (which has the term -e a.lo, far above 2e-20 of the result).
struct TableOffset {
    std::uint64_t j;
    double e, ts, tc;
};

[[gnu::always_inline]] inline TableOffset table_offset(DD a) {
    double at;
    const std::uint64_t j = table_row(a.hi, at);
    const double e = a.hi - at / kSinCosStep;
    const double b = e + a.lo;
    const double b2 = b * b;
    return {j, e, a.lo + (b * b2) * horner(kSinTail, b2), b2 * horner(kCosTail, b2)};
}

// sin and cos of a = a.hi + a.lo, 0 <= a <= 0.88: within 2e-20 relative for double arguments
// (against mpmath at 20,000 of them); from double-double ones every Chebyshev node of orders 1 to
// 500 comes out correctly rounded (benchmarks/chebyshev_accuracy.py).
// sin(a_j + e) = S + C e + (C (sin e - e) + S (cos e - 1)) from the tabulated S, C at the
// nearest a_j = j/64, with e = a.hi - a_j exact (S and C times it exact too) and everything
// below the high parts (below 1e-4 of the result) summed in double.
template <bool Fused = false>
[[gnu::always_inline]] inline void sin_cos_dd(DD a, DD& s, DD& c) {
    const TableOffset o = table_offset(a);
    const double e = o.e, ts = o.ts, tc = o.tc;
    const double row[4] = {kSinCosTable[o.j][0], kSinCosTable[o.j][1], kSinCosTable[o.j][2],
                           kSinCosTable[o.j][3]};  // sin hi, sin lo, cos hi, cos lo
    const DD ce = exact_product<Fused>(row[2], e);
    const DD s1 = quick_two_sum(row[0], ce.hi);  // exact: |S| >= |C e| as in from_row
    s = quick_two_sum(s1.hi, s1.lo + ((ce.lo + row[1]) + ((row[3] * e + row[2] * ts) + row[0] * tc)));
    const DD se = exact_product<Fused>(row[0], e);
    const DD c1 = quick_two_sum(row[2], -se.hi);
    c = quick_two_sum(c1.hi, c1.lo + ((row[3] - se.lo) + ((row[2] * tc - row[0] * ts) - row[1] * e)));
}

inline void sin_cos_dd(double a, DD& s, DD& c) { sin_cos_dd(DD{a, 0.0}, s, c); }

// The rows {P hi, P lo, Q hi, Q lo} of sin_or_cos_dd: the sine's (S, C) at j, then the cosine's
// (C, -S) at kSinCosLast + 1 + j, from the table (negation is exact), so that the function loads
// one row and selects nothing.
struct SinOrCosRows {
    double row[2 * (kSinCosLast + 1)][4];
};
constexpr SinOrCosRows sin_or_cos_rows() {
    SinOrCosRows r{};
    for (int j = 0; j <= kSinCosLast; ++j) {
        const double* t = kSinCosTable[j];
        double* sine = r.row[j];
        double* cosine = r.row[kSinCosLast + 1 + j];
        sine[0] = t[0], sine[1] = t[1], sine[2] = t[2], sine[3] = t[3];
        cosine[0] = t[2], cosine[1] = t[3], cosine[2] = -t[0], cosine[3] = -t[1];
    }
    return r;
}
inline constexpr SinOrCosRows kSinOrCosRows = sin_or_cos_rows();

// P + Q e + (Q (sin e - e) + P (cos e - 1)) from {P hi, P lo, Q hi, Q lo} and the table offset
// of the angle. |P| >= |Q e| for every row (P = 0, or S >= sin(1/64) > 1/128 >= |e|, or C > 0.6),
// so the sum of P and Q e is exact in the quick form.
template <bool Fused>
[[gnu::always_inline]] inline DD from_row(double p, double p_lo, double q, double q_lo,
                                          const TableOffset& o) {
    const DD qe = exact_product<Fused>(q, o.e);
    const DD f = quick_two_sum(p, qe.hi);
    return quick_two_sum(f.hi, f.lo + ((qe.lo + p_lo) + ((q_lo * o.e + q * o.ts) + p * o.tc)));
}
template <bool Fused>
[[gnu::always_inline]] inline DD from_row(const double (&row)[4], const TableOffset& o) {
    return from_row<Fused>(row[0], row[1], row[2], row[3], o);
}

// cos a if want_cos, else sin a, for the same a and within the same bound, for callers that need
// one of the two: f(a_j + e) = P + Q e + (Q (sin e - e) + P (cos e - 1)) with P, Q = S, C for the
// sine and C, -S for the cosine, about half the work of both.
template <bool Fused = false>
[[gnu::always_inline]] inline DD sin_or_cos_dd(DD a, bool want_cos) {
    const TableOffset o = table_offset(a);
    return from_row<Fused>(kSinOrCosRows.row[o.j + (want_cos ? kSinCosLast + 1 : 0)], o);
}

// sin_or_cos_dd(a, false) and sin_or_cos_dd(a, true) at once, bit for bit, the table offset
// computed once and one row loaded (the cosine's row is the sine's, permuted and negated);
// sin_cos_dd adds its terms in another order.
template <bool Fused = false>
[[gnu::always_inline]] inline void sin_and_cos_dd(DD a, DD& s, DD& c) {
    const TableOffset o = table_offset(a);
    const double(&row)[4] = kSinOrCosRows.row[o.j];
    const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
    s = from_row<Fused>(sh, sl, ch, cl, o);
    c = from_row<Fused>(ch, cl, -sh, -sl, o);
}

}  // namespace lenqua::detail
