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

#include "common/arithmetic.hpp"
#include "common/constants.hpp"
#include "common/fill.hpp"
#include "lenqua/chebyshev.hpp"
#include "lenqua/rule.hpp"
#include "lenqua/threads.hpp"

namespace lenqua::chebyshev {

using detail::DD;
using detail::dd_from_u64;
using detail::horner;
using detail::two_sum;

constexpr DD kPiDD{detail::kPi, detail::kPiLow};
constexpr DD kHalfPiDD{detail::kHalfPi, detail::kPiLow / 2};
constexpr double kQuarterPi = 0.7853981633974483;
constexpr DD kMinusSixth{-0.16666666666666666, -9.25185853854297e-18};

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

struct SinCos {
    DD sin;
    DD cos;
};

// sin and cos of psi in [0, pi/2]; above pi/4 from the complement pi/2 - psi.
inline SinCos sincos(DD psi) {
    const bool complement = psi.hi > kQuarterPi;
    if (complement) psi = kHalfPiDD - psi;
    const DD z = psi * psi;
    const DD a = kMinusSixth + z.hi * horner(kSinTail, z.hi);
    const DD b = two_sum(-0.5, z.hi * horner(kCosTail, z.hi));
    const DD s = psi * (z * a + 1.0);
    const DD c = z * b + 1.0;
    return complement ? SinCos{c, s} : SinCos{s, c};
}

using Kind = ChebyshevKind;

// The angle step pi / (n + b): b = 0 for T, 1 for U, 1/2 for V and W.
template <Kind K>
inline DD angle_step(std::uint64_t n) {
    const double b = K == Kind::T ? 0.0 : K == Kind::U ? 1.0 : 0.5;
    return kPiDD / (dd_from_u64(n) + b);
}

template <Kind K>
struct Kernel {
    // The first kind's angles are far cheaper than a node x: a team pays off only later.
    static constexpr std::uint64_t kAnglesTeamFrom =
        K == Kind::T ? kChebyshevTAnglesTeamFrom : kTeamFrom;

    std::uint64_t n;
    DD step;

    // The empty rule (n = 0) has no step: it never computes a node.
    explicit Kernel(std::uint64_t order)
        : n(order), step(order == 0 ? DD{0.0, 0.0} : angle_step<K>(order)) {}

    std::uint64_t size() const { return n; }

    QuadPair pair(std::uint64_t k) const {
        // T and V: theta_k = (k - 1/2) c; U and W: k c.
        const DD index = (K == Kind::T || K == Kind::V) ? dd_from_u64(k - 1) + 0.5 : dd_from_u64(k);
        const double theta = (step * index).hi;
        if (K == Kind::T) return {theta, step.hi};
        if (K == Kind::U) return {theta, symmetric(k).weight};
        if (K == Kind::W) return {theta, fourth_kind(k).weight};
        return {theta, fourth_kind(n + 1 - k).weight};
    }

    Node slot(std::uint64_t s) const {
        if (K == Kind::V) {
            const Node p = fourth_kind(s + 1);
            return {-p.x, p.weight};
        }
        return K == Kind::W ? fourth_kind(n - s) : symmetric(n - s);
    }

private:
    // T and U, node k: the near half (k - 1 <= n - k, theta <= pi/2) from its own angle, the
    // far half from its mirror node's, so that x_{n+1-k} = -x_k and the weights agree bit for
    // bit; the middle node of an odd order is x = 0.
    Node symmetric(std::uint64_t k) const {
        const bool near = k - 1 <= n - k;
        const std::uint64_t i = near ? k - 1 : n - k;
        const double offset = K == Kind::T ? 0.5 : 1.0;
        const SinCos t = sincos(step * (dd_from_u64(i) + offset));
        const double x = k - 1 == n - k ? 0.0 : near ? t.cos.hi : -t.cos.hi;
        if (K == Kind::T) return {x, step.hi};
        return {x, (step * (t.sin * t.sin)).hi};
    }

    // W, node k: x = 1 - 2 sin^2(theta/2), w = 2c sin^2(theta/2), theta/2 below pi/2.
    Node fourth_kind(std::uint64_t k) const {
        const DD index = dd_from_u64(k);
        const DD half_angle = step * DD{0.5 * index.hi, 0.5 * index.lo};
        const SinCos t = sincos(half_angle);
        const DD s2 = t.sin * t.sin;
        const double x = (DD{-2.0 * s2.hi, -2.0 * s2.lo} + 1.0).hi;
        const double w = 2.0 * (step * s2).hi;
        return {x, w};
    }
};

}  // namespace lenqua::chebyshev
