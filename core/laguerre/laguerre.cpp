// Gauss-Laguerre rules: the per-rule set-up (the expansion's coefficients at this alpha, the
// tables of the zeros near each end) and the public class over the generic fill.
//
// Every expression is written one rounded operation at a time, in a fixed order, and extended
// precision is double-double from plain double operations, so that results are the same bits on
// every machine; the targets are built with -ffp-contract=off.
#include "lenqua/laguerre.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/checks.hpp"
#include "common/fill.hpp"
#include "common/dd_math.hpp"
#include "common/taylor.hpp"
#include "laguerre/kernel.hpp"
#include "laguerre/one_point.hpp"
#include "laguerre/recurrence.hpp"
#include "laguerre/tables.inc"

namespace lenqua {
namespace laguerre {
namespace {

using detail::BasicDD;
using detail::kLn2DD;

// The expansion is used where the phase counted from x = 0 is at least
// max(floor, min(alpha^2, kReachPerAlpha alpha)) and where the phase counted from the turning
// point is at least a reach of its own: its terms there grow with alpha^2 / phase^2 (from x = 0)
// and 1 / phase^2, and from these reaches on its truncation error is a small fraction of an ulp
// at every alpha up to the largest taken and every order it serves (docs/family_accuracy.md).
// Where the march makes the tables: a floor of kLeftReach and kRightReach ...
constexpr double kLeftReach = 36.0;
constexpr double kRightReach = 26.0;
// ... and where the recurrence gives the zeros next to the ends (n <= kMaxEndRecurrenceOrder),
// and in the model of the routes' costs below, kRecurrenceReach at both ends: the recurrence's
// weights there are more accurate than the expansion's, and its zeros cost nothing in the
// set-up.
constexpr double kRecurrenceReach = 40.0;
constexpr double kReachPerAlpha = 8.0;
// Above this alpha every zero of orders up to kMaxRecurrenceOrderLargeAlpha comes from the
// recurrence (the ends' tables would hold most of them).
constexpr double kRecurrenceAlpha = 50.0;
// The routes' costs on one core, in microseconds, when the set-up took every zero of the
// recurrence: the recurrence per n^2, the march per zero and the expansion per node
// (benchmarks/laguerre_small.cpp). They still draw the recurrence's bound for alpha <= 50.
constexpr double kRecurrenceCost = 3.9e-3;
constexpr double kMarchCost = 5.5;
constexpr double kExpansionCost = 0.3;
// The march takes at most this many Taylor steps.
constexpr std::uint64_t kMaxSteps = std::uint64_t{1} << 25;

// nu = 4n + 2 alpha + 2 in double-double, as the rule holds it.
DD nu_of(std::uint64_t n, double alpha) { return dd_from_u64(n) * 4.0 + two_sum(2.0 * alpha, 2.0); }

// max and min of two numbers that are not NaN, inline (std::fmax and std::fmin are calls into
// the C library, once per Taylor term).
inline double larger(double a, double b) { return a < b ? b : a; }
inline double smaller(double a, double b) { return b < a ? b : a; }

// y0 and y1 divided by the power of two 2^e that brings the larger below 1, e added to exponent:
// exact products (the values stay far from the subnormals).
template <bool F>
void normalise(BasicDD<F>& y0, BasicDD<F>& y1, long& exponent) {
    const double big = larger(std::fabs(y0.hi), std::fabs(y1.hi));
    if (big == 0.0) return;
    int e = 0;
    std::frexp(big, &e);
    const double scale = std::ldexp(1.0, -e);
    y0 = {y0.hi * scale, y0.lo * scale};
    y1 = {y1.hi * scale, y1.lo * scale};
    exponent += e;
}

constexpr int kMaxOrder = detail::kMaxTaylorOrder;

// Taylor coefficients d_j = y^(j)(x0) h^j / j! of the solution of
//   x^2 y'' + ((1 - alpha^2)/4 + nu x/4 - x^2/4) y = 0
// about x0 > 0 with step h, from y(x0) and y'(x0). Once the last four coefficients lie below
// kDoubleTail of the largest, the rest are made and summed in double. Returns the index of the
// first coefficient made in double (d.size() if none).
template <bool F>
std::size_t taylor(std::vector<BasicDD<F>>& d, BasicDD<F> x0, double h, BasicDD<F> y0,
                   BasicDD<F> y1, BasicDD<F> one_minus_a2, BasicDD<F> nu) {
    using DD = BasicDD<F>;
    static const detail::TaylorDivisors<F> divisors;
    d.clear();
    d.push_back(y0);
    d.push_back(y1 * h);
    const DD c0 = one_minus_a2 * 0.25 + (x0 * (nu - x0)) * 0.25;
    const DD c1 = nu * 0.25 - x0 * 0.5;
    const DD h2 = two_prod<F>(h, h);
    const DD inv = dd<F>(1.0) / (x0 * x0);
    // The recurrence's coefficients, divided by x0^2 once.
    const DD a1 = ((x0 * h) * 2.0) * inv;
    const DD b0 = (c0 * h2) * inv;
    const DD b2 = h2 * inv;
    const DD c1h3 = ((c1 * h2) * h) * inv;
    const DD c2h4 = ((h2 * h2) * -0.25) * inv;
    constexpr double kTol = 1e-26;
    double largest = larger(std::fabs(y0.hi), std::fabs(d[1].hi));
    bool tail = false;
    std::size_t first_tail = 0;
    for (int j = 0; j < kMaxOrder; ++j) {
        const double dj = static_cast<double>(j);
        DD next;
        if (tail) {
            const double sum = (((a1.hi * ((dj + 1.0) * dj)) * d[j + 1].hi +
                                 (b0.hi + b2.hi * (dj * (dj - 1.0))) * d[j].hi) +
                                c1h3.hi * d[j - 1].hi) +
                               c2h4.hi * d[j - 2].hi;
            next = dd<F>(-(sum * divisors.inverse[j].hi));
            if (first_tail == 0) first_tail = d.size();
        } else {
            DD sum = (a1 * ((dj + 1.0) * dj)) * d[j + 1] + (b0 + b2 * (dj * (dj - 1.0))) * d[j];
            if (j >= 1) sum = sum + c1h3 * d[j - 1];
            if (j >= 2) sum = sum + c2h4 * d[j - 2];
            next = -(sum * divisors.inverse[j]);
        }
        d.push_back(next);
        largest = larger(largest, std::fabs(next.hi));
        if (j >= 6 && std::fabs(next.hi) <= kTol * largest &&
            std::fabs(d[j + 1].hi) <= kTol * largest && std::fabs(d[j].hi) <= kTol * largest) {
            break;
        }
        const double small = detail::kDoubleTail * largest;
        tail = j >= 2 && std::fabs(next.hi) <= small && std::fabs(d[j + 1].hi) <= small &&
               std::fabs(d[j].hi) <= small && std::fabs(d[j - 1].hi) <= small;
    }
    return first_tail == 0 ? d.size() : first_tail;
}

// sum_j d_j t^j, the terms from `tail` on (each below kDoubleTail of the largest) in double.
template <bool F>
BasicDD<F> series_value(const std::vector<BasicDD<F>>& d, std::size_t tail, BasicDD<F> t) {
    double top = 0.0;
    for (std::size_t i = d.size(); i-- > tail;) top = top * t.hi + d[i].hi;
    BasicDD<F> p = dd<F>(top);
    for (std::size_t i = tail; i-- > 0;) p = p * t + d[i];
    return p;
}

// d/dt of the same.
template <bool F>
BasicDD<F> series_slope(const std::vector<BasicDD<F>>& d, std::size_t tail, BasicDD<F> t) {
    double top = 0.0;
    for (std::size_t i = d.size(); i-- > tail;) top = top * t.hi + d[i].hi * static_cast<double>(i);
    BasicDD<F> p = dd<F>(top);
    for (std::size_t i = tail; i-- > 1;) p = p * t + d[i] * static_cast<double>(i);
    return p;
}

// The same two at t = 1, the end of the step: the sums of the terms (a product by 1 returns its
// double-double unchanged, so these are the bits of the Horner chains at t = 1).
template <bool F>
BasicDD<F> series_end_value(const std::vector<BasicDD<F>>& d, std::size_t tail) {
    double top = 0.0;
    for (std::size_t i = d.size(); i-- > tail;) top = top + d[i].hi;
    BasicDD<F> p = dd<F>(top);
    for (std::size_t i = tail; i-- > 0;) p = p + d[i];
    return p;
}

template <bool F>
BasicDD<F> series_end_slope(const std::vector<BasicDD<F>>& d, std::size_t tail) {
    double top = 0.0;
    for (std::size_t i = d.size(); i-- > tail;) top = top + d[i].hi * static_cast<double>(i);
    BasicDD<F> p = dd<F>(top);
    for (std::size_t i = tail; i-- > 1;) p = p + d[i] * static_cast<double>(i);
    return p;
}

// The zero in (0, 1] of the series where it changes sign from p0 (at 0) to p1 (at 1): Newton's
// method in double inside a shrinking bracket, to about 1e-13 of the step, then Newton steps on
// the double-double value with the slope in double (its error only slows the convergence: each
// step multiplies the error by about 1e-13 or less) until the step is below 1e-31 of t.
template <bool F>
BasicDD<F> series_zero(const std::vector<BasicDD<F>>& d, std::size_t tail, BasicDD<F> p0,
                       BasicDD<F> p1) {
    const double guess = detail::bracketed_root(d, p0, p1);
    BasicDD<F> t = dd<F>(guess);
    for (int it = 0; it < 4; ++it) {
        const BasicDD<F> p = series_value(d, tail, t);
        if (p.hi == 0.0) break;
        double slope = 0.0;
        for (std::size_t i = d.size(); i-- > 1;) {
            slope = slope * t.hi + d[i].hi * static_cast<double>(i);
        }
        const double step = p.hi / slope;
        if (!(std::fabs(step) < 1e-10 * t.hi)) break;
        t = t - step;
        if (std::fabs(step) <= 1e-31 * t.hi) break;
    }
    return t;
}

template <bool F>
Entry make_entry(BasicDD<F> x, BasicDD<F> log_scaled) {
    Entry e;
    e.x = x.hi;
    const BasicDD<F> log_w = log_scaled - x;
    e.log_weight = log_w.hi;
    e.scaled = std::exp(log_scaled.hi) * (1.0 + log_scaled.lo);
    e.weight = std::exp(log_w.hi) * (1.0 + log_w.lo);
    if (!(e.weight > 0x1p-1022)) e.weight = std::exp(log_w.hi);
    return e;
}

// e^(hi + lo) from e = exp(hi) with one rounding, e + e lo rather than e (1 + lo); inf stays inf
// (inf lo would be NaN for lo < 0).
double exp_with_tail(DD v) {
    const double e = std::exp(v.hi);
    return std::isinf(e) ? e : e + e * v.lo;
}

#if LENQUA_WIDE_VECTORS
LENQUA_TARGET_FMA __attribute__((flatten)) double gamma_fused(DD x) {
    return gamma_value(detail::dd_as<true>(x));
}
#endif

// Gamma(x) for x = alpha + 1 (a double-double) on the path chosen when the library was loaded;
// inf from x = 172 on, where it exceeds the doubles.
double gamma_of(DD x) {
    if (!(x.hi < 172.0)) return HUGE_VAL;
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return gamma_fused(x);
#endif
    return gamma_value(x);
}

// Gamma(alpha + 1), or std::overflow_error where it exceeds the doubles.
double checked_mass(double gamma, double alpha) {
    if (!std::isfinite(gamma)) {
        throw std::overflow_error(
            "the total weight Gamma(alpha + 1) exceeds the largest double (got alpha=" +
            detail::repr(alpha) + ")");
    }
    return gamma;
}

// The one-point rule's entry at x = alpha + 1 (a double-double): w = Gamma(x), the total weight,
// at least 0.88, far from the subnormals.
Entry one_point_entry(DD x, double gamma) {
    const DD log_gamma = log_gamma_one_point(x);
    Entry e;
    e.x = x.hi;
    e.log_weight = log_gamma.hi;
    e.weight = gamma;
    e.scaled = exp_with_tail(log_gamma + x);
    return e;
}

// The zeros of y from x0 (y(x0) = y0, y'(x0) = y1, given times 2^exponent) upwards, by Taylor
// steps of the differential equation in double-double: each step at most a third of the way to
// the singular point x = 0 and at most 2 radians of the solution's phase (the Airy scale
// (4 nu)^(1/3) near the turning point), so that it holds at most one zero. Calls found(x, y'(x),
// exponent) at each zero until it returns false.
template <bool F, class Found>
void march(const LaguerreData& data, BasicDD<F> x0, BasicDD<F> y0, BasicDD<F> y1, long exponent,
           Found found) {
    using DD = BasicDD<F>;
    const DD a2 = two_prod<F>(data.alpha, data.alpha);
    const DD one_minus_a2 = dd<F>(1.0) - a2;
    const DD nu = detail::dd_as<F>(data.nu);
    const double airy = 1.0 / std::cbrt(4.0 * data.nu_d);
    std::vector<DD> d;
    d.reserve(128);
    for (std::uint64_t steps = 0;; ++steps) {
        if (steps > kMaxSteps) {
            throw std::domain_error("alpha=" + detail::repr(data.alpha) + " is too large for n=" +
                                    std::to_string(data.n) +
                                    ": the zeros near the ends would take more than 2^25 steps");
        }
        const double x = x0.hi;
        // Every zero of L_n^alpha lies below nu: a march that gets past it has lost a zero.
        if (!(x < data.nu_d)) throw std::runtime_error("Laguerre rule: the march lost a zero");
        const double q = (data.nu_d / (4.0 * x) + one_minus_a2.hi / (4.0 * (x * x))) - 0.25;
        // Next to a turning point (q = 0) the phase over a step h is about (2/3) sqrt|q'| h^(3/2):
        // |q'|^(1/3) bounds the step there as sqrt|q| does elsewhere. Without it a step from
        // close to the turning point next to x = 0 (large alpha) spanned several zeros.
        const double slope_q = -data.nu_d / (4.0 * (x * x)) - one_minus_a2.hi / (2.0 * (x * (x * x)));
        const double omega =
            larger(larger(std::sqrt(std::fabs(q)), airy), std::cbrt(std::fabs(slope_q)));
        const double step = smaller(x / 3.0, 2.0 / omega);
        const std::size_t tail = taylor(d, x0, step, y0, y1, one_minus_a2, nu);
        const DD p1 = series_end_value(d, tail);
        const DD q1 = series_end_slope(d, tail) / step;
        const bool start_zero = y0.hi == 0.0;
        const bool crosses = p1.hi == 0.0 || (start_zero ? (p1.hi < 0.0) != (y1.hi < 0.0)
                                                         : (p1.hi < 0.0) != (y0.hi < 0.0));
        if (crosses) {
            const DD p0 = start_zero ? dd<F>(y1.hi > 0.0 ? 0x1p-1000 : -0x1p-1000) : y0;
            const DD t = series_zero(d, tail, p0, p1);
            const DD z = x0 + t * step;
            const DD slope = series_slope(d, tail, t) / step;
            if (!found(z, slope, exponent)) return;
        }
        x0 = x0 + dd<F>(step);
        y0 = p1;
        y1 = q1;
        normalise(y0, y1, exponent);
    }
}

// log|v| + exponent log 2 in double-double.
template <bool F>
BasicDD<F> log_abs(BasicDD<F> v, long exponent) {
    if (v.hi < 0.0) v = -v;
    return detail::log(v) + detail::dd_as<F>(kLn2DD) * static_cast<double>(exponent);
}

// log(Gamma(n + alpha + 1) / n!).
template <bool F>
BasicDD<F> log_gamma_ratio(std::uint64_t n, double alpha) {
    using DD = BasicDD<F>;
    if (n <= (std::uint64_t{1} << 36)) {
        const DD nd = dd_from_u64<F>(n);
        return detail::lgamma(nd + two_sum<F>(alpha, 1.0)) - detail::lgamma(nd + 1.0);
    }
    // alpha log N - (2/3) alpha (alpha^2 - 1) / nu^2, N = n + (alpha + 1)/2: the next term is
    // of order nu^-4 < 2^-150.
    const DD big_n = dd_from_u64<F>(n) + two_sum<F>(0.5 * alpha, 0.5);
    const DD nu = big_n * 4.0;
    const double corr = (2.0 / 3.0) * alpha * (alpha * alpha - 1.0) / (nu.hi * nu.hi);
    return detail::log(big_n) * alpha - corr;
}

// The first `count` zeros from x = 0: the series of L_n^alpha / L_n^alpha(0) over a first short
// step, then the march of y in the form y = x^((alpha+1)/2) e^(-x/2) L / L(0).
template <bool F>
std::vector<Entry> left_zeros(const LaguerreData& data, std::uint64_t count) {
    using DD = BasicDD<F>;
    std::vector<Entry> out;
    if (count == 0) return out;
    const double alpha = data.alpha;
    const DD nd = dd_from_u64<F>(data.n);
    // L(x) / L(0) = sum_k (-n)_k x^k / ((alpha + 1)_k k!) alternates; for x <= (alpha + 1) / (2n)
    // its term of degree 1 is at most 1/2 and each later one at most a quarter of the one before,
    // so that the sum exceeds 1/2: no zero lies in the first step.
    const double h = (alpha + 1.0) / (2.0 * static_cast<double>(data.n));
    DD term{1.0, 0.0};
    DD value{1.0, 0.0};
    DD slope{0.0, 0.0};
    for (int j = 0; j < 200; ++j) {
        const double dj = static_cast<double>(j);
        term = ((term * (dd<F>(dj) - nd)) * h) / ((dj + 1.0) * (dj + 1.0 + alpha));
        value = value + term;
        slope = slope + term * (dj + 1.0);
        if (std::fabs(term.hi) < 1e-34 * std::fabs(value.hi) || term.hi == 0.0) break;
    }
    slope = slope / h;
    if (value.hi <= 0.0) throw std::runtime_error("Laguerre rule: a zero lies in the first step");
    const DD x1 = dd<F>(h);
    const DD sigma = detail::log(x1) * (0.5 * (alpha + 1.0)) - x1 * 0.5;
    const DD y1 = value * ((dd<F>(0.5 * (alpha + 1.0)) / x1) - 0.5) + slope;
    const DD lg = detail::lgamma(two_sum<F>(alpha, 1.0));
    const DD base = lg * 2.0 - log_gamma_ratio<F>(data.n, alpha) - sigma * 2.0;
    march(data, x1, value, y1, 0, [&](DD z, DD dy, long exponent) {
        const DD ls = base + detail::log(z) * alpha - log_abs(dy, exponent) * 2.0;
        out.push_back(make_entry(z, ls));
        return out.size() < count;
    });
    return out;
}

// The `count` zeros after slot `start` (from the expansion), marching from that zero.
template <bool F>
std::vector<Entry> right_zeros(const LaguerreData& data, std::uint64_t start, std::uint64_t count) {
    using DD = BasicDD<F>;
    std::vector<Entry> out;
    if (count == 0) return out;
    detail::DD xs_split;
    detail::DD ls_split;
    expansion_node(data, start, WeightForm::log, &xs_split, &ls_split);
    const DD xs = detail::dd_as<F>(xs_split);
    const DD ls0 = detail::dd_as<F>(ls_split);
    const DD log_xs = detail::log(xs);
    march(data, xs, dd<F>(0.0), dd<F>(1.0), 0, [&](DD z, DD dy, long exponent) {
        const DD ls = ls0 + (detail::log(z) - log_xs) * data.alpha - log_abs(dy, exponent) * 2.0;
        out.push_back(make_entry(z, ls));
        return out.size() < count;
    });
    return out;
}

#if LENQUA_WIDE_VECTORS
// The marches compiled for FMA, with everything they call inlined into them (flatten), so that
// their products take the fused error: the same bits in fewer operations.
LENQUA_TARGET_FMA __attribute__((flatten)) std::vector<Entry> left_zeros_fused(
    const LaguerreData& data, std::uint64_t count) {
    return left_zeros<true>(data, count);
}
LENQUA_TARGET_FMA __attribute__((flatten)) std::vector<Entry> right_zeros_fused(
    const LaguerreData& data, std::uint64_t start, std::uint64_t count) {
    return right_zeros<true>(data, start, count);
}
#endif

// The first `count` zeros from x = 0, on the path chosen when the library was loaded.
std::vector<Entry> left_table(const LaguerreData& data, std::uint64_t count) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return left_zeros_fused(data, count);
#endif
    return left_zeros<false>(data, count);
}

// The `count` zeros after slot `start`, on the same path.
std::vector<Entry> right_table(const LaguerreData& data, std::uint64_t start, std::uint64_t count) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return right_zeros_fused(data, start, count);
#endif
    return right_zeros<false>(data, start, count);
}

// The zeros within the reach of each end: from x = 0 those whose phase (k + alpha/2 - 1/4) pi
// lies below max(left_floor, min(alpha^2, kReachPerAlpha alpha)), from the turning point those
// whose phase (n - k + 3/4) pi lies below right_reach.
struct EndCounts {
    double left;
    double right;
};

EndCounts end_counts(double alpha, double left_floor, double right_reach) {
    const double reach = std::fmax(left_floor, std::fmin(alpha * alpha, kReachPerAlpha * alpha));
    return {std::floor(reach / kPiDD.hi - 0.5 * alpha + 0.25), std::floor(right_reach / kPiDD.hi + 0.25)};
}

}  // namespace

