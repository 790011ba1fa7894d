// Gauss-Jacobi and Gauss-Gegenbauer rules: the per-rule set-up (normalising constants, the split
// between the two ends, the expansion's and the recurrence's coefficients, the tables of the
// march) and the public classes over the generic fill.
//
// Every expression is written one rounded operation at a time, in a fixed order, and extended
// precision is double-double from plain double operations, so that results are the same bits on
// every machine; the targets are built with -ffp-contract=off.
#include "lenqua/jacobi.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/checks.hpp"
#include "common/constants.hpp"
#include "common/fill.hpp"
#include "common/taylor.hpp"
#include "jacobi/dd.hpp"
#include "jacobi/gamma.hpp"
#include "jacobi/kernel.hpp"

namespace lenqua {
namespace jacobi {
namespace {

// Parameters above this are refused: the double-double constants would overflow on the way.
constexpr double kMaxParameter = 1e15;
// Tables hold at most this many zeros per end (24 bytes each).
constexpr std::uint64_t kMaxTable = std::uint64_t{1} << 23;
// The march takes at most this many Taylor steps per end, which bounds a rule's set-up time.
constexpr std::uint64_t kMaxSteps = std::uint64_t{1} << 25;
// The zeros next to the ends come from the recurrence, node by node (O(n) per zero, nothing at
// set-up but its coefficients), up to this order; above it from the tables of the march (whose
// set-up grows with the zeros it passes, not with n). The crossover is measured, not derived.
constexpr std::uint64_t kMaxRecurrenceOrder = 2048;
// Every node comes from the recurrence up to this order: it gives them to the last bit.
constexpr std::uint64_t kMaxTabulatedOrder = 100;
// A rule whose nodes come from the recurrence fills on a thread team from kTeamWork / n nodes
// (at least kMinTeam), about where the nodes' work outweighs starting the team (measured).
constexpr std::uint64_t kTeamWork = 200;
constexpr std::uint64_t kMinTeam = 4;
// Parameters above kLargeParameter are taken up to order kMaxLargeParameterOrder, where the
// recurrence makes the whole rule in a few milliseconds; above it the tables would take seconds
// to minutes, so the constructor refuses before any work.
constexpr double kLargeParameter = 30.0;
constexpr std::uint64_t kMaxLargeParameterOrder = 400;

// Below rho * theta = Z(a) the expansion would need too many terms or lose digits to its large
// middle terms (their size grows like exp(a^2 / (2 rho theta))); those zeros go in the table.
// Z(a) = max(30, a^2) up to a = 30 (terms below 1.5 in size), then 900 up to a = 60, then
// a^2 / 4 (terms below e^2), where the table would otherwise grow needlessly.
double table_reach(double a) {
    const double a2 = a * a;
    if (a <= 30.0) return std::fmax(30.0, a2);
    return std::fmax(900.0, 0.25 * a2);
}

// The near series of ends with exponents up to kMaxNearExponent reaches rho * theta =
// max(30, a^2/4), where the expansion's middle terms stay below e^2.
double near_reach(double a) { return std::fmax(30.0, 0.25 * (a * a)); }

// The march, whose set-up grows with the zeros it passes, stops sooner still: at
// max(30, a^2/8), where the expansion's middle terms stay below e^4 (costing a few units in the
// last place of its sums) and its kMaxTerms terms reach 2^-60 (for a <= 30, the only exponents
// it marches for), as long as none of the end's coefficients A_l(a) / (4 rho)^l has left the
// normal range (deep_terms; at large n and a they underflow, and the cot(theta/2)^l that
// would meet them are left out); else at max(30, a^2/4), where fewer terms serve.
double march_reach(double a, bool deep) {
    return std::fmax(30.0, (deep ? 0.125 : 0.25) * (a * a));
}

// Whether every one of an end's coefficients A_l / (4 rho)^l, l < kMaxTerms, is zero (the
// series of a half-integer exponent ends) or far inside the normal range.
bool deep_terms(const double* coef) {
    for (int l = 0; l < kMaxTerms; ++l) {
        if (coef[l] != 0.0 && !(std::fabs(coef[l]) >= 0x1p-900)) return false;
    }
    return true;
}

// A number with a separate binary exponent: mantissa * 2^exponent, for constants and function
// values far outside the double range.
struct Scaled {
    DD mant;
    long exponent = 0;
};

// log Gamma of x[0 ... count - 1] and exp, with fused products where the processor has them:
// every product and its error lie in the normal range here, so these are the bits of the split
// products in fewer operations.
template <bool F>
void lgamma_each(const DD* x, int count, DD* out) {
    for (int i = 0; i < count; ++i) out[i] = detail::dd_as<false>(lgamma(detail::dd_as<F>(x[i])));
}

#if LENQUA_WIDE_VECTORS
LENQUA_TARGET_FMA __attribute__((flatten)) void lgamma_each_fused(const DD* x, int count, DD* out) {
    lgamma_each<true>(x, count, out);
}

LENQUA_TARGET_FMA __attribute__((flatten)) DD exp_fused(DD a) {
    return detail::dd_as<false>(exp(detail::dd_as<true>(a)));
}
#endif

void lgamma_each(const DD* x, int count, DD* out) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return lgamma_each_fused(x, count, out);
#endif
    lgamma_each<false>(x, count, out);
}

DD exp_dd(DD a) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return exp_fused(a);
#endif
    return exp(a);
}

Scaled exp_scaled(DD log_value) {
    const double e = std::floor(log_value.hi / kLn2DD.hi);
    const DD r = log_value - kLn2DD * e;
    return {exp_dd(r), static_cast<long>(e)};
}

template <bool F>
void normalise(detail::BasicDD<F>& y0, detail::BasicDD<F>& y1, long& exponent) {
    const double big = std::fmax(std::fabs(y0.hi), std::fabs(y1.hi));
    if (big == 0.0) return;
    int e = 0;
    std::frexp(big, &e);
    y0 = ldexp(y0, -e);
    y1 = ldexp(y1, -e);
    exponent += e;
}

// Taylor coefficients d_k = y^(k)(s0) H^k / k! of the solution of
//   s (2 - s) y'' + (2a + 2 - (a + b + 2) s) y' + lambda y = 0,   s = 1 - x,
// which P_n^(a,b)(1 - s) satisfies, about s0 with step H, from y(s0) and y'(s0). At s0 = 0 (a
// singular point) the regular solution's series is the hypergeometric series of P_n. Away from
// it each term is multiplied by the double-double 1 / ((k + 1)(k + 2)), and once three terms in a
// row lie below kDoubleTail of the largest the rest are made in double.
template <bool F>
void taylor(std::vector<detail::BasicDD<F>>& d, detail::BasicDD<F> s0, double step,
            detail::BasicDD<F> y0, detail::BasicDD<F> y1, double a, double b,
            detail::BasicDD<F> lambda) {
    using DD = detail::BasicDD<F>;
    d.clear();
    d.push_back(y0);
    constexpr double kTol = 1e-26;
    constexpr int kMaxOrder = detail::kMaxTaylorOrder;
    if (s0.hi == 0.0) {
        const DD abp1 = two_sum<F>(a, b) + 1.0;
        for (int k = 0; k < kMaxOrder; ++k) {
            const double dk = static_cast<double>(k);
            const DD num = (abp1 + dk) * dk - lambda;
            const DD den = (two_sum<F>(a, 1.0) + dk) * (2.0 * (dk + 1.0));
            const DD next = (d.back() * num) * step / den;
            d.push_back(next);
            if (k >= 4 && std::fabs(next.hi) <= kTol * std::fabs(d[d.size() - 2].hi + 1e-300) &&
                std::fabs(next.hi) < kTol) {
                break;
            }
        }
        return;
    }
    d.push_back(y1 * step);
    const DD a0 = s0 * (dd<F>(2.0) - s0);
    const DD a1h = (dd<F>(1.0) - s0) * (2.0 * step);
    const DD b0h = ((dd<F>(2.0) + a + a) - s0 * (two_sum<F>(a, b) + 2.0)) * step;
    const DD lh2 = lambda * (step * step);
    const DD h2 = two_prod<F>(step, step);
    const DD abp1 = two_sum<F>(a, b) + 1.0;
    const DD inv_a0 = dd<F>(1.0) / a0;
    static const detail::TaylorDivisors<F> divisors;
    double largest = std::fmax(std::fabs(y0.hi), std::fabs(d[1].hi));
    bool tail = false;
    for (int k = 0; k < kMaxOrder; ++k) {
        const double dk = static_cast<double>(k);
        DD next;
        if (tail) {
            const double first = ((a1h.hi * dk + b0h.hi) * (dk + 1.0)) * d[k + 1].hi;
            const double second = (lh2.hi - h2.hi * ((abp1.hi + dk) * dk)) * d[k].hi;
            next = dd<F>(-(((first + second) * inv_a0.hi) * divisors.inverse[k].hi));
        } else {
            // The factors of d[k + 1] and d[k] first, off the chain from one term to the next.
            const DD scale = inv_a0 * divisors.inverse[k];
            const DD first = ((a1h * dk + b0h) * (dk + 1.0)) * scale;
            const DD second = (lh2 - h2 * ((abp1 + dk) * dk)) * scale;
            next = -(first * d[k + 1] + second * d[k]);
        }
        d.push_back(next);
        const double size = std::fabs(next.hi);
        if (size > largest) largest = size;
        if (k >= 6 && std::fabs(next.hi) <= kTol * largest &&
            std::fabs(d[k + 1].hi) <= kTol * largest) {
            break;
        }
        const double small = detail::kDoubleTail * largest;
        tail = k >= 1 && std::fabs(next.hi) <= small && std::fabs(d[k + 1].hi) <= small &&
               std::fabs(d[k].hi) <= small;
    }
}

// The zero t in (0, 1] of the step's polynomial where it changes sign from p0 to p1, and the
// polynomial's slope there: detail::bracketed_root's start in double (within about 1e-13 of t),
// then Newton steps on the double-double value and slope, both from one loop (two chains side by
// side, and the second derivative in double beside them), until a step falls below 1e-12 of t.
// The polynomial's second derivative is at most a few times its slope here (the step spans at
// most 2 of the solution's growth and phase), so that last step leaves an error below about
// 1e-24 of t; the slope is carried over it by the second derivative, to the same order.
template <bool F>
detail::BasicDD<F> root_and_slope(const std::vector<detail::BasicDD<F>>& d, detail::BasicDD<F> p0,
                                  detail::BasicDD<F> p1, detail::BasicDD<F>& slope) {
    using DD = detail::BasicDD<F>;
    DD t = dd<F>(detail::bracketed_root(d, p0, p1));
    const std::size_t last = d.size() - 1;
    for (int it = 0; it < 4; ++it) {
        const double dl = static_cast<double>(last);
        DD p = d[last];
        DD dp = d[last] * dl;
        double d2p = last >= 2 ? d[last].hi * (dl * (dl - 1.0)) : 0.0;
        for (std::size_t i = last; i-- > 0;) {
            const double di = static_cast<double>(i);
            p = p * t + d[i];
            if (i >= 1) dp = dp * t + d[i] * di;
            if (i >= 2) d2p = d2p * t.hi + d[i].hi * (di * (di - 1.0));
        }
        slope = dp;
        if (p.hi == 0.0) break;
        const double step = p.hi / dp.hi;
        if (!(std::fabs(step) < 1e-10 * t.hi)) break;
        t = t - step;
        if (std::fabs(step) <= 1e-12 * t.hi) {
            slope = dp - d2p * step;
            break;
        }
    }
    return t;
}

}  // namespace

