// Gamma(alpha + 1), the total weight of every Gauss-Laguerre rule and the one-point rule's weight:
// log Gamma(x) in double-double for x = alpha + 1 in (0, 172), to about 2e-20 absolute (the
// weight's relative error), with a fifth of the work of detail::lgamma, which carries 1e-31 for
// arguments up to 2^36; and Gamma(x) from it as a double, within 0.5002 ulp. Below x = 32, Gamma(x)
// comes first from a Taylor series about the nearest of 33 tabulated centres (a few times
// cheaper), the nearest double wherever its error bound makes the rounding certain. Plain double
// operations in a fixed order, and exp from the C library corrected to the last bit, so that the
// bits do not depend on the C library. Templated on how products find their rounding error (both
// kinds give the same bits), so that the set-up may run a copy compiled for FMA. Internal to the
// core.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/arithmetic.hpp"
#include "common/dd_math.hpp"
#include "laguerre/gamma_table.inc"

namespace lenqua::laguerre {

// log(1 + j/32), j = 0 ... 32, as double-doubles: hi the nearest double, lo the nearest double to
// the rest (mpmath at 50 digits; tests/python/test_laguerre_one_point.py recomputes them).
constexpr detail::DD kLogTable[33] = {
    {0.0, 0.0},
    {0.030771658666753687, 1.0431732029005968e-18},
    {0.06062462181643484, 2.6424025938726934e-18},
    {0.08961215868968714, -5.4268129336647135e-18},
    {0.11778303565638346, -1.1971685747593677e-18},
    {0.1451820098444979, 8.242418783022475e-18},
    {0.17185025692665923, -6.0224538210113705e-18},
    {0.19782574332991987, 1.2821194372980142e-17},
    {0.22314355131420976, -9.091270597324799e-18},
    {0.24783616390458127, -1.2432209578702523e-17},
    {0.27193371548364176, 7.83319637697442e-19},
    {0.2954642128938359, -2.16461086040599e-17},
    {0.3184537311185346, 2.7114779367326236e-17},
    {0.3409265869705932, 1.7467136443544747e-17},
    {0.3629054936893685, -2.1492361455310972e-17},
    {0.38441169891033206, -1.612149700764673e-17},
    {0.4054651081081644, -2.8811380259626426e-18},
    {0.4260843953109001, -2.499176776547466e-17},
    {0.44628710262841953, -1.8182541194649598e-17},
    {0.46608972992459924, -1.4116523239904406e-17},
    {0.4855078157817008, -1.6618350693852048e-17},
    {0.5045560107523953, -2.4888518873597905e-17},
    {0.5232481437645479, -3.1833882216350925e-17},
    {0.5415972824327444, -3.748764246125639e-17},
    {0.5596157879354227, 2.685492580212308e-17},
    {0.5773153650348236, -8.903591846974013e-18},
    {0.5947071077466928, 1.3751689964323675e-17},
    {0.6118015411059929, -3.7397759448726e-17},
    {0.6286086594223741, 4.3538742607970387e-17},
    {0.6451379613735847, 9.346960920120906e-19},
    {0.661398482245365, -7.603333785634003e-18},
    {0.6773988235918061, -2.0978183882652005e-18},
    {0.6931471805599453, 2.3190468138462996e-17},
};

// log(a) for a double-double with 2^-1022 <= a.hi < 2^1023 (or any normal a.hi with a.lo = 0),
// to about 1e-22 absolute:
// a = 2^e m with m in [1, 2), c = 1 + j/32 the nearest table point (|m - c| <= 1/64), and
// log m = log c + 2 atanh(u), u = (m - c) / (m + c), |u| <= 1/128; the terms after 2u in double
// (their sum is below 3.2e-7 and its rounding below 1e-22), to u^11 (the next is below 2^-80).
template <bool F>
inline detail::BasicDD<F> log_normal(detail::BasicDD<F> a) {
    using DD = detail::BasicDD<F>;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a.hi, sizeof bits);
    const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t m_bits = (bits & kMantissa) | (std::uint64_t{1023} << 52);
    const std::uint64_t scale_bits = static_cast<std::uint64_t>(1023 - e) << 52;
    double m_hi = 0.0;
    double scale = 0.0;
    std::memcpy(&m_hi, &m_bits, sizeof m_hi);
    std::memcpy(&scale, &scale_bits, sizeof scale);
    const double m_lo = a.lo * scale;
    const int j = static_cast<int>((m_hi - 1.0) * 32.0 + 0.5);
    const double c = 1.0 + static_cast<double>(j) * 0x1p-5;
    // The table's value and e log 2 do not wait for the quotient.
    const DD base = detail::dd_as<F>(kLogTable[j]) +
                    detail::dd_as<F>(detail::kLn2DD) * static_cast<double>(e);
    // m_hi - c is exact (they are within a factor 2 of each other).
    const DD numerator = detail::two_sum<F>(m_hi - c, m_lo);
    const DD denominator = detail::two_sum<F>(m_hi, c) + m_lo;
    // u to about 2^-104 relative from two quotient digits, each a product with 1 / denominator.
    const double inverse = 1.0 / denominator.hi;
    const double q1 = numerator.hi * inverse;
    const DD r = numerator - denominator * q1;
    const DD u = detail::quick_two_sum<F>(q1, r.hi * inverse);
    // The terms after 2u from q1 alone: its relative error, some 2^-52, moves them by 2e-22.
    const double u2 = q1 * q1;
    const double tail =
        ((u2 * q1) *
         (2.0 / 3.0 + u2 * (2.0 / 5.0 + u2 * (2.0 / 7.0 + u2 * (2.0 / 9.0 + u2 * (2.0 / 11.0))))));
    return (base + DD{2.0 * u.hi, 2.0 * u.lo}) + tail;
}