LaguerreData::LaguerreData(std::uint64_t n_, double alpha_) : n(n_), alpha(alpha_) {
    detail::check_parameter(alpha, "alpha", -1.0, "-1");
    // Gamma(alpha + 1) of alpha + 1 as it is, not rounded to a double first (that would move
    // Gamma by up to some 500 ulp where alpha + 1 crosses a power of two).
    const DD alpha_1 = two_sum(alpha, 1.0);
    const double gamma = gamma_of(alpha_1);
    mass = checked_mass(gamma, alpha);
    nu = nu_of(n, alpha);
    nu_d = nu.hi;
    offset = two_sum(0.5 * alpha, -0.25);
    inv_nu = 1.0 / nu_d;
    const double a2 = alpha * alpha;
    if (n == 0) return;
    if (alpha == 0.0 && n < std::size(small_rules::Xs)) {
        // The ordinary rule's small orders: every value the nearest double (tools/tables).
        for (std::uint64_t s = 0; s < n; ++s) {
            left.push_back({small_rules::Xs[n][s], small_rules::Ws[n][s], small_rules::Ss[n][s],
                            small_rules::Ls[n][s]});
        }
        return;
    }
    if (n == 1) {
        // The one-point rule in closed form: x = alpha + 1 and w = Gamma(alpha + 1).
        left.push_back(one_point_entry(alpha_1, gamma));
        return;
    }
    const bool large_alpha = alpha > kRecurrenceAlpha;
    // The zeros next to the ends that the recurrence gives up to kMaxEndRecurrenceOrder.
    const EndCounts recurrence_ends = end_counts(alpha, kRecurrenceReach, kRecurrenceReach);
    const double kl = recurrence_ends.left;
    const double kr = recurrence_ends.right;
    const double nn = static_cast<double>(n);
    // Above kRecurrenceAlpha the recurrence serves up to kMaxRecurrenceOrderLargeAlpha; below,
    // with many zeros next to x = 0, a little above kMaxRecurrenceOrder: where a model of the
    // routes' costs on one core said it cost less when it took every zero in the set-up.
    const bool recurrence_cheaper =
        n <= kMaxRecurrenceOrderLargeAlpha &&
        (large_alpha ||
         kRecurrenceCost * (nn * nn) < kMarchCost * (kl + kr) + kExpansionCost * nn);
    if (n <= kMaxRecurrenceOrder || recurrence_cheaper) {
        recurrence = make_recurrence(*this);
        recurrence_left = n;
        return;
    }
    // The expansion's coefficients at this alpha: only rules that use the expansion or the march
    // need them (the march starts where the expansion gives a zero).
    for (int m = 0; m < kPhaseTerms; ++m) {
        for (int j = 0; j < kPhaseDegree; ++j) {
            double v = 0.0;
            for (int i = kAlphaDegree - 1; i >= 0; --i) v = v * a2 + kPhase[m][j][i];
            poly[m][j] = v;
            poly_bound[m] = poly_bound[m] + std::fabs(v);
        }
    }
    // The first-order shift is at most about 2 poly_bound[0] / phase^2 of the angle.
    shift_limit = 2e10 * poly_bound[0];
    lead = two_prod(alpha, alpha) * 0.5 - 0.125;
    if (alpha > kExactLeadAlpha) lead_limit = kExactLeadReach * lead.hi;
    if (n <= kMaxEndRecurrenceOrder) {
        // The zeros next to the ends from the recurrence, node by node, instead of the march.
        recurrence = make_recurrence(*this);
        recurrence_left = kl > 0.0 ? static_cast<std::uint64_t>(kl) : 0;
        recurrence_right = static_cast<std::uint64_t>(kr);
        return;
    }
    // The tables of the march hold some 20 zeros, about 2 alpha + 8 for large alpha: far fewer
    // than n (alpha is at most 170.6, where Gamma(alpha + 1) leaves the doubles).
    const EndCounts march_ends = end_counts(alpha, kLeftReach, kRightReach);
    const std::uint64_t count_left =
        march_ends.left > 0.0 ? static_cast<std::uint64_t>(march_ends.left) : 0;
    const std::uint64_t count_right = static_cast<std::uint64_t>(march_ends.right);
    left = left_table(*this, count_left);
    right = right_table(*this, n - count_right - 1, count_right);
}