// A step of the march spans at most this much of the solution's phase. In the normal form
// u'' + Q u = 0 of the equation below, Q = lambda / (s (2 - s)) - p^2/4 - p'/2 (p the
// first-derivative coefficient over s (2 - s)), and p^2/4 + p'/2 is about (a^2 - 1) / (4 s^2)
// > 0 near the end for the exponents that march (above 12): by Sturm's comparison, zeros lie
// at least pi apart in that phase, so a step holds at most one.
constexpr double kStepPhase = 2.5;
// And at most this much of the growth rate's integral, so that the terms of each step's series
// stay within a few powers of e of one another.
constexpr double kStepGrowth = 3.0;

// Where the march starts: s = 1 - x, with the value and the slope (d/ds) there of
// P_n^(a,b)(1 - s) / P_n^(a,b)(1); s = 0 starts it at the end.
struct MarchStart {
    DD s;
    DD value;
    DD slope;
};

// The zeros of P_n^(a,b)(1 - s) from s = 0 (or start.s, below the first zero) upwards, by
// Taylor steps of the differential equation in double-double: each step at most a third of the
// distance to the nearest singular point (s = 0 or 2) and at most kStepPhase of the solution's
// phase, so that it holds at most one zero, found by Newton's method on the step's polynomial. The solution keeps a separate
// binary exponent, so that it may grow or decay past the double range. Marching towards the
// middle of the interval follows the dominant solution, so errors do not grow. Stops after
// `count` zeros or at the first zero with rho * theta >= reach.
template <bool F>
static std::vector<NodeFromEnd> march(std::uint64_t n, double a, double b, std::uint64_t count,
                               double reach, DD rho_split, Scaled weight_const,
                               const MarchStart& start) {
    using DD = detail::BasicDD<F>;
    std::vector<NodeFromEnd> zeros;
    if (count == 0) return zeros;
    const DD rho = detail::dd_as<F>(rho_split);
    const DD weight_mant = detail::dd_as<F>(weight_const.mant);
    const DD nd = dd_from_u64<F>(n);
    const DD lambda = nd * (nd + (two_sum<F>(a, b) + 1.0));
    DD s0 = detail::dd_as<F>(start.s);
    DD y0 = detail::dd_as<F>(start.value);
    DD y1 = detail::dd_as<F>(start.slope);
    if (s0.hi == 0.0) {
        y0 = dd<F>(1.0);
        y1 = -lambda / (two_sum<F>(a, 1.0) * 2.0);
    }
    long exponent = 0;
    std::vector<DD> d;
    d.reserve(128);
    for (std::uint64_t steps = 0;; ++steps) {
        if (steps > kMaxSteps) {
            throw std::domain_error(
                "alpha=" + detail::repr(a) + ", beta=" + detail::repr(b) + " are too large for n=" +
                std::to_string(n) + ": the zeros near the ends would take more than 2^25 steps");
        }
        double step;
        if (s0.hi == 0.0) {
            step = std::fmin(1.0, (a + 1.0) / lambda.hi);
        } else {
            // At most a third of the room, kStepPhase of the phase at the rate
            // sqrt(lambda / (s (2 - s))) taken where it is larger over that third (s (2 - s) is
            // concave: at one of its ends), and kStepGrowth of the growth rate (the
            // first-derivative coefficient over s (2 - s)).
            const double room = std::fmin(s0.hi, 2.0 - s0.hi);
            const double far = s0.hi + room / 3.0;
            const double a0 = s0.hi * (2.0 - s0.hi);
            const double narrowest = std::fmin(a0, far * (2.0 - far));
            const double omega = std::sqrt(lambda.hi / narrowest);
            const double kappa = std::fabs(2.0 * a + 2.0 - (a + b + 2.0) * s0.hi) / a0;
            step = std::fmin(std::fmin(room / 3.0, kStepPhase / omega), kStepGrowth / kappa);
        }
        taylor(d, s0, step, y0, y1, a, b, lambda);
        // The value and the slope at the end of the step (t = 1), two chains in one loop: the
        // sums of the terms and of i d_i from the top down.
        DD p1{0.0, 0.0};
        const std::size_t last = d.size() - 1;
        DD slope_sum = d.back() * static_cast<double>(last);
        p1 = p1 + d[last];
        for (std::size_t i = last; i-- > 0;) {
            p1 = p1 + d[i];
            if (i >= 1) slope_sum = slope_sum + d[i] * static_cast<double>(i);
        }
        DD q1 = slope_sum / step;
        const bool crosses = p1.hi == 0.0 || ((p1.hi < 0.0) != (y0.hi < 0.0));
        if (crosses) {
            DD poly_slope;
            const DD t = root_and_slope(d, y0, p1, poly_slope);
            const DD s = s0 + t * step;
            const DD slope = poly_slope / step;
            const double sh = s.hi;
            const DD two_minus = dd<F>(2.0) - s;
            const double theta = 2.0 * std::atan2(std::sqrt(sh), std::sqrt(two_minus.hi));
            // w = G' / ((1 - x^2) (dy/dx)^2), 1 - x^2 = s (2 - s), with the exponents apart.
            const DD denom = (s * two_minus) * (slope * slope);
            const DD ratio = weight_mant / denom;
            const long e = weight_const.exponent - 2 * exponent;
            const double w = e > 4000 ? HUGE_VAL
                             : e < -4000 ? 0.0
                                         : std::ldexp(ratio.hi, static_cast<int>(e));
            const double x = std::cos(theta);
            if (theta * rho.hi >= reach) break;
            zeros.push_back({theta, x, w});
            if (zeros.size() >= count) break;
        }
        s0 = s0 + dd<F>(step);
        y0 = p1;
        y1 = q1;
        normalise(y0, y1, exponent);
        if (!(s0.hi < 2.0)) throw std::runtime_error("Jacobi rule: march passed x = -1");
    }
    return zeros;
}

