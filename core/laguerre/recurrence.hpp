// The zeros of Gauss-Laguerre rules of small orders from the three-term recurrence of the monic
// polynomials, each on its own (recurrence.cpp). Internal to the core.
#pragma once

#include <cstdint>
#include <memory>

#include "laguerre/kernel.hpp"

namespace lenqua::laguerre {

// Up to this order the zeros come from the recurrence (O(n) per zero, in the fill); above it the
// march and the expansion cost less.
constexpr std::uint64_t kMaxRecurrenceOrder = 300;
// Up to this order (and alpha <= 50) the zeros next to the ends, which the expansion does not
// reach, come from the recurrence too, node by node; above it from the march in the set-up.
constexpr std::uint64_t kMaxEndRecurrenceOrder = 1000;
// For alpha above 50 every zero up to this order comes from the recurrence (the ends' tables
// would hold most of them).
constexpr std::uint64_t kMaxRecurrenceOrderLargeAlpha = 3000;

// The recurrence's coefficients and constants of one rule, 1 <= n <= kMaxRecurrenceOrderLargeAlpha
// (O(n) work and memory).
std::shared_ptr<const Recurrence> make_recurrence(const LaguerreData& data);

// Slots first ... first + count - 1, each with its weight in every form, into out[0 ... count - 1]:
// each the same bits whatever the slots asked for with it.
void recurrence_entries(const LaguerreData& data, const Recurrence& co, std::uint64_t first,
                        std::uint64_t count, Entry* out);

}  // namespace lenqua::laguerre
