// The four Gauss-Chebyshev rules from their closed forms (lenqua/chebyshev.hpp): pair k and slot s
// of the n-point rule, inlined into the generic fill. Internal to the core.
//
// With c the angle step, node k = 1 ... n by ascending angle, x = cos(theta):
//   T  theta_k = (k - 1/2) c, c = pi/n          w_k = c
//   U  theta_k = k c,         c = pi/(n + 1)    w_k = c sin^2(theta_k)
//   W  theta_k = k c,         c = pi/(n + 1/2)  w_k = 2c s^2, x_k = 1 - 2 s^2, s = sin(theta_k/2)
//   V  theta_k = (k - 1/2) c, c = pi/(n + 1/2)  the mirror image of W: x_k = -x'_{n+1-k},
//                                               w_k = w'_{n+1-k}
//
// Every angle is formed in double-double from the exact index and a double-double step, and
// sines and cosines are evaluated in double-double by Taylor series on [0, pi/4] (after
// reduction from [0, pi/2]), independent of the C library, to about 1e-19 relative. Each node,
// weight and angle is then that value rounded once, so within about half a unit in the last
// place of the exact one: the first kind's weight is pi/n rounded once. T and U compute the far
// half from the near half (x_{n+1-k} = -x_k, the same weight, bit for bit); V from W. Each
// pair costs a constant amount of work for every n up to 2^64 - 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "lenqua/chebyshev.hpp"
#include "lenqua/rule.hpp"