#if LENQUA_WIDE_VECTORS
// The march compiled for FMA, with everything it calls inlined into it (flatten), so that its
// products take the fused error: the same bits in fewer operations.
LENQUA_TARGET_FMA __attribute__((flatten)) static std::vector<NodeFromEnd> march_fused(
    std::uint64_t n, double a, double b, std::uint64_t count, double reach, DD rho,
    Scaled weight_const, const MarchStart& start) {
    return march<true>(n, a, b, count, reach, rho, weight_const, start);
}
#endif

// The march on the path chosen when the library was loaded.
static std::vector<NodeFromEnd> march(std::uint64_t n, double a, double b, std::uint64_t count,
                                      double reach, DD rho, Scaled weight_const,
                                      const MarchStart& start) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) {
        return march_fused(n, a, b, count, reach, rho, weight_const, start);
    }
#endif
    return march<false>(n, a, b, count, reach, rho, weight_const, start);
}

// The number of zeros with theta < edge from the phase, where that is sure: where the edge lies
// past the turning point and its phase at least kPhaseMargin of the spacing from the nearest
// zero's (the phase places the zeros within about a hundredth of it). Else -1.
constexpr double kPhaseMargin = 0.1;

static long zeros_before(const Phase& phase, double edge) {
    if (!(edge > phase.turn)) return -1;
    const double s = std::sin(0.5 * edge);
    const double c = std::cos(0.5 * edge);
    const double t = (phase.unclamped(s * s, c * c) - phase.base) / detail::kPi - phase.offset;
    const double whole = std::floor(t);
    const double part = t - whole;
    if (!(whole >= 0.0 && part >= kPhaseMargin && part <= 1.0 - kPhaseMargin)) return -1;
    return static_cast<long>(whole);
}

