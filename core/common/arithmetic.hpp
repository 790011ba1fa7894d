// Arithmetic in a fixed order shared by the kernels: Horner chains in double, and double-double
// values hi + lo with |lo| <= ulp(hi) / 2, about 32 significant digits, built from plain double
// operations (Knuth's TwoSum; the exact error of a product by Dekker's split, or by one fused
// multiply-add where the code is compiled for a processor that has it), so that every result is
// the same bits on every machine (the targets are built with -ffp-contract=off). Internal to the
// core.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lenqua::detail {

// Horner chain from the highest coefficient down: p = p * t + c, each step rounded twice.
template <std::size_t N>
inline double horner(const double (&c)[N], double t) {
    double p = c[0];
    for (std::size_t i = 1; i < N; ++i) {
        p = p * t;
        p = p + c[i];
    }
    return p;
}

// A double-double. Fused selects how products find their rounding error: a * b - p exactly, by
// fma(a, b, -p) (one instruction on code compiled for FMA, a library call elsewhere) or by
// Dekker's split; both give the same bits wherever the error is a normal double. Only code
// compiled for FMA takes the fused kind (for instance the marches' second copy, chosen when the
// library is loaded); DD, the split kind, is everyone else's.
template <bool Fused>
struct BasicDD {
    double hi = 0.0;
    double lo = 0.0;
};
using DD = BasicDD<false>;

// The same value as the other kind.
template <bool To, bool From>
constexpr BasicDD<To> dd_as(BasicDD<From> a) {
    return {a.hi, a.lo};
}

template <bool F = false>
inline BasicDD<F> two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// Requires |a| >= |b| or a == 0.
template <bool F = false>
inline BasicDD<F> quick_two_sum(double a, double b) {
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

template <bool F = false>
inline BasicDD<F> two_prod(double a, double b) {
    const double p = a * b;
    if constexpr (F) return {p, std::fma(a, b, -p)};
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

template <bool F = false>
inline BasicDD<F> dd(double a) {
    return {a, 0.0};
}

// n exactly: its upper and lower 32 bits are each exact doubles (n < 2^64 needs up to 64 bits).
template <bool F = false>
inline BasicDD<F> dd_from_u64(std::uint64_t n) {
    const std::uint64_t high = n & ~std::uint64_t{0xFFFFFFFF};
    const std::uint64_t low = n & std::uint64_t{0xFFFFFFFF};
    return quick_two_sum<F>(static_cast<double>(high), static_cast<double>(low));
}

template <bool F>
inline BasicDD<F> operator+(BasicDD<F> a, BasicDD<F> b) {
    BasicDD<F> s = two_sum<F>(a.hi, b.hi);
    const BasicDD<F> t = two_sum<F>(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = quick_two_sum<F>(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return quick_two_sum<F>(s.hi, s.lo);
}
template <bool F>
inline BasicDD<F> operator+(BasicDD<F> a, double b) {
    BasicDD<F> s = two_sum<F>(a.hi, b);
    s.lo = s.lo + a.lo;
    return quick_two_sum<F>(s.hi, s.lo);
}
template <bool F>
inline BasicDD<F> operator-(BasicDD<F> a) { return {-a.hi, -a.lo}; }
template <bool F>
inline BasicDD<F> operator-(BasicDD<F> a, BasicDD<F> b) { return a + (-b); }
template <bool F>
inline BasicDD<F> operator-(BasicDD<F> a, double b) { return a + (-b); }

template <bool F>
inline BasicDD<F> operator*(BasicDD<F> a, BasicDD<F> b) {
    BasicDD<F> p = two_prod<F>(a.hi, b.hi);
    p.lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    return quick_two_sum<F>(p.hi, p.lo);
}
template <bool F>
inline BasicDD<F> operator*(BasicDD<F> a, double b) {
    BasicDD<F> p = two_prod<F>(a.hi, b);
    p.lo = p.lo + a.lo * b;
    return quick_two_sum<F>(p.hi, p.lo);
}

template <bool F>
inline BasicDD<F> operator/(BasicDD<F> a, BasicDD<F> b) {
    const double q1 = a.hi / b.hi;
    BasicDD<F> r = a - b * q1;
    const double q2 = r.hi / b.hi;
    r = r - b * q2;
    const double q3 = r.hi / b.hi;
    BasicDD<F> q = quick_two_sum<F>(q1, q2);
    return q + q3;
}
template <bool F>
inline BasicDD<F> operator/(BasicDD<F> a, double b) { return a / dd<F>(b); }

template <bool F>
inline BasicDD<F> ldexp(BasicDD<F> a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }
template <bool F>
inline BasicDD<F> abs(BasicDD<F> a) { return a.hi < 0.0 ? -a : a; }

}  // namespace lenqua::detail
