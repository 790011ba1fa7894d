// The Gauss-Hermite kernel: slot s of the n-point rule for the weight exp(-x^2) (and, scaled by
// sqrt(2), exp(-x^2/2)), in the three weight forms, inlined into the generic fill. Internal to
// the core.
//
// The orthonormal Hermite function f = H_n(x) exp(-x^2/2) / norm solves f'' + (nu - x^2) f = 0,
// nu = 2n + 1. With x = sqrt(nu) t it is f = M sin(theta) with the non-oscillating phase
// theta' = nu sqrt(1 - t^2) S, S = 1 + sum_k P_k(t^2) X^(-2k), X = nu (1 - t^2)^(3/2), and
// M^2 theta' constant; integrated term by term the phase is algebraic in t. The zeros are where
// the phase takes known values, so each node solves one scalar equation by Newton's method,
// written from the middle (t = sin psi, zeros at (j - 1/2) pi or j pi from x = 0) or from the
// turning point (t = cos phi, zeros at (k - 1/4) pi counted from the largest), so that every
// node is found relative to its own size. The scaled weight is 2 / f'(x_k)^2 = pi / (sqrt(nu)
// sqrt(1 - t^2) S). The expansion holds where X >= kStartX; the few largest zeros (X below it)
// come from fits: in the Airy variable y = (x - sqrt(nu)) / sigma, sigma = (2 sqrt(nu))^(-1/3),
// the equation is f_yy = (y + sigma^4 y^2) f for every order, so that each of these zeros and
// its weight is a smooth function of z = nu^(-2/3) alone, fitted once in double-double by
// tools/tables/hermite_airy.py (core/hermite/airy_fits.inc) and evaluated per node.
//
// Newton's method starts from polynomial inverses of the leading equations (so that large orders
// take one evaluation per node) and ends with one step whose residual is in double-double, so
// that the node is rounded once. Where the plain weight can be a double (x < kPlainFrom) that
// residual is exact to double-double, so that exp(-x^2) is taken at the unrounded zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "common/arithmetic.hpp"
#include "common/constants.hpp"
#include "common/sincos.hpp"
#include "hermite/tables.inc"
#include "lenqua/rule.hpp"
#include "lenqua/weights.hpp"

