// Gauss-Jacobi rules: weight (1 - x)^alpha (1 + x)^beta on [-1, 1], alpha, beta > -1, exact for
// polynomials of degree 2n - 1; Gauss-Gegenbauer rules: weight (1 - x^2)^(alpha - 1/2),
// alpha > -1/2, the Jacobi rule with both exponents alpha - 1/2.
//
// Node k (k = 1 ... n by ascending angle, so by descending x) is returned as its angle theta in
// [0, pi], x = cos(theta), with its weight. Each node is computed from the nearer end of the
// interval, so that angles near 0 and near pi are accurate relative to their size.
//
// Routes, chosen per rule by the constructor:
// - n <= 100, and larger n against the parameters (rho = n + (alpha + beta + 1)/2 < 2 Z, Z =
//   max(30, a^2) for an exponent a <= 30 at an end, max(900, a^2/4) above) up to n = 2048:
//   every zero on its own by Newton's method on the three-term recurrence, kept in a bracket
//   proven by Sturm counts and corrected in double-double (O(n) per zero); nodes and weights
//   are the nearest doubles of the exact ones or next to them
//   (tests/python/test_jacobi_accuracy.py);
// - larger n with rho >= 2 Z: the zeros within rho theta < Z of each end come from Newton's
//   method on the end's hypergeometric series, node by node (a <= sqrt(34)), from the
//   recurrence node by node (larger a, n <= 2048), or are tabulated once (larger a above
//   n = 2048: about a^2 / pi of them); the others come from Newton's method on Darboux's
//   asymptotic expansion, a constant amount of work per node;
// - otherwise (n > 2048 with rho < 2 Z) every zero is tabulated. Tables come from integrating
//   the Jacobi differential equation from each end in double-double (Taylor steps).
// Parameters above 30 are supported up to n = 400.
// Measured against a 40-digit reference (benchmarks/jacobi_accuracy.py, every node of orders
// up to 1000 and sampled nodes up to 10^6): for -1 < alpha, beta <= 30 nodes within 3.1e-16
// absolute and weights within 1.65e-14 relative (docs/family_accuracy.md has the figures per
// range).
//
// Rules for (alpha, beta) and (beta, alpha) are exact mirrors (x -> -x, weights reversed) and
// rules with alpha = beta are exactly symmetric, bit for bit. Weights below the smallest double
// come back as 0.0 (or subnormal): they occur for large exponents, e.g. the weights nearest
// x = 1 of alpha = 1000 rules.
#pragma once

#include <cstdint>
#include <memory>

#include "rule.hpp"

namespace lenqua {

namespace jacobi {
struct JacobiData;
}

// The n-point Gauss-Jacobi rule. The constructor does the per-rule work (the recurrence's
// coefficients where zeros come from it, the tables near an end with an exponent above
// sqrt(34) above n = 2048, and the constants of the series and the expansion; see above and
// docs/performance.md), after which each pair is a table look-up, a constant amount of work,
// or O(n) work on the recurrence up to n = 2048.
//   std::invalid_argument: alpha or beta not finite or not > -1.
//   std::overflow_error: the total mass exceeds the largest double (e.g. alpha >= 1038 with
//                        beta = 1/2); every weight is at most the mass, so none can overflow
//                        once the rule is made.
//   std::domain_error: alpha or beta above 30 with n above 400 (refused before any work), or
//                      alpha or beta above 1e15.
class Jacobi {
public:
    Jacobi(std::uint64_t n, double alpha, double beta);

    std::uint64_t size() const noexcept;
    double alpha() const noexcept;
    double beta() const noexcept;
    // 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / Gamma(alpha+beta+2): the sum of the
    // exact weights.
    double mass() const noexcept;

    // Slot i = 0 ... n - 1 of the whole rule (x ascending), bit for bit element i of rule();
    // std::out_of_range unless i < n.
    Node node(std::uint64_t i) const;
    // Slots start ... stop - 1 of the whole rule (x ascending), bit for bit the whole rule's.
    // std::invalid_argument unless start <= stop <= n; std::length_error above kMaxSlots nodes.
    Rule piece(std::uint64_t start, std::uint64_t stop) const;
    // The same slots written into x[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const;
    // The angle form: node k = 1 ... n by ascending angle; std::out_of_range unless 1 <= k <= n.
    QuadPair pair(std::uint64_t k) const;
    // Nodes k = start + 1 ... stop as (theta ascending, weight), bit for bit pair(k).
    Rule angles(std::uint64_t start, std::uint64_t stop) const;
    // The same written into theta[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const;
    Rule rule() const { return piece(0, size()); }

private:
    std::shared_ptr<const jacobi::JacobiData> data_;
};

// The n-point Gauss-Gegenbauer rule, weight (1 - x^2)^(alpha - 1/2): Jacobi(n, alpha - 1/2,
// alpha - 1/2) (alpha = 0 is the Chebyshev rule of the first kind). std::invalid_argument
// unless alpha is finite and > -1/2; otherwise as Jacobi.
class Gegenbauer {
public:
    Gegenbauer(std::uint64_t n, double alpha);

    std::uint64_t size() const noexcept { return rule_.size(); }
    double alpha() const noexcept { return alpha_; }
    double mass() const noexcept { return rule_.mass(); }
    Node node(std::uint64_t i) const { return rule_.node(i); }
    Rule piece(std::uint64_t start, std::uint64_t stop) const { return rule_.piece(start, stop); }
    void piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const {
        rule_.piece_into(start, stop, x, w);
    }
    QuadPair pair(std::uint64_t k) const { return rule_.pair(k); }
    Rule angles(std::uint64_t start, std::uint64_t stop) const { return rule_.angles(start, stop); }
    void angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const {
        rule_.angles_into(start, stop, theta, w);
    }
    Rule rule() const { return rule_.rule(); }

private:
    double alpha_;
    Jacobi rule_;
};

}  // namespace lenqua