// Ends whose table would reach rho * theta = Z(a) <= kNearReach (a <= 6) take their nearest
// zeros from the hypergeometric series instead, node by node: up to there its terms (at most
// about e^(rho theta) times the sum, e^37 at the last zero) cost at most 16 of the double-double
// digits. Measured against the series at 80 digits, the zeros stay within half an ulp up to
// a = 6.2 and are lost from a = 6.3 on.
constexpr double kNearReach = 36.0;

// Above n = kMaxRecurrenceOrder an end with a larger exponent, up to this one, takes its zeros up
// to rho * theta = near_reach(a) from that series too, not from the march: there its terms stay
// below about e^(near_reach(a) + 1) times the sum, as up to a = 6.
constexpr double kMaxNearExponent = 12.0;
// And so do ends with exponents up to this one, up to rho * theta = march_reach(a, true) =
// max(30, a^2/8), where their expansion keeps all its terms: the series' terms there stay below
// about I_a(rho theta) / J_a(rho theta) times its sum, about 10^15 at a = 18, as at a = 6.
constexpr double kMaxNearDeepExponent = 18.0;

// The zeros k the near series gives: those whose (k + a/2 - 1/4) pi is at most `edge`. For the
// ends of kMaxNearExponent, edge is where McMahon's first correction puts the zero at
// rho * theta = reach + 1, so that the expansion starts past the march's reach.
static double near_edge(double a, double reach) {
    const double r = reach + 1.0;
    const double m1 = 4.0 * (a * a) - 1.0;
    return 0.5 * (r + std::sqrt(r * r + 0.5 * m1));
}