// Stirling's series is used from this argument on: there its 21st term, the first left out, is
// below 5e-23.
constexpr double kStirlingFrom = 8.0;

// log Gamma(x) for x (a double-double) in (0, 172), to about 2e-20 absolute: for x below
// kStirlingFrom, log Gamma(x + m) - log(x (x + 1) ... (x + m - 1)) with x + m in
// [kStirlingFrom, kStirlingFrom + 1]; then (x - 1/2) log x - x + log(2 pi)/2 +
// sum_k B_2k / (2k (2k - 1) x^(2k - 1)), the first term of the sum in double-double (it is up to
// 0.0104), the others in double until one is below 1e-23 or the table ends.
template <bool F>
inline detail::BasicDD<F> log_gamma_one_point(detail::BasicDD<F> x) {
    using DD = detail::BasicDD<F>;
    const int m = x.hi < kStirlingFrom ? static_cast<int>(kStirlingFrom - x.hi) + 1 : 0;
    // The product in two independent halves (even and odd factors).
    DD even{1.0, 0.0};
    DD odd{1.0, 0.0};
    for (int i = 0; i + 1 < m; i += 2) {
        even = even * (x + static_cast<double>(i));
        odd = odd * (x + static_cast<double>(i + 1));
    }
    if (m % 2 == 1) even = even * (x + static_cast<double>(m - 1));
    const DD shift = even * odd;
    x = x + static_cast<double>(m);
    // 1 / x to about 2^-104 relative, two digits.
    const double inv_hi = 1.0 / x.hi;
    const DD r = DD{1.0, 0.0} - x * inv_hi;
    const DD inv = detail::quick_two_sum<F>(inv_hi, r.hi * inv_hi);
    const double inv2 = inv_hi * inv_hi;
    double p = inv_hi * inv2;
    double rest = 0.0;
    for (int k = 1; k < static_cast<int>(std::size(detail::kStirling)); ++k) {
        const double t = detail::kStirling[k].hi * p;
        rest = rest + t;
        if (std::fabs(t) < 1e-23) break;
        p = p * inv2;
    }
    const DD half_less = detail::quick_two_sum<F>(x.hi - 0.5, x.lo);  // x.hi - 1/2 is exact
    DD s = half_less * log_normal(x) - x;
    s = s + (detail::dd_as<F>(detail::kHalfLog2PiDD) +
             (detail::dd_as<F>(detail::kStirling[0]) * inv + rest));
    if (m > 0) s = s - log_normal(shift);
    return s;
}

// Gamma(x) for x in (0, 172) with its logarithm: the double logarithm's exp e from the C library
// (within about 1 ulp), then e (1 + d) with d = log Gamma(x) - log(e), below 1e-15, in
// double-double: the one rounding of e + e d leaves 0.5 ulp, the logarithms 2e-20 more. inf where
// the result exceeds the doubles.
struct GammaOnePoint {
    detail::DD log;
    double value;
};

