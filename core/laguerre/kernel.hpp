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
// polynomials (start_coefficients.inc) and adds the corrections' first-order shift; then a
// Halley step with the residual in double-double (one double-double sine and cosine) gives the
// zero beyond double precision, with a second step only where the start was poor (next to the
// ends): the weight is then evaluated at the unrounded zero.
//
// The expansion holds where the phase counted from the nearer end exceeds a reach Z; the zeros
// closer to an end, and every zero of small orders, come from a table made once per rule by
// integrating the differential equation in double-double (laguerre.cpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/arithmetic.hpp"
#include "laguerre/asymptotic_coefficients.inc"
#include "laguerre/start_coefficients.inc"
#include "lenqua/weights.hpp"

namespace lenqua::laguerre {

using detail::DD;
using detail::dd;
using detail::dd_from_u64;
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

struct LaguerreData {
    std::uint64_t n = 0;
    double alpha = 0.0;
    double mass = 0.0;
    DD nu;
    double nu_d = 0.0;
    DD offset;  // alpha/2 - 1/4
    // P_m(s) = sum_j poly[m][j] s^j at this alpha: F_m(r) = r^(1-2m) P_m(r^2).
    double poly[kPhaseTerms][kPhaseDegree]{};
    std::vector<Entry> left;   // slots 0 ... left.size() - 1
    std::vector<Entry> right;  // slots n - right.size() ... n - 1

    LaguerreData(std::uint64_t n, double alpha);
};

// Series coefficients, each the double nearest the rational (rounded by the compiler):
// (-1)^k / (2k+5)! of (sin h - h + h^3/6) / h^5 and (-1)^k / (2k+4)! of (cos h - 1 + h^2/2) / h^4.
constexpr double kSinTail[6] = {1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0, -1.0 / 39916800.0,
                                1.0 / 6227020800.0, -1.0 / 1307674368000.0};
constexpr double kCosTail[6] = {1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0, -1.0 / 3628800.0,
                                1.0 / 479001600.0, -1.0 / 87178291200.0};
constexpr DD kSixthDD{0.16666666666666666, 9.25185853854297e-18};

// p(s) = c[N-1] s^(N-1) + ... + c[0].
template <std::size_t N>
inline double series(const double (&c)[N], double s) {
    double p = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) p = p * s + c[i];
    return p;
}

// a times a power of two, exact (no rounding, barring underflow and overflow).
inline DD scaled_by(DD a, double power_of_two) { return {a.hi * power_of_two, a.lo * power_of_two}; }

// sin and cos of a double a in [0, pi/4] to about 1e-20 relative, in double-double: the leading
// terms of the series of h = a/2 in double-double and the rest in double, then one doubling.
inline void sin_cos_dd(double a, DD& s, DD& c) {
    const double h = 0.5 * a;
    const DD h2 = two_prod(h, h);
    const double q = h2.hi;
    const DD h3 = h2 * h;
    DD sn = dd(h) - h3 * kSixthDD;
    sn = sn + (h3.hi * q) * series(kSinTail, q);
    DD cs = dd(1.0) - scaled_by(h2, 0.5);
    cs = cs + (q * q) * series(kCosTail, q);
    s = scaled_by(sn * cs, 2.0);
    c = (cs - sn) * (cs + sn);
}

// The corrections sum_m nu^(1-2m) F_m and their derivative, in r (left) or u = 1/r (right), up
// to the first term below `negligible` (radians of phase): within the reach of the expansion its
// terms decrease. A phase error of kNegligible times the phase counted from the nearer end moves
// the node by a few times that, relative, and the weight by less.
constexpr double kNegligible = 1e-21;
struct Correction {
    double value;
    double deriv;
};

