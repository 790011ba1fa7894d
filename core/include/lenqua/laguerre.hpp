// Gauss-Laguerre rules: weight x^alpha e^-x on [0, inf), alpha > -1 (alpha = 0 the ordinary
// rule), exact for polynomials of degree 2n - 1; the weights sum to Gamma(alpha + 1).
//
// Slot i = 0 ... n - 1 holds the i-th node by ascending x with its weight in one of three forms
// (lenqua::WeightForm): the weight w itself, which lies below the smallest double for most nodes
// of large orders (it comes back subnormal or 0.0 there, never negative); the scaled weight
// w e^x; or log w. The scaled and log forms never underflow.
//
// Any order up to 2^64 - 1; each node in a constant amount of work for large n: a fitted start
// and a Halley step in double-double on an asymptotic expansion of the phase of L_n^alpha, so
// that the weight is evaluated at the unrounded zero; the zeros nearest each end (and every zero of
// small orders) are made once per rule by integrating the differential equation in
// double-double. Measured accuracy: docs/family_accuracy.md (benchmarks/laguerre_accuracy.py).
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>

#include "rule.hpp"
#include "weights.hpp"

namespace lenqua {

namespace laguerre {
struct LaguerreData;
}

// The n-point Gauss-Laguerre rule. The constructor does the per-rule work (above n = 1000, or
// n = 3000 for alpha > 50, tables of some dozen zeros per end, about 2 alpha next to x = 0 for
// large alpha), after which each node is a table look-up or a constant amount of work; a node of
// small orders (n <= 300, and n <= 3000 for alpha > 50) and one next to an end of n <= 1000
// costs O(n).
//   std::invalid_argument: alpha not finite or not > -1.
//   std::overflow_error: Gamma(alpha + 1), the total weight, exceeds the largest double.
//   std::domain_error: tables whose integration would take more than 2^25 steps (a guard: no
//                      alpha taken needs as many).
class Laguerre {
public:
    explicit Laguerre(std::uint64_t n, double alpha = 0.0);

    std::uint64_t size() const noexcept;
    double alpha() const noexcept;
    // Gamma(alpha + 1): the sum of the exact weights.
    double mass() const noexcept;
    // The same for every rule of this alpha without making one (it is also the one-point rule's
    // weight, whose node is alpha + 1): the checks and exceptions of the constructor.
    static double mass_of(double alpha);

    // Slot i (x ascending), bit for bit element i of rule(form); std::out_of_range unless i < n.
    Node node(std::uint64_t i, WeightForm form = WeightForm::plain) const;
    // Slots start ... stop - 1 of the whole rule, bit for bit the whole rule's.
    // std::invalid_argument unless start <= stop <= n.
    Rule piece(std::uint64_t start, std::uint64_t stop, WeightForm form = WeightForm::plain) const;
    // The same written into x[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w,
                    WeightForm form = WeightForm::plain) const;
    Rule rule(WeightForm form = WeightForm::plain) const { return piece(0, size(), form); }
    // The slots [start, stop) whose weights exceed threshold (an empty range when none does),
    // from O(log n) node evaluations: log w is unimodal in the slot.
    // std::invalid_argument unless threshold >= 0.
    std::pair<std::uint64_t, std::uint64_t> significant(double threshold = DBL_MIN) const;

private:
    std::shared_ptr<const laguerre::LaguerreData> data_;
};

}  // namespace lenqua