template <bool F>
inline GammaOnePoint gamma_one_point(detail::BasicDD<F> x) {
    const detail::BasicDD<F> log_gamma = log_gamma_one_point(x);
    const double e = std::exp(log_gamma.hi);
    double value = e;
    if (!std::isinf(e)) {
        const detail::BasicDD<F> d = log_gamma - log_normal(detail::BasicDD<F>{e, 0.0});
        value = e + e * d.hi;
    }
    return {detail::dd_as<false>(log_gamma), value};
}

// Gamma(x) is taken from the table's series for x below this (the one-point rule and the total
// weight of alpha < 31): up to 30 products cost less than the logarithm's route.
constexpr double kTableGammaTo = 32.0;

// A bound on the relative error of gamma_from_table's double-double before its rounding: the
// series' terms after r_11 (below 2^-70), the sum from r_2 on in double (some 4 ulp of a part
// below 2.5e-4 of the whole, 2^-62.5) and the double-double operations (some 2^-100 each).
constexpr double kTableGammaError = 0x1p-61;

// Gamma(x) for x (a double-double) in (0, kTableGammaTo), the nearest double, from u = x + 1
// (x < 1) or u = x - m in [1, 2), m <= 30:
// Gamma(u) = Gamma(c) (1 + r_1 t + t^2 (r_2 + ... + r_11 t^9)) with c = 1 + j/32 the nearest
// centre and |t| = |u - c| <= 1/64, then Gamma(u) / x or Gamma(u) u (u + 1) ... (u + m - 1). False where the error bound leaves the rounding in doubt
// (about one argument in 100): gamma_one_point serves those.
template <bool F>
inline bool gamma_from_table(detail::BasicDD<F> x, double& value) {
    using DD = detail::BasicDD<F>;
    namespace table = gamma_table;
    DD u = x;
    int m = 0;
    if (x.hi < 1.0) {
        u = x + 1.0;
    } else if (x.hi >= 2.0) {
        m = static_cast<int>(x.hi) - 1;
        u = DD{x.hi - static_cast<double>(m), x.lo};  // exact: x.hi and m share an ulp
    }
    const int j = static_cast<int>((u.hi - 1.0) * 32.0 + 0.5);
    const double c = 1.0 + static_cast<double>(j) * 0x1p-5;
    const DD t = detail::two_sum<F>(u.hi - c, u.lo);  // u.hi - c is exact
    // t^2 with its cross term: t.lo moves t^2 (r_2 + ...) by up to 2^-58 otherwise.
    const double t2 = t.hi * t.hi + 2.0 * (t.hi * t.lo);
    const double(&r)[10] = table::R[j];
    double q = r[9];
    for (int k = 8; k >= 0; --k) q = q * t.hi + r[k];
    const DD s = t * DD{table::R1Hi[j], table::R1Lo[j]} + t2 * q;
    const DD g = DD{table::GammaHi[j], table::GammaLo[j]};
    DD v = g + g * s;
    if (x.hi < 1.0) {
        v = v / x;
    } else if (m > 0) {
        // The product in four independent chains, joined in a fixed order. Where x is a double
        // (alpha + 1 exact, the usual case) so is every factor: u.hi + i is exact, as x.hi's ulp
        // divides both.
        DD p[4] = {{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
        int i = 0;
        if (u.lo == 0.0) {
            for (; i + 4 <= m; i += 4) {
                for (int c = 0; c < 4; ++c) p[c] = p[c] * (u.hi + static_cast<double>(i + c));
            }
            for (; i < m; ++i) p[0] = p[0] * (u.hi + static_cast<double>(i));
        } else {
            for (; i + 4 <= m; i += 4) {
                for (int c = 0; c < 4; ++c) p[c] = p[c] * (u + static_cast<double>(i + c));
            }
            for (; i < m; ++i) p[0] = p[0] * (u + static_cast<double>(i));
        }
        v = v * ((p[0] * p[1]) * (p[2] * p[3]));
    }
    const double rounded = v.hi + v.lo;
    const double e = kTableGammaError * std::fabs(v.hi);
    if (v.hi + (v.lo + e) != rounded || v.hi + (v.lo - e) != rounded) return false;
    value = rounded;
    return true;
}

// Gamma(x) for x in (0, 172): the table's nearest double where it is certain, else
// gamma_one_point's value (within 0.5002 ulp).
template <bool F>
inline double gamma_value(detail::BasicDD<F> x) {
    double value = 0.0;
    if (x.hi < kTableGammaTo && gamma_from_table(x, value)) return value;
    return gamma_one_point(x).value;
}

}  // namespace lenqua::laguerre