namespace {

// A thread team pays for its start from about this many steps of the recurrence (slots times n):
// each of its slots costs O(n).
constexpr std::uint64_t kRecurrenceTeamFrom = 1024;

// The kernel of the generic fill: slot s with its weight in one form.
struct Kernel {
    std::shared_ptr<const LaguerreData> data;
    WeightForm form;

    // Slots the fill takes at a time: the recurrence's zeros among them are refined side by side.
    static constexpr std::uint64_t kSlotBlock = 16;

    std::uint64_t size() const { return data->n; }

    // A team from two blocks and kRecurrenceTeamFrom steps when slots come from the recurrence.
    std::uint64_t team_from() const {
        if (!data->recurrence) return kTeamFrom;
        return std::max(kSlotBlock + 1, (kRecurrenceTeamFrom + data->n - 1) / data->n);
    }

    Node node_of(const Entry& e) const {
        switch (form) {
            case WeightForm::scaled: return {e.x, e.scaled};
            case WeightForm::log: return {e.x, e.log_weight};
            default: return {e.x, e.weight};
        }
    }

    Node slot(std::uint64_t s) const { return node_of(slot_entry(*data, s, form)); }

    // Slots s ... s + count - 1: each run of the recurrence's slots at once (the same bits as
    // alone), the others one by one.
    void slots(std::uint64_t s, std::uint64_t count, Node* out) const {
        const LaguerreData& d = *data;
        for (std::uint64_t i = 0; i < count;) {
            const std::uint64_t t = s + i;
            std::uint64_t run = 0;
            if (t < d.recurrence_left) {
                run = std::min(count - i, d.recurrence_left - t);
            } else if (d.n - t <= d.recurrence_right) {
                run = count - i;
            }
            if (run == 0) {
                out[i++] = slot(t);
                continue;
            }
            Entry e[kSlotBlock];
            recurrence_entries(d, *d.recurrence, t, run, e);
            for (std::uint64_t j = 0; j < run; ++j) out[i + j] = node_of(e[j]);
            i += run;
        }
    }
};

}  // namespace
}  // namespace laguerre

