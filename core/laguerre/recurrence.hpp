// Every zero of a small-order Gauss-Laguerre rule from the three-term recurrence of the monic
// polynomials (recurrence.cpp). Internal to the core.
#pragma once

#include <cstdint>
#include <vector>

#include "laguerre/kernel.hpp"

namespace lenqua::laguerre {

// Up to this order the set-up takes every zero from the recurrence (O(n) per evaluation);
// above it the march and the expansion cost less.
constexpr std::uint64_t kMaxRecurrenceOrder = 300;
// Where the march would take every zero (alpha above kLinearReachAlpha and alpha^2 > nu/8), the
// recurrence costs less up to this.
constexpr std::uint64_t kMaxRecurrenceOrderLargeAlpha = 3000;

// All n zeros of L_n^alpha ascending, each with its weight in every form, for 1 <= n <=
// kMaxRecurrenceOrderLargeAlpha; empty when the zeros could not be separated (the caller then
// marches).
std::vector<Entry> recurrence_zeros(const LaguerreData& data);

}  // namespace lenqua::laguerre
