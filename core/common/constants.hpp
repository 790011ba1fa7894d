// Constants shared by the rules: each the double nearest the exact value.
#pragma once

#include <cstdint>

namespace lenqua::detail {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// The low part of pi, pi - kPi rounded to double, for angles computed in extended precision.
constexpr double kPiLow = 1.2246467991473532e-16;

}  // namespace lenqua::detail
