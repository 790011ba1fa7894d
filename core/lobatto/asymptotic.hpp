// The asymptotic evaluation of one Gauss-Lobatto-Legendre pair for orders above 100: internal
// to the core, included by its kernel, never installed. Everything here has internal linkage.
//
// The interior nodes of the n-point rule are the zeros of the Jacobi polynomial P_(n-2)^(1,1).
// interior_pair(n, i) gives zero i (from x = +1, i = 1 ... in the near half) with its Lobatto
// weight from their expansion in 1/N^2, N = n - 1/2, around the i-th zero of J1
// (common/bessel.hpp): no iteration, one sin, a constant amount of work for every n and i.
// The angle is measured from x = +1, so it keeps its relative accuracy near the end.
#pragma once

#include <cstdint>

#include "common/bessel.hpp"
#include "lenqua/rule.hpp"
#include "lobatto/asymptotic_coefficients.inc"

namespace lenqua::lobatto {
namespace {

struct InteriorFit {
    static constexpr const auto& theta1 = fit::kThetaPoly1;
    static constexpr const auto& theta2 = fit::kThetaPoly2;
    static constexpr const auto& theta3 = fit::kThetaPoly3;
    static constexpr const auto& weight1 = fit::kWeightPoly1;
    static constexpr const auto& weight2 = fit::kWeightPoly2;
    static constexpr const auto& weight3 = fit::kWeightPoly3;
};

// Interior zero i of the n-point rule, n > 100, 1 <= i <= ceil(n/2) - 1: (theta, weight).
[[gnu::always_inline]] inline QuadPair interior_pair(std::uint64_t n, std::uint64_t i) {
    const double order = static_cast<double>(n);
    const double w = 1.0 / (order - 0.5);
    const double j = bessel::J1Zero(i);
    return bessel::end_pair<InteriorFit>(w, j, bessel::J1ZeroSlope(i, j));
}

// The weight of the nodes x = -1 and x = +1, 2 / (n (n - 1)).
inline double end_weight(std::uint64_t n) {
    const double order = static_cast<double>(n);
    const double product = order * (order - 1.0);
    return 2.0 / product;
}

}  // namespace
}  // namespace lenqua::lobatto
