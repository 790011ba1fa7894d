// The Gauss-Hermite rules: the per-rule data (the largest zeros, by integrating the differential
// equation once) and each node of the bulk by Newton's method on the phase (kernel.hpp).
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hermite/kernel.hpp"
#include "common/fill.hpp"
#include "common/kepler.hpp"
#include "lenqua/hermite.hpp"

namespace lenqua::hermite {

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

// A Taylor step of f'' = (a y + b y^2) f about yc, for steps up to h: the terms c_m h^m fall
// roughly like 1/m! (h sqrt|q| <= 1), and the series ends once two in a row are below 2^-110 of
// the first two (at most kOrder terms).
constexpr int kOrder = 40;
struct Taylor {
    DD c[kOrder + 1];
    int order = kOrder;
    DD value(DD h) const {
        DD p = c[order];
        for (int m = order - 1; m >= 0; --m) p = p * h + c[m];
        return p;
    }
    DD slope(DD h) const {
        DD p = c[order] * static_cast<double>(order);
        for (int m = order - 1; m >= 1; --m) p = p * h + c[m] * static_cast<double>(m);
        return p;
    }
};

// 1 / ((m + 2)(m + 1)) to double-double, m = 0 ... kOrder - 2.
struct Reciprocals {
    DD r[kOrder - 1];
    Reciprocals() {
        for (int m = 0; m + 2 <= kOrder; ++m) r[m] = dd(1.0) / static_cast<double>((m + 2) * (m + 1));
    }
};

Taylor taylor(DD a, DD b, DD yc, DD f0, DD f1, double h) {
    static const Reciprocals inverse;
    Taylor T;
    const DD q0 = a * yc + b * yc * yc;
    const DD q1 = a + b * yc * 2.0;
    const DD q2 = b;
    T.c[0] = f0;
    T.c[1] = f1;
    const double scale = 0x1p-110 * (std::fabs(f0.hi) + std::fabs(f1.hi) * h);
    double hm = h;  // h^(m + 1)
    int small = 0;
    for (int m = 0; m + 2 <= kOrder; ++m) {
        DD acc = q0 * T.c[m];
        if (m >= 1) acc = acc + q1 * T.c[m - 1];
        if (m >= 2) acc = acc + q2 * T.c[m - 2];
        T.c[m + 2] = acc * inverse.r[m];
        hm = hm * h;
        small = std::fabs(T.c[m + 2].hi) * hm < scale ? small + 1 : 0;
        if (small == 2) {
            T.order = m + 2;
            break;
        }
    }
    return T;
}

}  // namespace

HermiteData::HermiteData(std::uint64_t n_) : n(n_) {
    half = n / 2;
    nu_dd = dd_from_u64(n) * 2.0 + 1.0;
    nu = nu_dd.hi;
    const double r0 = std::sqrt(nu);
    sqrt_nu_dd = dd(r0) + (nu_dd - two_prod(r0, r0)) / (2.0 * r0);
    sqrt_nu = sqrt_nu_dd.hi;
    sigma = std::cbrt(1.0 / (2.0 * sqrt_nu));
    top_from = n / 8;
    if (n <= kTabulatedUpTo) return;

    // The start of the integration: midway (in phase) between zeros K and K + 1 from the top,
    // the first such point where the expansion holds.
    std::uint64_t K = 8;
    Solved st{};
    for (;; ++K) {
        st = solve_top(*this, (static_cast<double>(K) + 0.25) * kPiDD.hi);
        if (st.X >= kStartX) break;
    }
    if (top_from < K) top_from = K;
    const double phi = st.angle;
    const DD half_sin = dd(0.5 * phi) - u_minus_sin_dd(0.5 * phi);
    // The Airy variable's equation f'' = (a y + b y^2) f, a = 2 sqrt(nu) sigma^3, b = sigma^4,
    // with the powers of the double sigma kept exact to double-double.
    const DD sigma2 = two_prod(sigma, sigma);
    const DD a = sqrt_nu_dd * (sigma2 * sigma) * 2.0;
    const DD b = sigma2 * sigma2;
    const DD ys = -(sqrt_nu_dd * (half_sin * half_sin) * 2.0) / sigma;
    const DD phase = (nu_dd * u_minus_sin_dd(2.0 * phi)) * 0.25 - dd(st.t * st.X * st.ser.phase) +
                     kQuarterPiDD;
    const double r = dd_value(phase - kPiDD * (static_cast<double>(K) + 0.5));
    const double wx = sqrt_nu * st.s * st.ser.s;
    const double u = st.t * st.t;
    const double s2 = st.s * st.s;
    const double slope_ratio = (-st.t / s2 + series_slope(st.t, u, s2, st.X) / st.ser.s) / sqrt_nu;
    const double M = std::sqrt(2.0 / (kPiDD.hi * wx));
    const double f0 = M * std::cos(r);
    const double fx = M * (-0.5 * slope_ratio) * std::cos(r) + M * wx * std::sin(r);
    DD y = ys;
    DD f = dd(f0);
    DD fy = dd(sigma * fx);
    top.resize(K);
    std::uint64_t found = 0;
    while (found < K) {
        if (y.hi > 8.0) throw std::logic_error("hermite: the largest zeros were not found");
        const DD q = a * y + b * y * y;
        const double h = 1.0 / std::sqrt(std::fmax(std::fabs(q.hi), 1.0));
        const Taylor T = taylor(a, b, y, f, fy, h);
        const DD fh = T.value(dd(h));
        if ((fh.hi < 0.0) != (f.hi < 0.0) && fh.hi != 0.0) {
            // Newton's method from the secant, until the step is below 1e-32 of z.
            DD z = dd(h * f.hi / (f.hi - fh.hi));
            for (int it = 0; it < 8; ++it) {
                const DD step = T.value(z) / T.slope(z);
                z = z - step;
                if (std::fabs(step.hi) <= 1e-32 * std::fabs(z.hi)) break;
            }
            const DD slope = T.slope(z);
            const DD yk = y + z;
            const DD xk = sqrt_nu_dd + yk * sigma;
            const double sl = dd_value(slope);
            const double scaled = 2.0 * sigma * sigma / (sl * sl);
            top[K - 1 - found] = finish(scaled, xk);
            ++found;
        }
        f = fh;
        fy = T.slope(dd(h));
        y = y + h;
    }
}

// u - sin(u) as a double-double: to full precision where the node's plain weight is a double
// (exp(-x^2) is then taken at the unrounded zero), else from the double value.
DD u_minus_sin_for(double u, bool full) { return full ? u_minus_sin_dd(u) : dd(u_minus_sin(u)); }

// The last Newton step in double-double, so that the node is rounded once; the scaled weight
// moved with it.
Value HermiteData::positive(std::uint64_t k) const {
    if (k <= top.size()) return top[k - 1];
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
