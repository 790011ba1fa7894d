// The Gauss-Legendre kernel: pair k and slot s of the n-point rule, inlined into the generic
// fill. Internal to the core.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "legendre/asymptotic.hpp"
#include "legendre/tables.inc"
#include "lenqua/rule.hpp"

namespace lenqua::legendre {

// Whether node k of order n lies in the near half, k <= ceil(n/2), i.e. 2k - 1 <= n, decided
// without forming 2k - 1, which overflows for k above 2^63.
inline bool in_near_half(std::uint64_t n, std::uint64_t k) { return k - 1 <= n - k; }

inline double middle_weight(std::uint64_t n) {
    const double c2 = small_rules::Cl[n] * small_rules::Cl[n];
    return 2.0 / c2;
}

// Tabulated orders 1 ... 100: stored angles of the near half, the far half reflected as
// pi - theta, the middle node of an odd order at pi/2 with the weight 2 / P_n'(0)^2.
inline QuadPair table_pair(std::uint64_t n, std::uint64_t k) {
    const std::uint64_t k0 = k - 1;
    if (n % 2 == 1) {
        const std::uint64_t m = (n - 1) / 2;
        if (k0 == m) return {detail::kHalfPi, middle_weight(n)};
        const double* T = small_rules::OddThetaZeros[m - 1];
        const double* W = small_rules::OddWeights[m - 1];
        if (k0 < m) {
            const std::uint64_t j = m - 1 - k0;
            return {T[j], W[j]};
        }
        const std::uint64_t j = k0 - m - 1;
        return {kPi - T[j], W[j]};
    }
    const std::uint64_t m = n / 2;
    const double* T = small_rules::EvenThetaZeros[m - 1];
    const double* W = small_rules::EvenWeights[m - 1];
    if (k0 < m) {
        const std::uint64_t j = m - 1 - k0;
        return {T[j], W[j]};
    }
    const std::uint64_t j = k0 - m;
    return {kPi - T[j], W[j]};
}

inline QuadPair pair(std::uint64_t n, std::uint64_t k) {
    if (n > 100) {
        if (in_near_half(n, k)) return GLPairS(n, k);
        const QuadPair p = GLPairS(n, n - k + 1);
        return {kPi - p.theta, p.weight};
    }
    return table_pair(n, k);
}

// The middle node of an odd order, x = 0.
inline bool is_middle(std::uint64_t n, std::uint64_t k) { return k - 1 == n - k; }

// The rule of the class lenqua::Legendre, exactly symmetric: slot s holds node k = n - s, the
// near half (k <= ceil(n/2)) as x = cos(theta), the far half as the negated x of its mirror node
// n + 1 - k = s + 1, with the same weight; the middle node of an odd order is x = 0.
struct Kernel {
    std::uint64_t n;

    std::uint64_t size() const { return n; }
    QuadPair pair(std::uint64_t k) const { return legendre::pair(n, k); }

    // One call site of GLPairS, so that its order-only terms are hoisted out of the loop.
    Node slot(std::uint64_t s) const {
        const std::uint64_t k = n - s;
        const bool near = in_near_half(n, k);
        const std::uint64_t m = near ? k : s + 1;
        const QuadPair p = n > 100 ? GLPairS(n, m) : table_pair(n, m);
        const double x = is_middle(n, m) ? 0.0 : std::cos(p.theta);
        return {near ? x : -x, p.weight};
    }
};

// The slots of roots_legendre, whose bits are fixed: x = cos(theta) of each node's own angle,
// the far half's angle being pi - theta of its mirror node, so that x is not exactly symmetric.
struct AngleCosineKernel {
    std::uint64_t n;

    std::uint64_t size() const { return n; }

    Node slot(std::uint64_t s) const {
        const std::uint64_t k = n - s;
        if (n > 100) {
            const bool near = in_near_half(n, k);
            const QuadPair p = GLPairS(n, near ? k : s + 1);
            return {std::cos(near ? p.theta : kPi - p.theta), p.weight};
        }
        const QuadPair p = table_pair(n, k);
        return {std::cos(p.theta), p.weight};
    }
};

}  // namespace lenqua::legendre
