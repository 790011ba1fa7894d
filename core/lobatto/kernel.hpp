// The Gauss-Lobatto-Legendre kernel: pair k and slot s of the n-point rule, inlined into the
// generic fill. Internal to the core.
//
// Node k = 1 is x = +1 (theta 0), node n is x = -1. The near half, k <= ceil(n/2), comes from the
// tables (n <= 100) or the asymptotic expansion; the far half is its mirror image, x_k = -x_(n+1-k)
// and w_k = w_(n+1-k) bit for bit, and the middle node of an odd order is x = 0 exactly.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "lenqua/rule.hpp"
#include "lobatto/asymptotic.hpp"
#include "lobatto/tables.inc"

namespace lenqua::lobatto {

// Whether node k of order n lies in the near half, k <= ceil(n/2), i.e. 2k - 1 <= n, decided
// without forming 2k - 1, which overflows for k above 2^63.
inline bool in_near_half(std::uint64_t n, std::uint64_t k) { return k - 1 <= n - k; }

// The middle node of an odd order, x = 0.
inline bool is_middle(std::uint64_t n, std::uint64_t k) { return k - 1 == n - k; }

// Node k of the near half.
inline QuadPair near_pair(std::uint64_t n, std::uint64_t k) {
    if (n <= 100) return {small_rules::Thetas[n][k - 1], small_rules::Weights[n][k - 1]};
    if (k == 1) return {0.0, end_weight(n)};
    const QuadPair p = interior_pair(n, k - 1);
    if (is_middle(n, k)) return {detail::kHalfPi, p.weight};
    return p;
}

inline QuadPair pair(std::uint64_t n, std::uint64_t k) {
    if (in_near_half(n, k)) return near_pair(n, k);
    const QuadPair p = near_pair(n, n - k + 1);
    return {detail::kPi - p.theta, p.weight};
}

struct Kernel {
    std::uint64_t n;

    std::uint64_t size() const { return n; }
    QuadPair pair(std::uint64_t k) const { return lobatto::pair(n, k); }

    // Slot s holds node k = n - s: x = cos(theta) in the near half, the negated x of node
    // n + 1 - k = s + 1 in the far half. One call site of near_pair, so that its order-only
    // terms are hoisted out of the loop.
    Node slot(std::uint64_t s) const {
        const std::uint64_t k = n - s;
        const bool near = in_near_half(n, k);
        const std::uint64_t m = near ? k : s + 1;
        const QuadPair p = near_pair(n, m);
        const double x = is_middle(n, m) ? 0.0 : std::cos(p.theta);
        return {near ? x : -x, p.weight};
    }
};

}  // namespace lenqua::lobatto
