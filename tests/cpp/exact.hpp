// Helpers for comparing doubles bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace lenqua_test {

// A double compared by its bits and printed as a hex float, so that a failure shows the exact
// value and +0.0 is told apart from -0.0.
struct Bits {
    Bits(double v) : value(v) {}  // NOLINT: implicit, so that vectors of doubles convert
    double value;
    friend bool operator==(Bits a, Bits b) {
        std::uint64_t x, y;
        std::memcpy(&x, &a.value, sizeof x);
        std::memcpy(&y, &b.value, sizeof y);
        return x == y;
    }
    friend bool operator!=(Bits a, Bits b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& os, Bits b) {
        char text[64];
        std::snprintf(text, sizeof text, "%a (%.17g)", b.value, b.value);
        return os << text;
    }
};

// The double `steps` units in the last place away from `x`, towards `to`.
inline double ulps_from(double x, int steps, double to) {
    for (int i = 0; i < steps; ++i) x = std::nextafter(x, to);
    return x;
}

}  // namespace lenqua_test
