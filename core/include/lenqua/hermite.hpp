// Gauss-Hermite rules on (-inf, inf), exact for polynomials of degree 2n - 1 against their
// weight functions: Hermite, weight exp(-x^2), total sqrt(pi); HermiteE (probabilists'), weight
// exp(-x^2/2), total sqrt(2 pi), whose nodes are sqrt(2) times Hermite's and weights sqrt(2)
// times.
//
// Slot i = 0 ... n - 1 is the i-th node by ascending x, with its weight in one of three forms
// (weights.hpp): plain w, scaled w e^(x^2) (HermiteE: w e^(x^2/2)) and log w; the scaled and log
// forms never underflow. Rules are exactly symmetric (x_i = -x_(n-1-i), equal weights, the
// middle node of an odd order exactly 0.0). Each node takes a constant amount of work for any
// order up to 2^64 - 1, after a constructor that finds the largest zeros once. The accuracy
// against a 40-digit reference is measured in docs/family_accuracy.md.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>

#include "rule.hpp"
#include "weights.hpp"

namespace lenqua {

namespace hermite {
struct HermiteData;
}

enum class HermiteKind { physicists, probabilists };

template <HermiteKind Kind>
class HermiteRule {
public:
    explicit HermiteRule(std::uint64_t n);

    std::uint64_t size() const noexcept;
    // Integral of the weight function: sqrt(pi) (Hermite) or sqrt(2 pi) (HermiteE).
    static double mass() noexcept;

    // Slot i of the whole rule (x ascending); std::out_of_range unless i < n.
    Node node(std::uint64_t i, WeightForm form = WeightForm::plain) const;
    // Slots start ... stop - 1 of the whole rule, bit for bit the whole rule's.
    // std::invalid_argument unless start <= stop <= n; std::length_error above kMaxSlots nodes.
    Rule piece(std::uint64_t start, std::uint64_t stop, WeightForm form = WeightForm::plain) const;
    // The same slots written into x[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w,
                    WeightForm form = WeightForm::plain) const;
    Rule rule(WeightForm form = WeightForm::plain) const { return piece(0, size(), form); }

    // The slots [start, stop) whose plain weights exceed threshold, a contiguous range around
    // the middle (empty, start = stop = n / 2, when there is none), found with O(log n) nodes.
    // std::invalid_argument unless threshold is a number >= 0.
    std::pair<std::uint64_t, std::uint64_t> significant(double threshold = DBL_MIN) const;

private:
    std::shared_ptr<const hermite::HermiteData> data_;
};

extern template class HermiteRule<HermiteKind::physicists>;
extern template class HermiteRule<HermiteKind::probabilists>;

using Hermite = HermiteRule<HermiteKind::physicists>;
using HermiteE = HermiteRule<HermiteKind::probabilists>;

}  // namespace lenqua
