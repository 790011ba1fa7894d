// The Gauss-Radau-Legendre kernel: pair k and slot s of the n-point rule with the fixed node
// x = -1 or x = +1, inlined into the generic fill. Internal to the core.
//
// Everything is computed for the fixed node x = -1 (node n, theta = pi); the rule with the
// fixed node x = +1 is its mirror image, x -> -x with the weights reversed, bit for bit: its
// slot s is slot n - 1 - s negated, its node k is node n + 1 - k reflected.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "lenqua/rule.hpp"
#include "radau/asymptotic.hpp"
#include "radau/tables.inc"

namespace lenqua::radau {

// Node k of the rule with the fixed node x = -1 as its angle measured from the end it is
// computed from: from x = +1 (theta itself) unless from_fixed_end, then from x = -1
// (pi - theta).
struct FromEnd {
    QuadPair pair;
    bool from_fixed_end;
};

// The tables hold theta from x = +1 for every node; above them the free nodes with 2k <= n
// come from the free end, the others and the fixed node from the fixed end.
inline FromEnd from_end(std::uint64_t n, std::uint64_t k) {
    if (n <= 100) return {{small_rules::Thetas[n][k - 1], small_rules::Weights[n][k - 1]}, false};
    if (k <= n - k) return {free_end_pair(n, k), false};
    if (k == n) return {{0.0, end_weight(n)}, true};
    return {fixed_end_pair(n, n - k), true};
}

// x of node k for the fixed node x = -1.
inline double minus_x(const FromEnd& p) {
    const double c = std::cos(p.pair.theta);
    return p.from_fixed_end ? -c : c;
}

// Node k by ascending angle; fixed_end is -1 or +1.
inline QuadPair pair(std::uint64_t n, int fixed_end, std::uint64_t k) {
    const bool minus = fixed_end < 0;
    const FromEnd p = from_end(n, minus ? k : n + 1 - k);
    // The angle from x = +1 of the rule asked for: theta, or pi - theta.
    const bool reflect = p.from_fixed_end == minus;
    return {reflect ? detail::kPi - p.pair.theta : p.pair.theta, p.pair.weight};
}

struct Kernel {
    std::uint64_t n;
    int fixed_end;  // -1 or +1

    std::uint64_t size() const { return n; }
    QuadPair pair(std::uint64_t k) const { return radau::pair(n, fixed_end, k); }

    // Slot s of the rule with the fixed node x = -1 holds node k = n - s; with x = +1 it is
    // slot n - 1 - s of that rule negated, node s + 1. One call site of from_end, so that its
    // order-only terms are hoisted out of the loop.
    Node slot(std::uint64_t s) const {
        const bool minus = fixed_end < 0;
        const FromEnd p = from_end(n, minus ? n - s : s + 1);
        const double x = minus_x(p);
        return {minus ? x : -x, p.pair.weight};
    }
};

}  // namespace lenqua::radau
