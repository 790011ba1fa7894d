// The asymptotic evaluation of one Gauss-Radau-Legendre pair for orders above 100: internal to
// the core, included by its kernel, never installed. Everything here has internal linkage.
//
// The free nodes of the n-point rule with the fixed node x = -1 are the zeros of the Jacobi
// polynomial P_(n-1)^(0,1). Each is computed from the end it is nearer to, with its angle
// measured from that end, so that it keeps its relative accuracy there:
// - free_end_pair(n, k): zero k from x = +1 (theta ascending), 2k <= n, from the expansion in
//   1/n^2 around the k-th zero of J0;
// - fixed_end_pair(n, i): zero i from x = -1 (pi - theta ascending), 2i < n, the zero i of
//   P_(n-1)^(1,0) in pi - theta, from the expansion around the i-th zero of J1.
// No iteration, one sin, a constant amount of work for every n and k (common/bessel.hpp).
#pragma once

#include <cstdint>

#include "common/bessel.hpp"
#include "lenqua/rule.hpp"
#include "radau/asymptotic_coefficients.inc"

namespace lenqua::radau {
namespace {

struct FreeEndFit {
    static constexpr const auto& theta1 = fit::kFreeEndThetaPoly1;
    static constexpr const auto& theta2 = fit::kFreeEndThetaPoly2;
    static constexpr const auto& theta3 = fit::kFreeEndThetaPoly3;
    static constexpr const auto& weight1 = fit::kFreeEndWeightPoly1;
    static constexpr const auto& weight2 = fit::kFreeEndWeightPoly2;
    static constexpr const auto& weight3 = fit::kFreeEndWeightPoly3;
};

struct FixedEndFit {
    static constexpr const auto& theta1 = fit::kFixedEndThetaPoly1;
    static constexpr const auto& theta2 = fit::kFixedEndThetaPoly2;
    static constexpr const auto& theta3 = fit::kFixedEndThetaPoly3;
    static constexpr const auto& weight1 = fit::kFixedEndWeightPoly1;
    static constexpr const auto& weight2 = fit::kFixedEndWeightPoly2;
    static constexpr const auto& weight3 = fit::kFixedEndWeightPoly3;
};

[[gnu::always_inline]] inline QuadPair free_end_pair(std::uint64_t n, std::uint64_t k) {
    const double w = 1.0 / static_cast<double>(n);
    const double j = bessel::J0Zero(k);
    return bessel::end_pair<FreeEndFit>(w, j, bessel::J0ZeroSlope(k, j));
}

[[gnu::always_inline]] inline QuadPair fixed_end_pair(std::uint64_t n, std::uint64_t i) {
    const double w = 1.0 / static_cast<double>(n);
    const double j = bessel::J1Zero(i);
    return bessel::end_pair<FixedEndFit>(w, j, bessel::J1ZeroSlope(i, j));
}

// The weight of the fixed node, 2 / n^2.
inline double end_weight(std::uint64_t n) {
    const double order = static_cast<double>(n);
    const double square = order * order;
    return 2.0 / square;
}

}  // namespace
}  // namespace lenqua::radau