inline Correction left_correction(const LaguerreData& d, double r, double negligible) {
    const double w = 1.0 / (r * d.nu_d);
    const double w2 = w * w;
    const double s = r * r;
    double pw = w;
    double v = 0.0;
    double dv = 0.0;
    for (int m = 0; m < kPhaseTerms; ++m) {
        const int deg = 4 * m + 2;  // P_(m+1) has degree 4m + 2 in s
        const double* c = d.poly[m];
        double p = c[deg];
        double dp = 0.0;
        for (int j = deg - 1; j >= 0; --j) {
            dp = dp * s + p;
            p = p * s + c[j];
        }
        const double e = static_cast<double>(2 * m + 1);  // 2(m+1) - 1
        const double term = pw * p;
        v = v + term;
        dv = dv + pw * ((2.0 * s) * dp - e * p);
        if (std::fabs(term) < negligible) break;
        pw = pw * w2;
    }
    return {v, dv / r};
}

inline Correction right_correction(const LaguerreData& d, double u, double negligible) {
    const double w = 1.0 / ((u * u) * u * d.nu_d);
    const double w2 = w * w;
    const double s = u * u;
    double pw = w;
    double v = 0.0;
    double dv = 0.0;
    for (int m = 0; m < kPhaseTerms; ++m) {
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
        const double term = pw * q;
        v = v + term;
        dv = dv + pw * ((2.0 * s) * dq - (3.0 * e) * q);
        if (std::fabs(term) < negligible) break;
        pw = pw * w2;
    }
    return {v, dv / u};
}

// sin and cos of a in [0, pi/4] to about 1e-11 relative (Taylor polynomials in a^2), for the
// starts, which need only be good enough for the double-double passes to take over.
constexpr double kSinStart[6] = {1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0,
                                 -1.0 / 39916800.0};
constexpr double kCosStart[7] = {1.0, -1.0 / 2.0, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0,
                                 -1.0 / 3628800.0, 1.0 / 479001600.0};

inline void sin_cos_start(double a, double& s, double& c) {
    const double q = a * a;
    s = a * series(kSinStart, q);
    c = series(kCosStart, q);
}

// The leading-order equations beta + sin(beta) = c (left, c <= 1 + pi/2) and gamma - sin(gamma)
// = c (right, c <= pi/2 - 1) solved by the fitted polynomials of start_coefficients.inc.
inline double left_start(double c) {
    const double sigma = c * c;
    const int i = sigma < kLeftPieces - 1 ? static_cast<int>(sigma) : kLeftPieces - 1;
    const double t = 2.0 * (sigma - i) - 1.0;
    return c * series(kLeftStart[i], t);
}