Laguerre::Laguerre(std::uint64_t n, double alpha)
    : data_(std::make_shared<const laguerre::LaguerreData>(n, alpha)) {}

std::uint64_t Laguerre::size() const noexcept { return data_->n; }
double Laguerre::alpha() const noexcept { return data_->alpha; }
double Laguerre::mass() const noexcept { return data_->mass; }

double Laguerre::mass_of(double alpha) {
    detail::check_parameter(alpha, "alpha", -1.0, "-1");
    return laguerre::checked_mass(laguerre::gamma_of(detail::two_sum(alpha, 1.0)), alpha);
}

Node Laguerre::node(std::uint64_t i, WeightForm form) const {
    return detail::checked_node(laguerre::Kernel{data_, form}, i);
}

Rule Laguerre::piece(std::uint64_t start, std::uint64_t stop, WeightForm form) const {
    return detail::fill_slots(laguerre::Kernel{data_, form}, start, stop);
}

void Laguerre::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w,
                          WeightForm form) const {
    detail::fill_slots_into(laguerre::Kernel{data_, form}, start, stop, x, w);
}

std::pair<std::uint64_t, std::uint64_t> Laguerre::significant(double threshold) const {
    const std::uint64_t n = data_->n;
    if (!(threshold >= 0.0)) {
        throw std::invalid_argument("threshold must be >= 0 (got threshold=" +
                                    detail::repr(threshold) + ")");
    }
    if (n == 0) return {0, 0};
    auto logw = [&](std::uint64_t s) {
        return laguerre::slot_entry(*data_, s, WeightForm::log).log_weight;
    };
    // log w is unimodal in the slot: find its largest value by ternary search on the integers,
    // then the two ends of the range above the threshold by bisection on each side.
    std::uint64_t lo = 0;
    std::uint64_t hi = n - 1;
    while (hi - lo > 2) {
        const std::uint64_t m1 = lo + (hi - lo) / 3;
        const std::uint64_t m2 = hi - (hi - lo) / 3;
        if (logw(m1) < logw(m2)) {
            lo = m1 + 1;
        } else {
            hi = m2 - 1;
        }
    }
    std::uint64_t peak = lo;
    for (std::uint64_t s = lo + 1; s <= hi; ++s) {
        if (logw(s) > logw(peak)) peak = s;
    }
    // The plain weight decides the ends (its logarithm may round the other way next to the
    // threshold, and below the doubles the weight is 0.0 or subnormal whatever its logarithm);
    // it rises to the peak and falls after it.
    auto above = [&](std::uint64_t s) {
        return laguerre::slot_entry(*data_, s, WeightForm::plain).weight > threshold;
    };
    if (!above(peak)) return {peak, peak};
    // First slot above the threshold in [0, peak].
    std::uint64_t a = 0;
    std::uint64_t b = peak;
    while (a < b) {
        const std::uint64_t m = a + (b - a) / 2;
        if (above(m)) {
            b = m;
        } else {
            a = m + 1;
        }
    }
    const std::uint64_t start = a;
    // One past the last slot above the threshold in [peak, n).
    a = peak;
    b = n - 1;
    while (a < b) {
        const std::uint64_t m = a + (b - a + 1) / 2;
        if (above(m)) {
            a = m;
        } else {
            b = m - 1;
        }
    }
    return {start, a + 1};
}

}  // namespace lenqua
