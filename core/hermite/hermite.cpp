// The Gauss-Hermite rules: the per-rule data, the largest zeros from their fits in the Airy
// variable, and each node of the bulk by Newton's method on the phase (kernel.hpp).
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hermite/kernel.hpp"
#include "common/fill.hpp"
#include "common/kepler.hpp"
#include "lenqua/hermite.hpp"

namespace lenqua::hermite {

#include "hermite/airy_fits.inc"

namespace {

using detail::dd;
using detail::dd_from_u64;
using detail::two_prod;
using detail::quick_two_sum;
using detail::two_sum;

struct Solved {
    double angle;  // phi (turning-point form) or psi (middle form)
    double t;      // x / sqrt(nu)
    double s;      // sqrt(1 - t^2)
    double X;      // nu s^3
    Series ser;
    double slope;  // d(phase)/d(angle)
};

// The ranges of the fitted starts (common/kepler.hpp); every order above the tables stays
// within them, the series below are a guard.
constexpr double kPlusStartReach = 2.6457513110645907;  // sqrt(7)
constexpr double kMinusStartReach = 0.95;

// Newton's method in double from the fitted inverse of the leading equation, stopped where the
// step still to take is below 2^-30 of the angle: the step then taken with the residual in
// double-double leaves an error below 2^-60 of it. The values returned are those at `angle`,
// before that step.

// Turning-point form: nu/4 (2 phi - sin 2 phi) - t X Q = target, t = cos phi.
Solved solve_top(const HermiteData& d, double target) {
    // E - sin E = M, E = 2 phi.
    const double M = 4.0 * target / d.nu;
    double phi;
    if (M <= kMinusStartReach) {
        phi = 0.5 * detail::kepler_minus_start(M);
    } else {
        // E - sin E = M inverted by its series in a = (6 M)^(1/3) to a^5.
        const double a = std::cbrt(6.0 * M);
        const double a2 = a * a;
        phi = 0.5 * (a * (1.0 + a2 * (1.0 / 60.0 + a2 * (1.0 / 1400.0))));
    }
    Solved r{};
    for (int it = 0; it < 40; ++it) {
        const double t = std::cos(phi);
        const double s = std::sin(phi);
        const double X = d.nu * (s * s * s);
        const Series ser = series(t * t, X);
        const double f = 0.25 * d.nu * u_minus_sin(2.0 * phi, 2.0 * (s * t)) - t * X * ser.phase - target;
        const double fp = d.nu * (s * s) * ser.s;
        const double step = f / fp;
        r = {phi, t, s, X, ser, fp};
        if (std::fabs(step) <= 0x1p-30 * phi) break;
        phi = phi - step;
    }
    return r;
}

// Middle form: nu psi - nu/4 (2 psi - sin 2 psi) + t X Q = target, t = sin psi.
Solved solve_middle(const HermiteData& d, double target) {
    // u + sin u = c, u = 2 psi.
    const double c = 4.0 * target / d.nu;
    double psi;
    if (c <= kPlusStartReach) {
        psi = 0.5 * detail::kepler_plus_start(c);
    } else {
        // u + sin u = 2 v inverted by its series in v to v^5.
        const double v = 0.5 * c;
        const double v2 = v * v;
        psi = 0.5 * (v * (1.0 + v2 * (1.0 / 12.0 + v2 * (1.0 / 60.0))));
    }
    Solved r{};
    for (int it = 0; it < 40; ++it) {
        const double t = std::sin(psi);
        const double s = std::cos(psi);
        const double X = d.nu * (s * s * s);
        const Series ser = series(t * t, X);
        const double f = d.nu * psi - 0.25 * d.nu * u_minus_sin(2.0 * psi, 2.0 * (t * s)) +
                         t * X * ser.phase - target;
        const double fp = d.nu * (s * s) * ser.s;
        const double step = f / fp;
        r = {psi, t, s, X, ser, fp};
        if (std::fabs(step) <= 0x1p-30 * psi) break;
        psi = psi - step;
    }
    return r;
}

// The scaled weight pi / (sqrt(nu) s S) at t + dt, from s and S at t: S - 1 is P_0(t^2) / X^2
// to leading order, so d log(S - 1) / dt = 2 t P_0'(t^2) / P_0(t^2) + 6 t / s^2; |dt| is below
// 2^-30 and the terms left out are below 2^-60 relative.
double scaled_after(const HermiteData& d, const Solved& r, double dt) {
    const double u = r.t * r.t;
    const double s2 = r.s * r.s;
    const double s_new = r.s - r.t * dt / r.s;
    const double rate = 2.0 * r.t * kP[0][1] / (kP[0][0] + kP[0][1] * u) + 6.0 * r.t / s2;
    const double S_new = r.ser.s + (r.ser.s - 1.0) * (rate * dt);
    return kPiDD.hi / (d.sqrt_nu * s_new * S_new);
}

double dd_value(DD a) { return a.hi + a.lo; }

// a / 4, exactly.
DD quarter(DD a) { return {a.hi * 0.25, a.lo * 0.25}; }

// (m + offset) pi in double-double; m + offset is exact in double below 2^51.
DD times_pi(std::uint64_t m, double offset) {
    if (m < (std::uint64_t{1} << 51)) return kPiDD * (static_cast<double>(m) + offset);
    return (dd_from_u64(m) + offset) * kPiDD;
}

// nu (u - sin u) in double-double, with u - sin u to full precision only where asked.
DD nu_times_u_minus_sin(DD nu, double u, bool full) {
    return full ? nu * u_minus_sin_dd(u) : nu * u_minus_sin(u);
}

Value finish(double scaled, DD x) { return {x.hi, x.lo, scaled}; }

}  // namespace

HermiteData::HermiteData(std::uint64_t n_) : n(n_) {
    half = n / 2;
    nu_dd = dd_from_u64(n) * 2.0 + 1.0;
    nu = nu_dd.hi;
    const double r0 = std::sqrt(nu);
    sqrt_nu_dd = dd(r0) + (nu_dd - two_prod(r0, r0)) / (2.0 * r0);
    sqrt_nu = sqrt_nu_dd.hi;
    top_from = n / 8;
    if (n <= kTabulatedUpTo) return;

    // The K largest nodes come from the fits in the Airy variable, K the first count from 8 on
    // at which the expansion holds (X >= kStartX) midway in phase between zeros K and K + 1.
    std::uint64_t K = 8;
    for (;; ++K) {
        if (solve_top(*this, (static_cast<double>(K) + 0.25) * kPiDD.hi).X >= kStartX) break;
    }
    if (K > static_cast<std::uint64_t>(kAiryZeros)) {
        throw std::logic_error("hermite: the fits hold fewer of the largest zeros than needed");
    }
    top_count = K;
    if (top_from < K) top_from = K;
    // z = nu^(-2/3) and z^(1/4) = nu^(-1/6) in double-double, from cbrt(nu) refined once.
    const double c0 = std::cbrt(nu);
    const DD c0_cube = two_prod(c0, c0) * c0;
    const DD cbrt_nu = dd(c0) + (nu_dd - c0_cube) / (3.0 * (c0 * c0));
    airy_z = dd(1.0) / (cbrt_nu * cbrt_nu);
    const double c1 = std::sqrt(cbrt_nu.hi);
    const DD sqrt_cbrt = dd(c1) + (cbrt_nu - two_prod(c1, c1)) / (2.0 * c1);
    airy_root = dd(1.0) / sqrt_cbrt;
    airy_u = airy_z * (2.0 / kAiryZMax) - 1.0;
}

namespace {

// A Chebyshev series in double-double by Clenshaw's recurrence.
DD chebyshev(const DD* c, int length, DD u) {
    DD b1{0.0, 0.0};
    DD b2{0.0, 0.0};
    const DD u2 = u * 2.0;
    for (int m = length - 1; m >= 1; --m) {
        const DD b = u2 * b1 - b2 + c[m];
        b2 = b1;
        b1 = b;
    }
    return u * b1 - b2 + c[0];
}

}  // namespace

// Zero k from the largest (k <= kAiryZeros) from its fits: t = 1 + z Y_k(z), the scaled weight
// z^(1/4) G_k(z).
Value HermiteData::airy(std::uint64_t k) const {
    const DD Y = chebyshev(kAiryY[k - 1], kAiryYLength[k - 1], airy_u);
    const DD G = chebyshev(kAiryG[k - 1], kAiryGLength[k - 1], airy_u);
    const DD x = sqrt_nu_dd + sqrt_nu_dd * (airy_z * Y);
    return finish((airy_root * G).hi, x);
}

// u - sin(u) as a double-double: to full precision where the node's plain weight is a double
// (exp(-x^2) is then taken at the unrounded zero), else from the double value.
DD u_minus_sin_for(double u, bool full) { return full ? u_minus_sin_dd(u) : dd(u_minus_sin(u)); }

// The last Newton step in double-double, so that the node is rounded once; the scaled weight
// moved with it.
Value HermiteData::positive(std::uint64_t k) const {
    if (k <= top_count) return airy(k);
    if (k <= top_from) {
        const double target = (static_cast<double>(k) - 0.25) * kPiDD.hi;
        const Solved r = solve_top(*this, target);
        const bool full = sqrt_nu * r.t < kPlainFrom;
        const DD T = times_pi(k, -0.25);
        if (!full && nu_dd.lo == 0.0) {
            // As in the middle form below: (nu/4) (2 phi - sin 2 phi) - T is exact, the rest
            // in double.
            const DD p = two_prod(0.25 * nu, u_minus_sin(2.0 * r.angle));
            const double F = ((p.hi - T.hi) + (p.lo - T.lo)) - r.t * r.X * r.ser.phase;
            const double delta = F / r.slope;
            // cos(phi - delta) = 1 - 2 sin^2(phi / 2) + delta sin phi - (delta^2 / 2) cos phi
            const double h = 0.5 * r.angle;
            const DD hs = two_sum(h, -u_minus_sin(h));
            const DD sq = two_prod(hs.hi, hs.hi);
            const DD c = two_sum(1.0, -2.0 * sq.hi);
            const double c_low = (c.lo - 2.0 * (sq.lo + 2.0 * (hs.hi * hs.lo))) +
                                 (r.s * delta - 0.5 * r.t * (delta * delta));
            const DD q = two_prod(sqrt_nu_dd.hi, c.hi);
            const DD x = quick_two_sum(q.hi, q.lo + (sqrt_nu_dd.hi * c_low + sqrt_nu_dd.lo * c.hi));
            return finish(scaled_after(*this, r, r.s * delta), x);
        }
        const DD F = quarter(nu_times_u_minus_sin(nu_dd, 2.0 * r.angle, full)) -
                     dd(r.t * r.X * r.ser.phase) - T;
        const double delta = dd_value(F) / r.slope;
        const double h = 0.5 * r.angle;
        const DD hs = dd(h) - u_minus_sin_for(h, full);
        const DD cosp = dd(1.0) - hs * hs * 2.0;
        // cos(phi - delta) = cos phi + delta sin phi - (delta^2 / 2) cos phi + ...
        const DD x = sqrt_nu_dd * (cosp + dd(r.s * delta) - dd(0.5 * r.t * (delta * delta)));
        return finish(scaled_after(*this, r, r.s * delta), x);
    }
    const std::uint64_t j = half + 1 - k;
    const bool even = n % 2 == 0;
    const double target = (even ? static_cast<double>(j) - 0.5 : static_cast<double>(j)) * kPiDD.hi;
    const Solved r = solve_middle(*this, target);
    const bool full = sqrt_nu * r.t < kPlainFrom;
    const DD T = times_pi(j, even ? -0.5 : 0.0);
    if (!full && nu_dd.lo == 0.0) {
        // The plain weight is below the doubles: x is needed to half an ulp, not beyond. The
        // products nu psi and (nu/4)(2 psi - sin 2 psi) are exact, their high parts cancel
        // against T exactly (Sterbenz), and the rest is far smaller, in double.
        const DD p = two_prod(nu, r.angle);
        // 2 psi - sin 2 psi again, with the C library's sine: the value of the last Newton step
        // (from sin psi cos psi) is up to 1.5 ulp off, enough to misround x.
        const DD q = two_prod(0.25 * nu, u_minus_sin(2.0 * r.angle));
        const double F = ((p.hi - T.hi) - q.hi) + (((p.lo - T.lo) - q.lo) + r.t * r.X * r.ser.phase);
        const double delta = F / r.slope;
        // sin(psi - delta) = psi - (psi - sin psi) - delta cos psi - (delta^2 / 2) sin psi
        const DD sp = two_sum(r.angle, -u_minus_sin(r.angle));
        const double sp_low = sp.lo - (r.s * delta + 0.5 * r.t * (delta * delta));
        const DD xq = two_prod(sqrt_nu_dd.hi, sp.hi);
        const DD x = quick_two_sum(xq.hi, xq.lo + (sqrt_nu_dd.hi * sp_low + sqrt_nu_dd.lo * sp.hi));
        return finish(scaled_after(*this, r, -(r.s * delta)), x);
    }
    const DD F = nu_dd * r.angle - quarter(nu_times_u_minus_sin(nu_dd, 2.0 * r.angle, full)) +
                 dd(r.t * r.X * r.ser.phase) - T;
    const double delta = dd_value(F) / r.slope;
    const DD sinp = dd(r.angle) - u_minus_sin_for(r.angle, full);
    // sin(psi - delta) = sin psi - delta cos psi - (delta^2 / 2) sin psi + ...
    const DD x = sqrt_nu_dd * (sinp - dd(r.s * delta) - dd(0.5 * r.t * (delta * delta)));
    return finish(scaled_after(*this, r, -(r.s * delta)), x);
}

Value HermiteData::middle() const {
    const double scaled = kPiDD.hi / (sqrt_nu * series(0.0, nu).s);
    return {0.0, 0.0, scaled};
}

}  // namespace lenqua::hermite