namespace lenqua::hermite {

using detail::DD;

#include "hermite/asymptotic_coefficients.inc"

constexpr std::uint64_t kTabulatedUpTo = 100;

constexpr double kStartX = 100.0;
// Nodes below this have plain weights above about 1e-324 (x^2 < 746).
constexpr double kPlainFrom = 27.32;
constexpr DD kPiDD{3.141592653589793, 1.2246467991473532e-16};
constexpr DD kHalfPiDD{detail::kHalfPi, 0.5 * detail::kPiLow};
// The largest argument that the tabulated double-double sine takes.
constexpr double kSinCosDirect = 0.88;
constexpr DD kQuarterPiDD{0.7853981633974483, 3.061616997868383e-17};
constexpr DD kHalfLog2DD{0.34657359027997264, 1.1595234069231498e-17};
constexpr double kSqrt2 = 1.4142135623730951;
constexpr DD kSqrt2DD{1.4142135623730951, -9.667293313452913e-17};

// One positive node with its weight in every form.
struct Value {
    double x = 0.0;
    double x_low = 0.0;      // x + x_low: the zero to about 32 digits where known, else 0
    double scaled = 0.0;     // w exp(x^2)
};

// u - sin(u) in double, accurate relative to its size; sin_u is used where |u| >= 1.
inline double u_minus_sin(double u, double sin_u) {
    const double a = std::fabs(u);
    if (a < 1.0) {
        const double u2 = u * u;
        // u^3/3! - u^5/5! + ... to u^21/21!
        double p = 1.0 / 51090942171709440000.0;
        static constexpr double c[] = {-1.0 / 121645100408832000.0, 1.0 / 355687428096000.0,
                                       -1.0 / 1307674368000.0,      1.0 / 6227020800.0,
                                       -1.0 / 39916800.0,           1.0 / 362880.0,
                                       -1.0 / 5040.0,               1.0 / 120.0,
                                       -1.0 / 6.0};
        for (double ci : c) {
            p = p * u2;
            p = p + ci;
        }
        return -(p * u2) * u;
    }
    return u - sin_u;
}

inline double u_minus_sin(double u) { return std::fabs(u) < 1.0 ? u_minus_sin(u, 0.0) : u - std::sin(u); }

// u - sin(u) in double-double. For |u| <= 1/2 it is u^3 (1/6 - u^2/120 + u^4 g(u^2)) with the
// first two terms in double-double and the rest, below 1e-4 of the sum, in double; up to pi it is
// u minus the tabulated double-double sine (common/sincos.hpp) of u, |u - pi/2| or pi - u,
// whichever lies in its range (within 2e-20 of sin u, far below what the Newton steps need, as
// u - sin u enters them times nu / 4 against a slope of nu sin^2); beyond, the Taylor series,
// its terms in double-double while they exceed 2^-53 of the sum and the rest in double.
inline DD u_minus_sin_dd(double u) {
    constexpr DD kSixth{0x1.5555555555555p-3, 0x1.5555555555555p-57};
    constexpr DD kOver120{0x1.1111111111111p-7, 0x1.1111111111111p-63};
    const DD u2 = detail::two_prod(u, u);
    if (std::fabs(u) <= 0.5) {
        const double v = u2.hi;
        // 1/7! - v/9! + ... - v^7/21!
        double g = -1.0 / 51090942171709440000.0;
        static constexpr double c[] = {1.0 / 121645100408832000.0, -1.0 / 355687428096000.0,
                            1.0 / 1307674368000.0,      -1.0 / 6227020800.0,
                            1.0 / 39916800.0,           -1.0 / 362880.0,
                            1.0 / 5040.0};
        for (double ci : c) {
            g = g * v;
            g = g + ci;
        }
        const DD sum = (kSixth - u2 * kOver120) + (v * v) * g;
        return (u2 * u) * sum;
    }
    const double a = std::fabs(u);
    if (a <= kPiDD.hi) {
        DD sine;
        DD cosine;
        if (a <= kSinCosDirect) {
            detail::sin_cos_dd(a, sine, cosine);
        } else if (a <= kHalfPiDD.hi + kSinCosDirect) {
            const DD v = detail::two_sum(a, -kHalfPiDD.hi) - kHalfPiDD.lo;
            detail::sin_cos_dd(detail::abs(v), cosine, sine);
        } else {
            detail::sin_cos_dd(kPiDD - a, sine, cosine);
        }
        const DD r = detail::dd(a) - sine;
        return u < 0.0 ? -r : r;
    }
    DD term = detail::two_prod(u, 1.0) * u2 / 6.0;
    DD sum = term;
    int m = 2;
    for (; m < 30; ++m) {
        term = term * u2 / static_cast<double>((2 * m) * (2 * m + 1));
        term = -term;
        sum = sum + term;
        if (std::fabs(term.hi) < 0x1p-53 * std::fabs(sum.hi)) break;
    }
    double tail_term = term.hi;
    double tail = 0.0;
    for (++m; m < 40; ++m) {
        tail_term = -(tail_term * u2.hi) / static_cast<double>((2 * m) * (2 * m + 1));
        tail = tail + tail_term;
        if (std::fabs(tail_term) < 1e-34 * std::fabs(sum.hi)) break;
    }
    return sum + tail;
}

struct Series {
    double s;      // S = 1 + sum P_k X^-2k
    double phase;  // sum Q_k X^-2k
};

inline int terms_for(double X) {
    const double r = 1.0 / (X * X);
    double p = r;
    int k = 0;
    while (k < kTerms && kPBound[k] * p > 1e-19) {
        p = p * r;
        ++k;
    }
    return k;
}

template <int N>
inline double poly(const double (&c)[N], int len, double u) {
    double p = c[len - 1];
    for (int i = len - 2; i >= 0; --i) {
        p = p * u;
        p = p + c[i];
    }
    return p;
}

// Term k of the series, S and the phase accumulated from the highest term down, with the
// polynomial lengths known at compile time.
template <int K>
inline void series_term(double u, double r, double& s, double& ph) {
    double p = kP[K][kPLength[K] - 1];
    for (int i = kPLength[K] - 2; i >= 0; --i) p = p * u + kP[K][i];
    double q = kQ[K][kQLength[K] - 1];
    for (int i = kQLength[K] - 2; i >= 0; --i) q = q * u + kQ[K][i];
    s = s + p;
    s = s * r;
    ph = ph + q;
    ph = ph * r;
}

inline Series series(double u, double X) {
    const int m = terms_for(X);
    if (m == 0) return {1.0, 0.0};
    const double r = 1.0 / (X * X);
    double s = 0.0;
    double ph = 0.0;
    static_assert(kTerms == 9, "series() unrolls nine terms");
    switch (m) {
        case 9: series_term<8>(u, r, s, ph); [[fallthrough]];
        case 8: series_term<7>(u, r, s, ph); [[fallthrough]];
        case 7: series_term<6>(u, r, s, ph); [[fallthrough]];
        case 6: series_term<5>(u, r, s, ph); [[fallthrough]];
        case 5: series_term<4>(u, r, s, ph); [[fallthrough]];
        case 4: series_term<3>(u, r, s, ph); [[fallthrough]];
        case 3: series_term<2>(u, r, s, ph); [[fallthrough]];
        case 2: series_term<1>(u, r, s, ph); [[fallthrough]];
        default: series_term<0>(u, r, s, ph);
    }
    return {1.0 + s, ph};
}

struct HermiteData {
    std::uint64_t n = 0;
    std::uint64_t half = 0;     // positive nodes: floor(n / 2)
    std::uint64_t top_from = 0; // nodes k <= top_from (from the largest) use the turning-point form
    double nu = 0.0;
    DD nu_dd;
    double sqrt_nu = 0.0;
    DD sqrt_nu_dd;
    std::uint64_t top_count = 0;  // nodes k <= top_count (from the largest) come from airy()
    DD airy_z;                  // nu^(-2/3)
    DD airy_root;               // nu^(-1/6)
    DD airy_u;                  // 2 z / kAiryZMax - 1, the fits' variable