namespace lenqua::chebyshev {

// A double-double value hi + lo with |lo| <= ulp(hi)/2 (about 32 significant digits), from plain
// double operations only (Knuth's two-sum, Dekker's split product): the same bits on every
// machine, with or without fused multiply-add.
struct Wide {
    double hi;
    double lo;
};

inline Wide two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// Requires |a| >= |b| or a == 0.
inline Wide fast_two_sum(double a, double b) {
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

inline Wide two_product(double a, double b) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = kSplitter * a;
    const double ah = ta - (ta - a);
    const double al = a - ah;
    const double tb = kSplitter * b;
    const double bh = tb - (tb - b);
    const double bl = b - bh;
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

inline Wide add(Wide a, Wide b) {
    Wide s = two_sum(a.hi, b.hi);
    const Wide t = two_sum(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline Wide add(Wide a, double b) {
    Wide s = two_sum(a.hi, b);
    s.lo = s.lo + a.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline Wide mul(Wide a, Wide b) {
    Wide p = two_product(a.hi, b.hi);
    p.lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    return fast_two_sum(p.hi, p.lo);
}

inline Wide divide(Wide a, Wide b) {
    const double q1 = a.hi / b.hi;
    Wide r = add(a, mul(b, Wide{-q1, 0.0}));
    const double q2 = r.hi / b.hi;
    r = add(r, mul(b, Wide{-q2, 0.0}));
    const double q3 = r.hi / b.hi;
    return add(fast_two_sum(q1, q2), q3);
}

// i exactly: its upper and lower 32 bits are each exact doubles.
inline Wide exact(std::uint64_t i) {
    const auto high = static_cast<double>(i & ~std::uint64_t{0xFFFFFFFF});
    const auto low = static_cast<double>(i & std::uint64_t{0xFFFFFFFF});
    return fast_two_sum(high, low);
}

constexpr Wide kPiWide{detail::kPi, detail::kPiLow};
constexpr Wide kHalfPiWide{detail::kHalfPi, detail::kPiLow / 2};
constexpr double kQuarterPi = 0.7853981633974483;
constexpr Wide kMinusSixth{-0.16666666666666666, -9.25185853854297e-18};

// sin(psi)/psi = 1 + z (-1/6 + z S(z)) and cos(psi) = 1 + z (-1/2 + z C(z)), z = psi^2, with
// S(z) = 1/5! - z/7! + ... + z^8/21! and C(z) = 1/4! - z/6! + ... + z^8/20!, highest power first.
// On [0, pi/4] the omitted terms are below 1e-21 relative; S and C in plain double add about
// 1e-19.
constexpr double kSinTail[] = {
    1.9572941063391263e-20, -8.22063524662433e-18,  2.8114572543455206e-15,
    -7.647163731819816e-13, 1.6059043836821613e-10, -2.505210838544172e-08,
    2.7557319223985893e-06, -0.0001984126984126984, 0.008333333333333333,
};
constexpr double kCosTail[] = {
    4.110317623312165e-19,  -1.5619206968586225e-16, 4.779477332387385e-14,
    -1.1470745597729725e-11, 2.08767569878681e-09,   -2.755731922398589e-07,
    2.48015873015873e-05,   -0.001388888888888889,   0.041666666666666664,
};

template <std::size_t N>
inline double horner(const double (&c)[N], double t) {
    double p = c[0];
    for (std::size_t i = 1; i < N; ++i) {
        p = p * t;
        p = p + c[i];
    }
    return p;
}

struct SinCos {
    Wide sin;
    Wide cos;
};

// sin and cos of psi in [0, pi/2]; above pi/4 from the complement pi/2 - psi.
inline SinCos sincos(Wide psi) {
    const bool complement = psi.hi > kQuarterPi;
    if (complement) psi = add(kHalfPiWide, Wide{-psi.hi, -psi.lo});
    const Wide z = mul(psi, psi);
    const Wide a = add(kMinusSixth, z.hi * horner(kSinTail, z.hi));
    const Wide b = two_sum(-0.5, z.hi * horner(kCosTail, z.hi));
    const Wide s = mul(psi, add(mul(z, a), 1.0));
    const Wide c = add(mul(z, b), 1.0);
    return complement ? SinCos{c, s} : SinCos{s, c};
}

using Kind = ChebyshevKind;

// The angle step pi / (n + b): b = 0 for T, 1 for U, 1/2 for V and W.
template <Kind K>
inline Wide angle_step(std::uint64_t n) {
    const double b = K == Kind::T ? 0.0 : K == Kind::U ? 1.0 : 0.5;
    return divide(kPiWide, add(exact(n), b));
}

template <Kind K>
struct Kernel {
    std::uint64_t n;
    Wide step;

    explicit Kernel(std::uint64_t order) : n(order), step(angle_step<K>(order)) {}

    std::uint64_t size() const { return n; }

    QuadPair pair(std::uint64_t k) const {
        // T and V: theta_k = (k - 1/2) c; U and W: k c.
        const Wide index = (K == Kind::T || K == Kind::V) ? add(exact(k - 1), 0.5) : exact(k);
        const double theta = mul(step, index).hi;
        if (K == Kind::T) return {theta, step.hi};
        if (K == Kind::U) return {theta, symmetric(k).weight};
        if (K == Kind::W) return {theta, fourth_kind(k).weight};
        return {theta, fourth_kind(n + 1 - k).weight};
    }

    detail::Node slot(std::uint64_t s) const {
        if (K == Kind::V) {
            const detail::Node p = fourth_kind(s + 1);
            return {-p.x, p.weight};
        }
        return K == Kind::W ? fourth_kind(n - s) : symmetric(n - s);
    }

private:
    // T and U, node k: the near half (k - 1 <= n - k, theta <= pi/2) from its own angle, the
    // far half from its mirror node's, so that x_{n+1-k} = -x_k and the weights agree bit for
    // bit; the middle node of an odd order is x = 0.
    detail::Node symmetric(std::uint64_t k) const {
        const bool near = k - 1 <= n - k;
        const std::uint64_t i = near ? k - 1 : n - k;
        const double offset = K == Kind::T ? 0.5 : 1.0;
        const SinCos t = sincos(mul(step, add(exact(i), offset)));
        const double x = k - 1 == n - k ? 0.0 : near ? t.cos.hi : -t.cos.hi;
        if (K == Kind::T) return {x, step.hi};
        return {x, mul(step, mul(t.sin, t.sin)).hi};
    }

    // W, node k: x = 1 - 2 sin^2(theta/2), w = 2c sin^2(theta/2), theta/2 below pi/2.
    detail::Node fourth_kind(std::uint64_t k) const {
        const Wide index = exact(k);
        const Wide half_angle = mul(step, Wide{0.5 * index.hi, 0.5 * index.lo});
        const SinCos t = sincos(half_angle);
        const Wide s2 = mul(t.sin, t.sin);
        const double x = add(Wide{-2.0 * s2.hi, -2.0 * s2.lo}, 1.0).hi;
        const double w = 2.0 * mul(step, s2).hi;
        return {x, w};
    }
};

}  // namespace lenqua::chebyshev