namespace lenqua {

template <HermiteKind Kind>
HermiteRule<Kind>::HermiteRule(std::uint64_t n) : data_(std::make_shared<hermite::HermiteData>(n)) {}

template <HermiteKind Kind>
std::uint64_t HermiteRule<Kind>::size() const noexcept {
    return data_->n;
}

template <HermiteKind Kind>
double HermiteRule<Kind>::mass() noexcept {
    // sqrt(pi) and sqrt(2 pi), each the nearest double.
    return Kind == HermiteKind::physicists ? 0x1.c5bf891b4ef6bp+0 : 0x1.40d931ff62706p+1;
}

namespace {
template <HermiteKind Kind>
hermite::Kernel kernel(const hermite::HermiteData& d, WeightForm form) {
    return {&d, form, Kind == HermiteKind::probabilists};
}
}  // namespace

template <HermiteKind Kind>
Node HermiteRule<Kind>::node(std::uint64_t i, WeightForm form) const {
    return detail::checked_node(kernel<Kind>(*data_, form), i);
}

template <HermiteKind Kind>
Rule HermiteRule<Kind>::piece(std::uint64_t start, std::uint64_t stop, WeightForm form) const {
    return detail::fill_slots(kernel<Kind>(*data_, form), start, stop);
}

template <HermiteKind Kind>
void HermiteRule<Kind>::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w,
                                   WeightForm form) const {
    detail::fill_slots_into(kernel<Kind>(*data_, form), start, stop, x, w);
}

template <HermiteKind Kind>
std::pair<std::uint64_t, std::uint64_t> HermiteRule<Kind>::significant(double threshold) const {
    if (!(threshold >= 0.0)) {
        throw std::invalid_argument("threshold must be a number >= 0 (got threshold=" +
                                    std::to_string(threshold) + ")");
    }
    const hermite::Kernel k = kernel<Kind>(*data_, WeightForm::plain);
    const std::uint64_t n = data_->n;
    const std::uint64_t half = data_->half;
    // The negative nodes are slots 0 ... half - 1 with weights increasing towards the middle:
    // the first slot above the threshold by bisection.
    std::uint64_t lo = 0;
    std::uint64_t hi = half;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (k.slot(mid).weight > threshold) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    if (lo < half) return {lo, n - lo};
    if (n % 2 == 1 && k.slot(half).weight > threshold) return {half, half + 1};
    return {n / 2, n / 2};
}

template class HermiteRule<HermiteKind::physicists>;
template class HermiteRule<HermiteKind::probabilists>;

}  // namespace lenqua