    explicit HermiteData(std::uint64_t n);
    Value positive(std::uint64_t k) const;  // k = 1 ... half, from the largest
    Value middle() const;                   // x = 0, odd n
    Value airy(std::uint64_t k) const;      // k = 1 ... top_count
};

}  // namespace lenqua::hermite

namespace lenqua::hermite {

// Slot s of the rule in one weight form; probabilists' rules scaled by sqrt(2).
struct Kernel {
    const HermiteData* d;
    WeightForm form;
    bool probabilists;

    std::uint64_t size() const { return d->n; }

    // Orders up to kTabulatedUpTo: every value the nearest double, from the tables.
    Node table_slot(std::uint64_t s) const {
        const std::uint64_t n = d->n;
        const std::uint64_t half = n / 2;
        double x = 0.0;
        double w;
        double scaled;
        if (s < half || s >= n - half) {
            const std::uint64_t k = s < half ? s + 1 : n - s;
            const std::uint64_t i = (n - 1) * (n - 1) / 4 + k - 1;
            x = probabilists ? small_rules::EX[i] : small_rules::X[i];
            w = probabilists ? small_rules::EW[i] : small_rules::W[i];
            scaled = probabilists ? small_rules::EScaled[i] : small_rules::Scaled[i];
            if (s < half) x = -x;
        } else {
            w = probabilists ? small_rules::EMiddleW[half] : small_rules::MiddleW[half];
            scaled = w;
        }
        switch (form) {
            case WeightForm::scaled: return {x, scaled};
            case WeightForm::log: return {x, std::log(w)};
            default: return {x, w};
        }
    }

    Node slot(std::uint64_t s) const {
        const std::uint64_t n = d->n;
        if (n <= kTabulatedUpTo) return table_slot(s);
        const bool positive = s >= n - d->half;
        Value v = s < d->half ? d->positive(s + 1) : positive ? d->positive(n - s) : d->middle();
        double x = v.x;
        double scaled = v.scaled;
        if (probabilists) {
            x = (DD{v.x, v.x_low} * kSqrt2DD).hi;
            scaled = scaled * kSqrt2;
        }
        if (s < d->half) x = -x;
        double w;
        switch (form) {
            case WeightForm::scaled: w = scaled; break;
            case WeightForm::log: {
                // log w = log(scaled) - x^2 with x^2 at the zero in double-double
                const DD x2 = DD{v.x, v.x_low} * DD{v.x, v.x_low};
                DD lw = detail::dd(std::log(v.scaled)) - x2;
                if (probabilists) lw = lw + kHalfLog2DD;
                w = lw.hi + lw.lo;
                break;
            }
            default: {
                // scaled e^(-x^2) at the zero in double-double: the exponent exact to the
                // double, so that no rounding of log w reaches the weight.
                if (v.x * v.x > 761.0) {
                    w = 0.0;
                    break;
                }
                const DD x2 = DD{v.x, v.x_low} * DD{v.x, v.x_low};
                w = x2.hi > 760.0 ? 0.0 : scaled * (std::exp(-x2.hi) * (1.0 - x2.lo));
                break;
            }
        }
        return {x, w};
    }
};

}  // namespace lenqua::hermite
