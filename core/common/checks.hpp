// The refusals of the rule classes' constructors, each message written once, so that the C++,
// C and Python interfaces say the same. Internal to the core.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lenqua::detail {

// A double as Python's repr writes it (shortest round trip; "-1.0", "1e-05", "nan", "inf"), so
// that a message reads the same from every interface.
inline std::string repr(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v,
                                   std::chars_format::scientific).ptr;
    const std::string text(buffer, end);  // [-]d[.ddd]e(+|-)dd
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    const int exponent = std::stoi(text.substr(e + 1));
    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        const int magnitude = exponent < 0 ? -exponent : exponent;
        out += std::string(exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") +
               std::to_string(magnitude);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() < whole) digits += std::string(whole - digits.size(), '0');
        const std::string fraction = digits.substr(whole);
        out += digits.substr(0, whole) + "." + (fraction.empty() ? "0" : fraction);
    }
    return out;
}

// "n must satisfy n >= 2 for a Lobatto rule (got n=1)".
inline void check_order(std::uint64_t n, std::uint64_t smallest, const char* rule) {
    if (n < smallest) {
        throw std::invalid_argument("n must satisfy n >= " + std::to_string(smallest) +
                                    " for a " + rule + " rule (got n=" + std::to_string(n) + ")");
    }
}

// "alpha must be finite and > -1 (got alpha=nan)"; bound is the least value refused, as text.
inline void check_parameter(double value, const char* name, double bound, const char* bound_text) {
    if (!(value > bound) || !std::isfinite(value)) {
        throw std::invalid_argument(std::string(name) + " must be finite and > " + bound_text +
                                    " (got " + name + "=" + repr(value) + ")");
    }
}

// "end must be -1 or 1 (got end=0)".
inline void check_end(int end) {
    if (end != -1 && end != 1) {
        throw std::invalid_argument("end must be -1 or 1 (got end=" + std::to_string(end) + ")");
    }
}

}  // namespace lenqua::detail