// The series of F(v) = 2F1(-n, n + a + b + 1; a + 1; v / rho^2), whose coefficients
// (-n)_j (n + a + b + 1)_j / ((a + 1)_j j! rho^(2j)) have the ratios
// -(1 - ((j + h) / rho)^2) / ((j + 1) (j + a + 1)), h = (a + b + 1)/2, since
// (n - j)(n + a + b + 1 + j) = rho^2 - (j + h)^2; and the nodes it gives: those k whose
// (k + a/2 - 1/4) pi, about rho theta_k, is at most end_reach + 1, so that the expansion
// starts at rho theta >= end_reach = Z(a).
// The coefficients, up to where they fall below 2^-110 of the largest term at v_max; returns
// their count. With fused products where the processor has them (near_coefficients_fused): the
// coefficients, about 1/(j! (a + 1)_j) at most a hundred terms in, and their products' errors
// lie far inside the normal range, so these are the same bits.
template <bool F>
static int near_coefficients(double a, double b, DD rho_split, double v_max, DD* coef) {
    using DD = detail::BasicDD<F>;
    const DD rho = detail::dd_as<F>(rho_split);
    const DD h = (two_sum<F>(a, b) + 1.0) * 0.5;
    DD c = dd<F>(1.0);
    coef[0] = detail::dd_as<false>(c);
    double power = 1.0;
    double largest = 1.0;
    int terms = 1;
    const DD inv_rho = dd<F>(1.0) / rho;
    for (int j = 0; j + 1 < kNearTerms; ++j) {
        const double dj = static_cast<double>(j);
        const DD q = (h + dj) * inv_rho;
        const DD ratio = ((q - 1.0) * (q + 1.0)) / (two_sum<F>(a, dj + 1.0) * (dj + 1.0));
        c = c * ratio;
        coef[j + 1] = detail::dd_as<false>(c);
        terms = j + 2;
        power = power * v_max;
        const double size = std::fabs(c.hi) * power;
        largest = std::fmax(largest, size);
        if (size < 0x1p-110 * largest) break;
    }
    return terms;
}

#if LENQUA_WIDE_VECTORS
LENQUA_TARGET_FMA __attribute__((flatten)) static int near_coefficients_fused(double a, double b, DD rho,
                                                                      double v_max, DD* coef) {
    return near_coefficients<true>(a, b, rho, v_max, coef);
}
#endif

static void set_near(End& e, DD rho, std::uint64_t want, Scaled weight_const, double end_reach,
                     double edge) {
    const double a = e.a;
    // Terms up to where they fall below 2^-110 of the largest at the largest v in use.
    const double reach = end_reach + 4.0;
    const double v_max = 0.25 * (reach * reach);
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) {
        e.near.terms = near_coefficients_fused(a, e.b, rho, v_max, e.near.coef);
    } else {
        e.near.terms = near_coefficients<false>(a, e.b, rho, v_max, e.near.coef);
    }
#else
    e.near.terms = near_coefficients<false>(a, e.b, rho, v_max, e.near.coef);
#endif
    std::uint64_t count = 0;
    while (count < want &&
           (static_cast<double>(count + 1) + (0.5 * a - 0.25)) * detail::kPi <= edge) {
        ++count;
    }
    e.near.count = count;
    e.near.scale = weight_const.mant;
    e.near.exponent = weight_const.exponent;
}

// The march of an end with exponent a starts at rho theta = a, below its first zero (rho theta_1
// is within about (j / rho)^2 of the Bessel zero j_(a,1) > a + 1.85 a^(1/3) there), from the
// near series' value and slope: before the first zero its terms stay below I_a(a) / J_a(a) of
// the sum (about 10^7 at a = 30), and the steps from the end up to there are saved. Should the
// series be negative there (a zero below), the march starts at the end instead.
static MarchStart series_start(double a, double b, DD rho, DD rho2) {
    const double v = 0.25 * (a * a);
    DD coef[kNearTerms];
#if LENQUA_WIDE_VECTORS
    const int terms = detail::fused_products() ? near_coefficients_fused(a, b, rho, v, coef)
                                               : near_coefficients<false>(a, b, rho, v, coef);
#else
    const int terms = near_coefficients<false>(a, b, rho, v, coef);
#endif
    DD f = coef[terms - 1];
    DD df = dd(0.0);
    for (int j = terms - 2; j >= 0; --j) {
        df = df * v + f;
        f = f * v + coef[j];
    }
    if (!(f.hi > 0.0)) return {};
    // v = rho^2 s / 2.
    return {(dd(v) * 2.0) / rho2, f, df * rho2 * 0.5};
}

