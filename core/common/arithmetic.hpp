// Arithmetic in a fixed order shared by the kernels: Horner chains in double, and double-double
// values hi + lo with |lo| <= ulp(hi) / 2, about 32 significant digits, built from plain double
// operations only (Knuth's TwoSum, Dekker's split product), so that every result is the same
// bits on every machine, with or without fused multiply-add hardware (the targets are built with
// -ffp-contract=off). Internal to the core.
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

// Requires |a| >= |b| or a == 0.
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

// n exactly: its upper and lower 32 bits are each exact doubles (n < 2^64 needs up to 64 bits).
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

}  // namespace lenqua::detail
