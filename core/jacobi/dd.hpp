// The double-double arithmetic and functions of the Jacobi rules, by their short names.
// Internal to the core.
#pragma once

#include "common/arithmetic.hpp"
#include "common/dd_math.hpp"

namespace lenqua::jacobi {

using detail::abs;
using detail::DD;
using detail::dd;
using detail::dd_from_u64;
using detail::exp;
using detail::kHalfLog2PiDD;
using detail::kInverseFactorials;
using detail::kLn2DD;
using detail::kPiDD;
using detail::ldexp;
using detail::lgamma;
using detail::log;
using detail::quick_two_sum;
using detail::two_prod;
using detail::two_sum;

}  // namespace lenqua::jacobi