JacobiData::JacobiData(std::uint64_t n_, double alpha_, double beta_)
    : n(n_), alpha(alpha_), beta(beta_) {
    detail::check_parameter(alpha, "alpha", -1.0, "-1");
    detail::check_parameter(beta, "beta", -1.0, "-1");
    if (alpha > kMaxParameter || beta > kMaxParameter) {
        throw std::domain_error("alpha and beta above 1e15 are not supported (got alpha=" +
                                detail::repr(alpha) + ", beta=" + detail::repr(beta) + ")");
    }
    const DD ab = two_sum(alpha, beta);
    Scaled scaled_mass;
    // Expressions symmetric in alpha and beta take them in one order, so that the rules for
    // (alpha, beta) and (beta, alpha) share their constants bit for bit.
    const double low = std::fmin(alpha, beta);
    const double high = std::fmax(alpha, beta);
    // Total mass 2^(a+b+1) Gamma(a+1) Gamma(b+1) / Gamma(a+b+2).
    const DD mass_args[] = {two_sum(low, 1.0), two_sum(high, 1.0), ab + 2.0};
    DD mass_lgammas[3];
    lgamma_each(mass_args, 3, mass_lgammas);
    const DD lgamma_low = mass_lgammas[0];
    const DD lgamma_high = mass_lgammas[1];
    {
        const DD l = kLn2DD * (ab + 1.0).hi + kLn2DD * (ab + 1.0).lo +
                     lgamma_low + lgamma_high - mass_lgammas[2];
        log_mass = l;
        const Scaled m = exp_scaled(l);
        scaled_mass = m;
        if (m.exponent > 1100) {
            throw std::overflow_error(
                "the total mass 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / "
                "Gamma(alpha+beta+2) exceeds the largest double (about exp(" + detail::repr(l.hi) +
                ")) for alpha=" + detail::repr(alpha) + ", beta=" + detail::repr(beta));
        }
        mass = m.exponent < -1200 ? 0.0 : std::ldexp(m.mant.hi, static_cast<int>(m.exponent));
        if (!std::isfinite(mass)) {
            throw std::overflow_error(
                "the total mass 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / "
                "Gamma(alpha+beta+2) exceeds the largest double (about exp(" + detail::repr(l.hi) +
                ")) for alpha=" + detail::repr(alpha) + ", beta=" + detail::repr(beta));
        }
    }
    if (n > kMaxLargeParameterOrder && std::fmax(alpha, beta) > kLargeParameter) {
        throw std::domain_error("alpha and beta above 30 are supported up to n=400 (got n=" +
                                std::to_string(n) + ", alpha=" + detail::repr(alpha) +
                                ", beta=" + detail::repr(beta) + ")");
    }
    if (n == 0) return;

    // Which end computes which node: about half each, shifted by (beta - alpha)/4 (the number
    // of zeros with theta < pi/2 is about n/2 + (beta - alpha)/4), at most by n/4, so that each
    // end's zeros stay on its side of the middle of the zeros.
    if (alpha == beta) {
        split_plus = n / 2;
        split_minus = n / 2;
        middle = (n % 2) == 1;
    } else {
        const double shift = std::fmin(std::fabs(beta - alpha) * 0.25,
                                       0.25 * static_cast<double>(n));
        // n/2 + shift rounded to the nearest integer, without forming n/2 + shift in double.
        const std::uint64_t more =
            n / 2 +
            static_cast<std::uint64_t>(std::floor(shift + 0.5 * static_cast<double>(n % 2) + 0.5));
        split_plus = alpha < beta ? more : n - more;
        split_minus = n - split_plus;
    }

    rho = dd_from_u64(n) + (ab + 1.0) * 0.5;
    rho_d = rho.hi;
    rho2 = rho * rho;
    pi_over_rho = kPiDD / rho;
    inv_rho = 1.0 / rho_d;
    plus.a = alpha;
    plus.b = beta;
    minus.a = beta;
    minus.b = alpha;
    for (End* e : {&plus, &minus}) {
        e->offset = two_sum(0.5 * e->a, -0.25);
        e->apow = e->a + 0.5;
        e->bpow = e->b + 0.5;
    }

    // The balances of log-gammas below share terms of this n.
    LogGammaMemo memo;
    const double reach_plus = table_reach(alpha);
    const double reach_minus = table_reach(beta);
    expansion = n > kMaxTabulatedOrder && rho_d >= 2.0 * std::fmax(reach_plus, reach_minus);
    if (expansion && n < (std::uint64_t{1} << 40)) {
        // Every log Gamma(n + p) the balances below take (the expansion's, the near series' and
        // the march's), at once.
        const DD offsets[] = {ab * 0.5 + 1.0, (ab + 3.0) * 0.5, ab + 1.0,
                              dd(1.0),        two_sum(low, 1.0), two_sum(high, 1.0)};
        constexpr int kOffsets = sizeof(offsets) / sizeof(offsets[0]);
        const DD z = dd_from_u64(n);
        DD args[kOffsets], values[kOffsets];
        for (int i = 0; i < kOffsets; ++i) args[i] = z + offsets[i];
        lgamma_each(args, kOffsets, values);
        for (int i = 0; i < kOffsets; ++i) memo.add(offsets[i], values[i]);
    }

    // Whether an end's expansion keeps all kMaxTerms of its terms (march_reach).
    bool plus_deep = false;
    bool minus_deep = false;
    if (expansion) {
        // pi R, R = Gamma(rho+1/2)^2 Gamma(rho+1)^2 / (Gamma(n+a+b+1) n! Gamma(n+a+1) Gamma(n+b+1)).
        const GammaTerm terms[] = {
            {2.0, ab * 0.5 + 1.0},          {2.0, (ab + 3.0) * 0.5},
            {-1.0, ab + 1.0},               {-1.0, dd(1.0)},
            {-1.0, two_sum(low, 1.0)},      {-1.0, two_sum(high, 1.0)},
        };
        // log_gamma_balance takes unit signs: expand the squares.
        const GammaTerm unit[] = {
            terms[0], terms[0], terms[1], terms[1], terms[2], terms[3], terms[4], terms[5],
        };
        GammaTerm signed_terms[8];
        for (int i = 0; i < 8; ++i) signed_terms[i] = {i < 4 ? 1.0 : -1.0, unit[i].offset};
        const DD log_r = log_gamma_balance(n, signed_terms, memo);
        weight_scale = (kPiDD * exp_dd(log_r)).hi;

        // Coefficients C_(m,l) / (2^m (2 rho + 1)_m) = A_l(a) A_(m-l)(b) D_m, each scaled by
        // powers of 4 rho so that none overflows.
        const double four_rho = 4.0 * rho_d;
        double aa[kMaxTerms], ab_[kMaxTerms], dm[kMaxTerms];
        aa[0] = 1.0;
        ab_[0] = 1.0;
        dm[0] = 1.0;
        for (int l = 0; l + 1 < kMaxTerms; ++l) {
            const double dl = static_cast<double>(l);
            aa[l + 1] = aa[l] * (((0.5 + alpha + dl) * (0.5 - alpha + dl)) / ((dl + 1.0) * four_rho));
            ab_[l + 1] = ab_[l] * (((0.5 + beta + dl) * (0.5 - beta + dl)) / ((dl + 1.0) * four_rho));
            dm[l + 1] = dm[l] * ((2.0 * rho_d) / (2.0 * rho_d + 1.0 + dl));
        }
        plus_deep = deep_terms(aa);
        minus_deep = deep_terms(ab_);
        for (int m = 0; m < kMaxTerms; ++m) {
            for (int l = 0; l <= m; ++l) {
                plus.coef[m * (m + 1) / 2 + l] = (aa[l] * ab_[m - l]) * dm[m];
                minus.coef[m * (m + 1) / 2 + l] = (ab_[l] * aa[m - l]) * dm[m];
            }
        }
    }

    // The zeros near each end: node by node from the recurrence where its O(n) work per zero is
    // small, else tabulated by the march. Both ends see the same problem when alpha = beta: the
    // - end copies the + end's.
    std::shared_ptr<const Recurrence> recurrence;
    bool near_balances = false;
    DD near_l0, near_l1;
    for (End* e : {&plus, &minus}) {
        const bool plus_end = e == &plus;
        const std::uint64_t own = plus_end ? split_plus : split_minus;
        // The middle node, when there is one, comes from the + end.
        const std::uint64_t want = own + (plus_end && middle ? 1 : 0);
        if (want == 0) continue;
        if (!plus_end && alpha == beta) {
            const std::uint64_t copied = std::min<std::uint64_t>(want, plus.table.size());
            minus.table.assign(plus.table.begin(), plus.table.begin() + static_cast<long>(copied));
            minus.near = plus.near;
            minus.recurrence = plus.recurrence;
            minus.recurrence_count = std::min(want, plus.recurrence_count);
            minus.phase = plus.phase;
            continue;
        }
        const double a = e->a;
        const double b = e->b;
        // Weights w = G' / ((1 - x^2) (dF/dx)^2) for F = P_n / P_n(1), with
        // G' = 2^(a+b+1) Gamma(n+b+1) n! Gamma(a+1)^2 / (Gamma(n+a+b+1) Gamma(n+a+1)).
        const auto weight_constant = [&] {
            const GammaTerm terms[] = {
                {1.0, two_sum(b, 1.0)}, {1.0, dd(1.0)},
                {-1.0, two_sum(a, b) + 1.0}, {-1.0, two_sum(a, 1.0)},
            };
            const DD lg = log_gamma_balance(n, terms, memo) + lgamma(two_sum(a, 1.0)) * 2.0 +
                          kLn2DD * (two_sum(a, b) + 1.0).hi + kLn2DD * (two_sum(a, b) + 1.0).lo;
            return exp_scaled(lg);
        };
        const double end_reach = plus_end ? reach_plus : reach_minus;
        // Ends with a <= 6 to rho theta = Z(a); above n = kMaxRecurrenceOrder those up to
        // kMaxNearExponent to near_reach(a), and those up to kMaxNearDeepExponent whose
        // expansion keeps all its terms to where the march would stop.
        const bool near_table = expansion && end_reach <= kNearReach;
        const bool deep = plus_end ? plus_deep : minus_deep;
        const bool near_deep = a <= kMaxNearDeepExponent && deep;
        const bool near_march = expansion && n > kMaxRecurrenceOrder && !near_table &&
                                (a <= kMaxNearExponent || near_deep);
        if (near_table || near_march) {
            // log G' = L0 + L1 + 2 log Gamma(a+1) + (a+b+1) log 2 from the + end, with
            // L0 = log Gamma(n+1) - log Gamma(n+a+b+1) and L1 = log Gamma(n+b+1) - log Gamma(n+a+1)
            // shared by both ends (L1 changes sign at the - end).
            if (!near_balances) {
                const GammaTerm zero_terms[] = {{1.0, dd(1.0)}, {-1.0, ab + 1.0}};
                const GammaTerm one_terms[] = {{1.0, two_sum(beta, 1.0)}, {-1.0, two_sum(alpha, 1.0)}};
                near_l0 = log_gamma_balance(n, zero_terms, memo);
                near_l1 = log_gamma_balance(n, one_terms, memo);
                near_balances = true;
            }
            const DD l1 = plus_end ? near_l1 : -near_l1;
            const DD lgamma_a = a == low ? lgamma_low : lgamma_high;
            const DD lg = near_l0 + l1 + lgamma_a * 2.0 + kLn2DD * (ab + 1.0).hi +
                          kLn2DD * (ab + 1.0).lo;
            const double series_reach = near_table              ? end_reach
                                        : a <= kMaxNearExponent ? near_reach(a)
                                                                : march_reach(a, true);
            const double edge = near_table ? end_reach + 1.0 : near_edge(a, series_reach);
            set_near(*e, rho, want, exp_scaled(lg), series_reach, edge);
            if (plus_end && middle) middle_weight = expansion_node(plus, *this, split_plus + 1).weight;
            continue;
        }
        const double reach = expansion ? (plus_end ? reach_plus : reach_minus) : HUGE_VAL;
        const double marched_reach =
            expansion ? march_reach(a, deep) : HUGE_VAL;
        if (!expansion && want > kMaxTable) {
            throw std::domain_error(
                "alpha=" + detail::repr(alpha) + ", beta=" + detail::repr(beta) + " are too large for n=" +
                std::to_string(n) + ": this order needs more than 2^23 tabulated zeros per end");
        }
        if (n <= kMaxRecurrenceOrder) {
            // Node by node from the recurrence. The - end's recurrence is the + end's mirrored,
            // bit for bit the one of (beta, alpha).
            // With the expansion, the zeros with rho theta < reach: the Sturm count at the edge,
            // unless the edge lies well between two zeros by the phase.
            const double edge = reach / rho_d;
            const bool counted = expansion && edge < detail::kPi;
            const Phase phase(rho_d, a, b);
            const long between = counted ? zeros_before(phase, edge) : -1;
            const double count_at = counted && between < 0 ? std::cos(edge) : NAN;
            const bool fresh = plus_end || !recurrence;
            if (fresh) {
                recurrence = std::make_shared<const Recurrence>(
                    static_cast<int>(n), a, b, scaled_mass.mant, scaled_mass.exponent,
                    detail::vector_isa(), count_at);
            } else {
                recurrence = std::make_shared<const Recurrence>(recurrence->mirrored());
            }
            e->recurrence = recurrence;
            e->phase = phase;
            std::uint64_t count = own;
            if (counted) {
                const long above = between >= 0 ? between
                                   : fresh   ? recurrence->count_above
                                             : recurrence->sturm(count_at).above;
                count = std::min(count, static_cast<std::uint64_t>(above));
            }
            e->recurrence_count = count;
            if (plus_end && middle) {
                middle_weight = expansion ? expansion_node(plus, *this, split_plus + 1).weight
                                          : recurrence_node(*recurrence, e->phase, split_plus + 1).weight;
            }
            continue;
        }
        const MarchStart start = expansion ? series_start(a, b, rho, rho2) : MarchStart{};
        std::vector<NodeFromEnd> zeros =
            march(n, a, b, want, marched_reach, rho, weight_constant(), start);
        if (!expansion && zeros.size() != want) {
            throw std::runtime_error("Jacobi rule: the set-up found " +
                                     std::to_string(zeros.size()) + " zeros, expected " +
                                     std::to_string(want));
        }
        // The expansion's zero after the table must lie past the table's last by about the
        // spacing pi / rho: were a zero missed, it would fall on that last zero instead.
        if (expansion && !zeros.empty() && zeros.size() < want) {
            const double next = expansion_node(*e, *this, zeros.size() + 1).theta;
            if (!(next - zeros.back().theta > 0.5 * (detail::kPi / rho_d))) {
                throw std::runtime_error(
                    "Jacobi rule: the zeros tabulated next to x = " +
                    std::string(plus_end ? "+1" : "-1") + " do not meet the expansion's (n=" +
                    std::to_string(n) + ", alpha=" + detail::repr(alpha) + ", beta=" +
                    detail::repr(beta) + ")");
            }
        }
        if (plus_end && middle) {
            if (expansion) {
                middle_weight = expansion_node(plus, *this, split_plus + 1).weight;
            } else {
                middle_weight = zeros.back().weight;
            }
        }
        e->table = std::move(zeros);
    }
    if (middle && !expansion && !plus.recurrence) plus.table.pop_back();
    // Every node from the recurrence costs O(n): a team pays off from about kTeamWork / n nodes.
    if (!expansion && (plus.recurrence || minus.recurrence)) {
        team_from = std::max<std::uint64_t>(kMinTeam, std::min<std::uint64_t>(kTeamFrom, kTeamWork / n));
    }
}

}  // namespace jacobi

