// The forms in which the rules on unbounded intervals (Hermite, Laguerre) give their weights.
// Most of their weights lie below the smallest double once n is a few hundred, so besides the
// weight itself they give forms that never underflow.
#pragma once

namespace lenqua {

enum class WeightForm {
    plain,   // the weight w itself (subnormal or 0.0 where it lies below the doubles)
    scaled,  // w times the reciprocal of the weight function's exponential factor at the
             // node: w e^(x^2) (Hermite), w e^(x^2/2) (probabilists' Hermite), w e^x (Laguerre)
    log,     // the natural logarithm of w
};

}  // namespace lenqua
