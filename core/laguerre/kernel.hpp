// The Gauss-Laguerre kernel: slot s of the n-point rule for the weight x^alpha e^-x on [0, inf)
// (x ascending), with its weight in the three forms, inlined into the generic fill. Internal to
// the core.
//
// y = x^((alpha+1)/2) e^(-x/2) L_n^alpha(x) has the non-oscillatory phase (nu = 4n + 2 alpha + 2,
// t = x / nu, r = sqrt(t / (1 - t)))
//     theta(r) = (nu/2) (r/(1 + r^2) + atan r) + sum_(m=1)^M nu^(1-2m) F_m(r)
// (tools/tables/laguerre_asymptotic.py), and the zeros of L_n^alpha are where
// theta = (k + alpha/2 - 1/4) pi, k = 1 ... n. The scaled weight is w e^x = pi x^alpha / theta'(x).
// With r = tan(beta/2) (t = sin^2(beta/2)) the leading phase is (nu/4)(beta + sin beta). Nodes
// with r <= 1 are solved for beta from the left end; the others for gamma = pi - beta from the
// turning point, where theta is written as nu pi/4 minus a small phase (n - k + 3/4) pi, so that
// both keep their relative accuracy. The start solves the leading-order equation with fitted
// polynomials (common/kepler.hpp) and adds the corrections' first-order shift; then a
// Halley step with the residual in double-double (one double-double sine and cosine) gives the
// zero beyond double precision, with a second step only where the start was poor (next to the
// ends): the weight is then evaluated at the unrounded zero.
//
// The expansion holds where the phase counted from the nearer end exceeds a reach Z; the zeros
// closer to an end come from a table made once per rule by integrating the differential
// equation in double-double (laguerre.cpp), or up to n = 1000 from the three-term recurrence,
// node by node. Every zero of small orders (and up to n = 3000 for alpha > 50) comes from the
// recurrence (recurrence.cpp), and alpha = 0 up to n = 100 from
// proven tables.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/arithmetic.hpp"
#include "common/dd_math.hpp"
#include "common/kepler.hpp"
#include "common/sincos.hpp"
#include "laguerre/asymptotic_coefficients.inc"
#include "lenqua/weights.hpp"

namespace lenqua::laguerre {

using detail::DD;
using detail::dd;
using detail::dd_from_u64;
using detail::sin_cos_dd;
using detail::quick_two_sum;
using detail::two_prod;
using detail::two_sum;

constexpr DD kPiDD{3.141592653589793, 1.2246467991473532e-16};
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLogTwoPi = 1.8378770664093453;

// One node with its weight in every form.
struct Entry {
    double x = 0.0;
    double weight = 0.0;      // w
    double scaled = 0.0;      // w e^x
    double log_weight = 0.0;  // log w
};

// The recurrence's coefficients of a small order (recurrence.cpp).
struct Recurrence;

struct LaguerreData {
    std::uint64_t n = 0;
    double alpha = 0.0;
    double mass = 0.0;
    DD nu;
    double nu_d = 0.0;
    double inv_nu = 0.0;  // 1 / nu_d
    DD offset;  // alpha/2 - 1/4
    // P_m(s) = sum_j poly[m][j] s^j at this alpha: F_m(r) = r^(1-2m) P_m(r^2).
    double poly[kPhaseTerms][kPhaseDegree]{};
    // sum_j |poly[m][j]|: a bound on |P_(m+1)| for s in [0, 1], where the kernel evaluates it.
    double poly_bound[kPhaseTerms]{};
    // The start takes the corrections' first-order shift where the phase squared lies below this
    // (beyond, the shift is below 1e-10 of the angle and the first Halley step takes it).
    double shift_limit = 0.0;
    // P_1(0) = alpha^2/2 - 1/8 in double-double; the left branch adds its term P_1(0) / (r nu)
    // in double-double where the phase squared lies below lead_limit (0 unless
    // alpha > kExactLeadAlpha).
    DD lead;
    double lead_limit = 0.0;
    std::vector<Entry> left;   // slots 0 ... left.size() - 1
    std::vector<Entry> right;  // slots n - right.size() ... n - 1
    // Set where slots come from the recurrence, node by node: slots 0 ... recurrence_left - 1
    // and the last recurrence_right.
    std::shared_ptr<const Recurrence> recurrence;
    std::uint64_t recurrence_left = 0;
    std::uint64_t recurrence_right = 0;