namespace {
std::shared_ptr<const jacobi::JacobiData> make_data(std::uint64_t n, double alpha, double beta) {
    return std::make_shared<const jacobi::JacobiData>(n, alpha, beta);
}
}  // namespace

Jacobi::Jacobi(std::uint64_t n, double alpha, double beta) : data_(make_data(n, alpha, beta)) {}

std::uint64_t Jacobi::size() const noexcept { return data_->n; }
double Jacobi::alpha() const noexcept { return data_->alpha; }
double Jacobi::beta() const noexcept { return data_->beta; }
double Jacobi::mass() const noexcept { return data_->mass; }

QuadPair Jacobi::pair(std::uint64_t k) const {
    return detail::checked_pair(jacobi::Kernel{data_}, k);
}

Node Jacobi::node(std::uint64_t i) const { return detail::checked_node(jacobi::Kernel{data_}, i); }

Rule Jacobi::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(jacobi::Kernel{data_}, start, stop);
}

void Jacobi::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const {
    detail::fill_slots_into(jacobi::Kernel{data_}, start, stop, x, w);
}

Rule Jacobi::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(jacobi::Kernel{data_}, start, stop);
}

void Jacobi::angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const {
    detail::fill_angles_into(jacobi::Kernel{data_}, start, stop, theta, w);
}

namespace {
double gegenbauer_exponent(double alpha) {
    detail::check_parameter(alpha, "alpha", -0.5, "-0.5");
    // Just above -1/2, alpha - 1/2 rounds to -1, where the Jacobi rule does not exist.
    if (!(alpha - 0.5 > -1.0)) {
        throw std::invalid_argument(
            "alpha must be at least -1/2 + 2^-53 (-0.4999999999999999), so that alpha - 1/2 is a "
            "double above -1 (got alpha=" + detail::repr(alpha) + ")");
    }
    return alpha - 0.5;
}
}  // namespace

Gegenbauer::Gegenbauer(std::uint64_t n, double alpha)
    : alpha_(alpha), rule_(n, gegenbauer_exponent(alpha), gegenbauer_exponent(alpha)) {}

}  // namespace lenqua