inline double right_start(double c) {
    const double v = std::cbrt(6.0 * c);
    const double t = (v * v) * kRightScale - 1.0;
    return v * series(kRightStart, t);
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
constexpr double kLn2Below = 0.6931471805599452;

// Node of slot s (k = s + 1) from the expansion; the zero in double-double and log(w e^x) also
// into *zero and *log_scaled_out when given. With t = x / nu = sin^2(beta / 2), r = tan(beta/2),
// the leading phase is (nu/4)(beta + sin beta); from the turning point, gamma = pi - beta and
// nu pi/4 - theta = (nu/4)(gamma - sin gamma) - corrections = (n - k + 3/4) pi.
// The start solves the leading-order equation and takes the corrections' first-order shift; then
// Halley steps with the residual in double-double (usually one). Only the weight in `form` is
// computed unless log_scaled_out is given.
inline Entry expansion_node(const LaguerreData& d, std::uint64_t s, WeightForm form,
                            DD* zero = nullptr, double* log_scaled_out = nullptr) {
    const std::uint64_t k = s + 1;
    const DD target_left = (dd_from_u64(k) + d.offset) * kPiDD;
    const double c_left = 4.0 * target_left.hi / d.nu_d;
    const double quarter = 0.25 * d.nu_d;
    DD x;
    double var;       // r on the left, 1/u on the right
    double one_plus;  // 1 + delta: theta' over its leading term
    if (c_left <= 2.5707963267948966) {  // beta <= pi/2, r <= 1
        double b = left_start(c_left);
        {
            double sh, ch;  // of beta/2
            sin_cos_start(0.5 * b, sh, ch);
            const double opc = 2.0 * (ch * ch);  // 1 + cos(beta)
            const Correction cr = left_correction(d, sh / ch, kStartNegligible * target_left.hi);
            b = b - cr.value / (quarter * opc + cr.deriv / opc);
        }
        for (int pass = 1;; ++pass) {
            DD sh, ch;  // sin and cos of beta/2
            sin_cos_dd(0.5 * b, sh, ch);
            const double r = sh.hi / ch.hi;
            const Correction cr = left_correction(d, r, kNegligible * target_left.hi);
            const DD value = scaled_by(d.nu * (dd(b) + scaled_by(sh * ch, 2.0)), 0.25) + cr.value;
            const DD res = value - target_left;
            const double q = 1.0 + r * r;
            const double opc = 2.0 * (ch.hi * ch.hi);
            const double fp = quarter * opc + cr.deriv / opc;
            const double newton = -(res.hi / fp) - res.lo / fp;
            // Halley's step, with the second derivative of the leading term.
            const double delta =
                newton / (1.0 - (0.5 * newton) * ((quarter * (2.0 * (sh.hi * ch.hi))) / fp));
            const double change = cr.deriv * (q * q) / d.nu_d;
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
        double g = right_start(4.0 * target.hi / d.nu_d);
        {
            double sh, ch;  // of gamma/2
            sin_cos_start(0.5 * g, sh, ch);
            const double opc = 2.0 * (ch * ch);
            const double sg = 2.0 * (sh * ch);
            const Correction cr = right_correction(d, sh / ch, kStartNegligible * target.hi);
            g = g + cr.value / (quarter * ((sg * sg) / opc) - cr.deriv / opc);
        }
        for (int pass = 1;; ++pass) {
            DD sh, ch;  // sin and cos of gamma/2
            sin_cos_dd(0.5 * g, sh, ch);
            const double u = sh.hi / ch.hi;
            const Correction cr = right_correction(d, u, kNegligible * target.hi);
            const DD value = scaled_by(d.nu * (dd(g) - scaled_by(sh * ch, 2.0)), 0.25) - cr.value;
            const DD res = value - target;
            const double q = 1.0 + u * u;
            const double opc = 2.0 * (ch.hi * ch.hi);
            const double hp = quarter * (2.0 * u * u / q) - cr.deriv / opc;
            const double newton = -(res.hi / hp) - res.lo / hp;
            const double delta =
                newton / (1.0 + (0.5 * newton) * ((quarter * (2.0 * (sh.hi * ch.hi))) / hp));
            const double change = -(cr.deriv * (q * q) / (d.nu_d * (u * u)));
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
    if (direct && form == WeightForm::plain && x.hi < 700.0 && log_scaled_out == nullptr) {
        e.weight = (scaled * std::exp(-x.hi)) * (1.0 - x.lo);
        return e;
    }
    double log_scaled;
    if (direct) {
        log_scaled = std::log(scaled);
    } else {
        const double lx = std::log(x.hi) + x.lo / x.hi;
        log_scaled = ((kLogTwoPi + d.alpha * lx) + std::log(var)) - std::log(one_plus);
        scaled = std::exp(log_scaled);
    }
    // log w in double-double, so that e^(log w) keeps its relative accuracy for any x.
    const DD log_w = two_sum(log_scaled, -x.hi) + (-x.lo);
    if (log_scaled_out != nullptr) *log_scaled_out = log_scaled;
    e.scaled = scaled;
    e.weight = std::exp(log_w.hi) * (1.0 + log_w.lo);
    if (!(e.weight > 0x1p-1022)) e.weight = std::exp(log_w.hi);
    e.log_weight = log_w.hi;
    return e;
}

// Slot s with (at least) its weight in `form`.
inline Entry slot_entry(const LaguerreData& d, std::uint64_t s, WeightForm form) {
    if (s < d.left.size()) return d.left[s];
    const std::uint64_t from_right = d.n - s;  // 1 ... n
    if (from_right <= d.right.size()) return d.right[d.right.size() - from_right];
    return expansion_node(d, s, form);
}

}  // namespace lenqua::laguerre