    LaguerreData(std::uint64_t n, double alpha);
};

// a times a power of two, exact (no rounding, barring underflow and overflow).
inline DD scaled_by(DD a, double power_of_two) { return {a.hi * power_of_two, a.lo * power_of_two}; }

// The corrections sum_m nu^(1-2m) F_m and their derivative, in r (left) or u = 1/r (right), up
// to the first term below `negligible` (radians of phase): within the reach of the expansion its
// terms decrease. A phase error of kNegligible times the phase counted from the nearer end moves
// the node by a few times that, relative, and the weight by less.
constexpr double kNegligible = 1e-21;
struct Correction {
    double value;
    double deriv;
    double rest;  // left_correction: value less its largest term, P_1(0) / (r nu)
};

// Above this alpha the largest term of the corrections from x = 0, P_1(0) / (r nu), about
// P_1(0) / phase, is taken in double-double: rounded to a double it would leave up to some
// 0.02 ulp in the zero (at alpha = 10 to 50), enough to round some nodes the wrong way. Its
// rounding moves the zero by about 2^-52 P_1(0) / phase^2, relative: below 6e-20 (some 5e-4 ulp)
// where the phase squared exceeds kExactLeadReach P_1(0), where it stays in double.
constexpr double kExactLeadAlpha = 4.0;
constexpr double kExactLeadReach = 4000.0;

// Term m is skipped, and the sum ends, once its bound poly_bound[m] w^(2m+1) is below negligible.
inline Correction left_correction(const LaguerreData& d, double r, double inv_r,
                                  double negligible) {
    const double w = inv_r * d.inv_nu;  // 1 / (r nu)
    const double w2 = w * w;
    const double s = r * r;
    double pw = w;
    double v = 0.0;
    double dv = 0.0;
    double rest = 0.0;
    for (int m = 0; m < kPhaseTerms; ++m) {
        if (m > 0 && pw * d.poly_bound[m] < negligible) break;
        const int deg = 4 * m + 2;  // P_(m+1) has degree 4m + 2 in s
        const double* c = d.poly[m];
        double p = c[deg];
        double dp = 0.0;
        for (int j = deg - 1; j >= 1; --j) {
            dp = dp * s + p;
            p = p * s + c[j];
        }
        dp = dp * s + p;
        const double above_constant = p * s;
        p = above_constant + c[0];
        const double e = static_cast<double>(2 * m + 1);  // 2(m+1) - 1
        rest = rest + pw * (m == 0 ? above_constant : p);
        v = v + pw * p;
        dv = dv + pw * ((2.0 * s) * dp - e * p);
        pw = pw * w2;
    }
    return {v, dv * inv_r, rest};
}

inline Correction right_correction(const LaguerreData& d, double u, double inv_u,
                                   double negligible) {
    const double w = ((inv_u * inv_u) * inv_u) * d.inv_nu;  // 1 / (u^3 nu)
    const double w2 = w * w;
    const double s = u * u;
    double pw = w;
    double v = 0.0;
    double dv = 0.0;
    for (int m = 0; m < kPhaseTerms; ++m) {
        if (m > 0 && pw * d.poly_bound[m] < negligible) break;
        const int deg = 4 * m + 2;
        const double* c = d.poly[m];
        // Q(s) = sum_j c[j] s^(deg - j): Horner from c[0].
        double q = c[0];
        double dq = 0.0;
        for (int j = 1; j <= deg; ++j) {
            dq = dq * s + q;
            q = q * s + c[j];
        }
        const double e = static_cast<double>(2 * m + 1);
        v = v + pw * q;
        dv = dv + pw * ((2.0 * s) * dq - (3.0 * e) * q);
        pw = pw * w2;
    }
    return {v, dv * inv_u, v};
}

// sin and cos of a in [0, pi/4] within 3e-9 relative (Taylor polynomials in a^2; the first
// omitted terms), for the corrections' shift in the start, which is small where a is not.
// Highest power first.
constexpr double kSinStart[5] = {1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0};
constexpr double kCosStart[6] = {-1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0,
                                 -1.0 / 2.0, 1.0};

inline void sin_cos_start(double a, double& s, double& c) {
    const double q = a * a;
    s = a * detail::horner(kSinStart, q);
    c = detail::horner(kCosStart, q);
}

// The start takes the corrections' terms down to this fraction of the phase: it need only come
// within about 1e-11 of the angle for one pass to settle.
constexpr double kStartNegligible = 1e-13;
// The double-double passes end once the step is below this fraction of the angle (a Halley step
// leaves an error of the order of the step cubed, and of its square times the corrections'
// small curvature, which the step leaves out) ...
constexpr double kSettled = 1e-9;
// ... and once the correction's derivative, taken before the step, moves the weight by less than
// this (relative).
constexpr double kWeightSettled = 1e-18;
constexpr int kMaxPasses = 8;

// Bounds on log v for v > 0 from its binary exponent (2^e <= v < 2^(e+1) for normal v).
inline int binary_exponent(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}
constexpr double kLn2Above = 0.6931471805599454;
// Below this log w the plain weight is 0.0 (half the smallest subnormal is e^-745.13).
constexpr double kLogPlainZero = -746.0;
constexpr double kLn2Below = 0.6931471805599452;

// Node of slot s (k = s + 1) from the expansion; the zero and log(w e^x), in double-double, also
// into *zero and *log_scaled_out when given. With t = x / nu = sin^2(beta / 2), r = tan(beta/2),
// the leading phase is (nu/4)(beta + sin beta); from the turning point, gamma = pi - beta and
// nu pi/4 - theta = (nu/4)(gamma - sin gamma) - corrections = (n - k + 3/4) pi.
// The start solves the leading-order equation and takes the corrections' first-order shift; then
// Halley steps with the residual in double-double (usually one). Only the weight in `form` is
// computed unless log_scaled_out is given.
inline Entry expansion_node(const LaguerreData& d, std::uint64_t s, WeightForm form,
                            DD* zero = nullptr, DD* log_scaled_out = nullptr) {
    const std::uint64_t k = s + 1;
    const DD target_left = (dd_from_u64(k) + d.offset) * kPiDD;
    const double c_left = 4.0 * target_left.hi / d.nu_d;
    const double quarter = 0.25 * d.nu_d;
    DD x;
    double var;       // r on the left, 1/u on the right
    double one_plus;  // 1 + delta: theta' over its leading term
    if (c_left <= 2.5707963267948966) {  // beta <= pi/2, r <= 1
        // The leading-order equation beta + sin(beta) = c (c <= 1 + pi/2).
        double b = detail::kepler_plus_start(c_left);
        if (target_left.hi * target_left.hi < d.shift_limit) {
            double sh, ch;  // of beta/2
            sin_cos_start(0.5 * b, sh, ch);
            const double inv = 1.0 / (sh * ch);
            const double opc = 2.0 * (ch * ch);  // 1 + cos(beta)
            const Correction cr = left_correction(d, (sh * sh) * inv, (ch * ch) * inv,
                                                  kStartNegligible * target_left.hi);
            b = b - (cr.value * opc) / (quarter * (opc * opc) + cr.deriv);
        }
        for (int pass = 1;; ++pass) {
            DD sh, ch;  // sin and cos of beta/2
            sin_cos_dd(0.5 * b, sh, ch);
            const double inv = 1.0 / (sh.hi * ch.hi);
            const double r = (sh.hi * sh.hi) * inv;
            const Correction cr =
                left_correction(d, r, (ch.hi * ch.hi) * inv, kNegligible * target_left.hi);
            DD value = scaled_by(d.nu * (dd(b) + scaled_by(sh * ch, 2.0)), 0.25);
            if (target_left.hi * target_left.hi < d.lead_limit) {
                value = value + (d.lead * (dd(1.0) / ((sh / ch) * d.nu)) + cr.rest);
            } else {
                value = value + cr.value;
            }
            const DD res = value - target_left;
            const double q = 1.0 + r * r;
            const double opc = 2.0 * (ch.hi * ch.hi);
            const double inv_fp = opc / (quarter * (opc * opc) + cr.deriv);
            const double newton = -(res.hi * inv_fp) - res.lo * inv_fp;
            // Halley's step, with the second derivative of the leading term (to first order in
            // the step: the steps that are kept are below 1e-9 of the angle).
            const double delta =
                newton * (1.0 + (0.5 * newton) * ((quarter * (2.0 * (sh.hi * ch.hi))) * inv_fp));
            const double change = (cr.deriv * (q * q)) * d.inv_nu;
            if (pass < kMaxPasses && (std::fabs(delta) > kSettled * b ||
                                      std::fabs(change * delta) > kWeightSettled * b)) {
                b = b + delta;
                continue;
            }
            // sin and cos of (beta + delta)/2 to second order in delta.
            const double half = 0.5 * delta;
            const double sq = 0.5 * (half * half);
            const DD sh2 = sh + (ch.hi * half - sh.hi * sq);
            const double ch2 = ch.hi - (sh.hi * half + ch.hi * sq);
            x = d.nu * (sh2 * sh2);
            var = sh2.hi / ch2;
            one_plus = 1.0 + change;
            break;
        }
    } else {
        const DD target = (dd_from_u64(d.n - k) + 0.75) * kPiDD;
        // The leading-order equation gamma - sin(gamma) = c (c <= pi/2 - 1).
        double g = detail::kepler_minus_start(4.0 * target.hi / d.nu_d);
        if (target.hi * target.hi < d.shift_limit) {
            double sh, ch;  // of gamma/2
            sin_cos_start(0.5 * g, sh, ch);
            const double inv = 1.0 / (sh * ch);
            const double opc = 2.0 * (ch * ch);
            const double sg = 2.0 * (sh * ch);
            const Correction cr = right_correction(d, (sh * sh) * inv, (ch * ch) * inv,
                                                   kStartNegligible * target.hi);
            g = g + (cr.value * opc) / (quarter * (sg * sg) - cr.deriv);
        }
        for (int pass = 1;; ++pass) {
            DD sh, ch;  // sin and cos of gamma/2
            sin_cos_dd(0.5 * g, sh, ch);
            const double inv = 1.0 / (sh.hi * ch.hi);
            const double u = (sh.hi * sh.hi) * inv;
            const double inv_u = (ch.hi * ch.hi) * inv;
            const Correction cr = right_correction(d, u, inv_u, kNegligible * target.hi);
            const DD value = scaled_by(d.nu * (dd(g) - scaled_by(sh * ch, 2.0)), 0.25) - cr.value;
            const DD res = value - target;
            const double q = 1.0 + u * u;
            const double opc = 2.0 * (ch.hi * ch.hi);
            const double sg = 2.0 * (sh.hi * ch.hi);
            const double inv_hp = opc / (quarter * (sg * sg) - cr.deriv);
            const double newton = -(res.hi * inv_hp) - res.lo * inv_hp;
            const double delta = newton * (1.0 - (0.5 * newton) * ((quarter * sg) * inv_hp));
            const double change = -(((cr.deriv * (q * q)) * d.inv_nu) * (inv_u * inv_u));
            if (pass < kMaxPasses && (std::fabs(delta) > kSettled * g ||
                                      std::fabs(change * delta) > kWeightSettled * g)) {
                g = g + delta;
                continue;
            }
            const double half = 0.5 * delta;
            const double sq = 0.5 * (half * half);
            const DD ch2 = ch - (sh.hi * half + ch.hi * sq);
            const double sh2 = sh.hi + (ch.hi * half - sh.hi * sq);
            x = d.nu * (ch2 * ch2);
            var = ch2.hi / sh2;
            one_plus = 1.0 + change;
            break;
        }
    }
    Entry e;
    e.x = x.hi;
    if (zero != nullptr) *zero = x;
    // A plain weight below half the smallest subnormal is 0.0 whatever its digits: decided from
    // a bound on log(w e^x) that needs no logarithm.
    if (form == WeightForm::plain && log_scaled_out == nullptr && x.hi > 746.0 &&
        one_plus > 0.5) {
        const int ex = binary_exponent(x.hi);
        const double log_x = d.alpha >= 0.0 ? static_cast<double>(ex + 1) * kLn2Above
                                            : static_cast<double>(ex) * kLn2Below;
        const double bound = ((kLogTwoPi + d.alpha * log_x) +
                              static_cast<double>(binary_exponent(var) + 1) * kLn2Above) +
                             kLn2Above;
        if (x.hi - bound > 746.0) return e;
    }
    // w e^x = 2 pi x^alpha r / (1 + delta), x taken with its low part; from logarithms only
    // where x^alpha leaves the doubles.
    const double power =
        d.alpha == 0.0 ? 1.0 : std::pow(x.hi, d.alpha) * (1.0 + d.alpha * (x.lo / x.hi));
    double scaled = ((kTwoPi * power) * var) / one_plus;
    const bool direct = std::isfinite(scaled) && scaled > 0x1p-1000;
    if (direct && form == WeightForm::scaled && log_scaled_out == nullptr) {
        e.scaled = scaled;
        return e;
    }
    if (direct && form == WeightForm::plain && log_scaled_out == nullptr) {
        if (x.hi < 700.0) {
            e.weight = (scaled * std::exp(-x.hi)) * (1.0 - x.lo);
            return e;
        }
        // e^-x in two normal halves (the argument halved exactly), not from log w, whose
        // rounding grows with log(w e^x) (with large alpha); only the last product may round
        // into the subnormals.
        if (x.hi < 1400.0) {
            const double half = std::exp(-0.5 * x.hi);
            e.weight = ((scaled * (1.0 - x.lo)) * half) * half;
            return e;
        }
    }
    double log_scaled;
    if (direct) {
        log_scaled = std::log(scaled);
    } else {
        const double lx = std::log(x.hi) + x.lo / x.hi;
        log_scaled = ((kLogTwoPi + d.alpha * lx) + std::log(var)) - std::log(one_plus);
    }
    // log w in double-double, so that e^(log w) keeps its relative accuracy for any x.
    DD log_w = two_sum(log_scaled, -x.hi) + (-x.lo);
    // Where log w is much smaller than log(w e^x) (x^alpha against e^x), for the march's start,
    // and where the weight returned comes from a log(w e^x) of some hundreds (x^alpha or e^-x
    // beyond the doubles) and is not 0.0, the rounding of log(w e^x) would dominate: it is taken
    // again with alpha log x and log r (or log 1/u; up to some 45 in size) in double-double.
    const double log_kept = form == WeightForm::scaled ? log_scaled : log_w.hi;
    DD log_scaled_dd{log_scaled, 0.0};
    if (log_scaled_out != nullptr ||
        std::fabs(log_scaled) > 4.0 * std::fmax(std::fabs(log_w.hi), 1.0) ||
        ((form == WeightForm::plain || !direct) && log_kept > kLogPlainZero)) {
        log_scaled_dd = ((scaled_by(detail::kHalfLog2PiDD, 2.0) + detail::log(x) * d.alpha) +
                         detail::log(dd(var))) -
                        std::log(one_plus);
        log_w = log_scaled_dd - x;
        if (log_scaled_out != nullptr) *log_scaled_out = log_scaled_dd;
    }
    e.log_weight = log_w.hi;
    if (log_scaled_out == nullptr && form == WeightForm::log) return e;
    if (direct) {
        e.scaled = scaled;
    } else {
        e.scaled = std::exp(log_scaled_dd.hi) * (1.0 + log_scaled_dd.lo);
        if (!(e.scaled > 0x1p-1022)) e.scaled = std::exp(log_scaled_dd.hi);
    }
    e.weight = std::exp(log_w.hi) * (1.0 + log_w.lo);
    if (!(e.weight > 0x1p-1022)) e.weight = std::exp(log_w.hi);
    return e;
}

// Slot s from the recurrence, every weight form (recurrence.cpp).
Entry recurrence_entry(const LaguerreData& d, std::uint64_t s);

// Slot s with (at least) its weight in `form`.
inline Entry slot_entry(const LaguerreData& d, std::uint64_t s, WeightForm form) {
    if (s < d.recurrence_left || d.n - s <= d.recurrence_right) return recurrence_entry(d, s);
    if (s < d.left.size()) return d.left[s];
    const std::uint64_t from_right = d.n - s;  // 1 ... n
    if (from_right <= d.right.size()) return d.right[d.right.size() - from_right];
    return expansion_node(d, s, form);
}

}  // namespace lenqua::laguerre
