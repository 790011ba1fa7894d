// The zeros of L_n^alpha for small orders from the three-term recurrence of the monic Laguerre
// polynomials
//     p_0 = 1,  p_(j+1) = (x - c_j) p_j - d_j p_(j-1),  c_j = 2j + alpha + 1,  d_j = j (j + alpha),
// which satisfy x p_n' = n p_n + d_n p_(n-1) for every x. All n zeros are refined together:
// starts from the WKB phase of the differential equation, Newton's method in double on every
// zero at once (independent evaluations interleave, so the O(n) recurrence runs at the
// processor's throughput rather than its latency), then one Halley step whose residual p_n is
// evaluated in double-double, which leaves an error far below a unit in the last place, also
// for the tiny first zero when alpha is near -1. Christoffel-Darboux gives the weight
//     w = h_(n-1) / (p_(n-1) p_n') = h_(n-1) x / (d_n p_(n-1)^2),
//     h_(n-1) = Gamma(alpha + 1) d_1 ... d_(n-1),
// formed as a mantissa and a binary exponent, so that the plain weight underflows only where
// the exact one does and the scaled and logarithmic forms keep their relative accuracy.
//
// Every expression is written one rounded operation at a time, in a fixed order, and the order
// of the points does not change the arithmetic done for each, so that the results are the same
// bits on every machine and for any number of threads (the targets are built with
// -ffp-contract=off).
#include "laguerre/recurrence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/dd_math.hpp"

namespace lenqua::laguerre {
namespace {

using detail::kLn2DD;

// Values are rescaled by 2^-+kShift when they leave [2^-kShift, 2^kShift]; every kCheck steps
// suffices, since one step multiplies them by less than 2^40 within the orders served.
constexpr int kShift = 500;
constexpr double kBig = 0x1p500;
constexpr double kSmall = 0x1p-500;
constexpr int kCheck = 8;
// Newton in double stops once its step is below kTolerance x (its error is then of order
// (x / spacing) kTolerance^2 x); the double-double step after it is repeated while above kRedo x,
// and its Halley form leaves an error of third order in the step.
constexpr double kTolerance = 0x1p-24;
constexpr double kRedo = 0x1p-36;
constexpr int kMaxSweeps = 60;
// Points refined together in one double-double pass.
constexpr int kLanes = 4;

struct Coefficients {
    std::vector<double> ch, cl, dh, dl;  // c_j and d_j (d_0 = 0), j < n, as hi + lo
    std::vector<double> dsh, dsl;        // Dekker's halves of dh
    DD dn;                               // d_n
    int n = 0;

    Coefficients(int n_, double alpha) : n(n_) {
        ch.resize(n);
        cl.resize(n);
        dh.resize(n);
        dl.resize(n);
        dsh.resize(n);
        dsl.resize(n);
        for (int j = 0; j < n; ++j) {
            const double dj = static_cast<double>(j);
            const DD c = two_sum(alpha, 2.0 * dj + 1.0);
            const DD d = two_sum(alpha, dj) * dj;
            ch[j] = c.hi;
            cl[j] = c.lo;
            dh[j] = d.hi;
            dl[j] = d.lo;
            detail::split(d.hi, dsh[j], dsl[j]);
        }
        dn = two_sum(alpha, static_cast<double>(n)) * static_cast<double>(n);
    }
};

// p_n and p_(n-1) (the same power of two apart for each point) at the m points x, in double.
void evaluate(const Coefficients& co, const double* x, int m, double* pn, double* pm) {
    std::fill(pm, pm + m, 0.0);
    std::fill(pn, pn + m, 1.0);
    for (int j = 0; j < co.n; ++j) {
        const double c = co.ch[j];
        const double d = co.dh[j];
        for (int i = 0; i < m; ++i) {
            const double next = (x[i] - c) * pn[i] - d * pm[i];
            pm[i] = pn[i];
            pn[i] = next;
        }
        if (j % kCheck == kCheck - 1) {
            for (int i = 0; i < m; ++i) {
                const double size = std::fabs(pn[i]) + std::fabs(pm[i]);
                if (!(size < kBig && size > kSmall) && size > 0.0) {
                    const double scale = size < 1.0 ? kBig : kSmall;
                    pn[i] = pn[i] * scale;
                    pm[i] = pm[i] * scale;
                }
            }
        }
    }
}

// p_n and p_(n-1) in double-double at the m points x, each to be multiplied by 2^exponent[i].
// The values are carried as hi + lo in separate arrays, kLanes points at a time, with the
// error-free product and sum of the leading parts and the low parts' terms in double (the
// products of two low parts, below 2^-100 of the result, are left out); each new value is
// renormalised.
void evaluate_dd(const Coefficients& co, const double* x, int m, DD* pn, DD* pm, long* exponent) {
    for (int start = 0; start < m; start += kLanes) {
        const int width = std::min(kLanes, m - start);
        double xs[kLanes];
        double h0[kLanes], l0[kLanes], h1[kLanes], l1[kLanes];
        double s0h[kLanes], s0l[kLanes];  // Dekker's halves of h0
        long ex[kLanes];
        for (int l = 0; l < kLanes; ++l) {
            xs[l] = x[start + (l < width ? l : 0)];
            h0[l] = 0.0;
            l0[l] = 0.0;
            h1[l] = 1.0;
            l1[l] = 0.0;
            s0h[l] = 0.0;
            s0l[l] = 0.0;
            ex[l] = 0;
        }
        for (int j = 0; j < co.n; ++j) {
            const double ch = co.ch[j];
            const double cl = co.cl[j];
            const double dh = co.dh[j];
            const double dl = co.dl[j];
            const double dsh = co.dsh[j];
            const double dsl = co.dsl[j];
            for (int l = 0; l < kLanes; ++l) {
                // x - c_j = xh + xl.
                const double xh = xs[l] - ch;
                const double bb = xh - xs[l];
                const double xl = ((xs[l] - (xh - bb)) + (-ch - bb)) - cl;
                // Dekker's halves of xh and h1.
                const double tx = 134217729.0 * xh;
                const double xsh = tx - (tx - xh);
                const double xsl = xh - xsh;
                const double t1 = 134217729.0 * h1[l];
                const double s1h = t1 - (t1 - h1[l]);
                const double s1l = h1[l] - s1h;
                // xh h1 = p1 + e1 and dh h0 = p2 + e2 exactly.
                const double p1 = xh * h1[l];
                const double e1 = ((xsh * s1h - p1) + xsh * s1l + xsl * s1h) + xsl * s1l;
                const double p2 = dh * h0[l];
                const double e2 =
                    ((dsh * s0h[l] - p2) + dsh * s0l[l] + dsl * s0h[l]) + dsl * s0l[l];
                // p1 - p2 = s + es exactly.
                const double s = p1 - p2;
                const double sb = s - p1;
                const double es = (p1 - (s - sb)) + (-p2 - sb);
                const double low = ((e1 - e2) + es) +
                                   ((xh * l1[l] + xl * h1[l]) - (dh * l0[l] + dl * h0[l]));
                const double hi = s + low;
                const double lo = low - (hi - s);
                h0[l] = h1[l];
                l0[l] = l1[l];
                s0h[l] = s1h;
                s0l[l] = s1l;
                h1[l] = hi;
                l1[l] = lo;
            }
            if (j % kCheck == kCheck - 1) {
                for (int l = 0; l < kLanes; ++l) {
                    const double size = std::fabs(h1[l]) + std::fabs(h0[l]);
                    if (!(size < kBig && size > kSmall) && size > 0.0) {
                        const int shift = size < 1.0 ? kShift : -kShift;
                        h0[l] = std::ldexp(h0[l], shift);
                        l0[l] = std::ldexp(l0[l], shift);
                        h1[l] = std::ldexp(h1[l], shift);
                        l1[l] = std::ldexp(l1[l], shift);
                        const double t0 = 134217729.0 * h0[l];
                        s0h[l] = t0 - (t0 - h0[l]);
                        s0l[l] = h0[l] - s0h[l];
                        ex[l] -= shift;
                    }
                }
            }
        }
        for (int l = 0; l < width; ++l) {
            pn[start + l] = {h1[l], l1[l]};
            pm[start + l] = {h0[l], l0[l]};
            exponent[start + l] = ex[l];
        }
    }
}

// Starting values: the zeros of the WKB approximation of u = x^((alpha+1)/2) e^(-x/2) L_n^alpha,
// u'' + Q u = 0 with Q = (nu x - x^2 - alpha^2) / (4 x^2) (Langer's alpha^2 in place of
// alpha^2 - 1; alpha taken as 0 when negative). Q > 0 between a and b = m -+ h, m = nu/2,
// h = sqrt(m^2 - alpha^2); with x = a + h (1 - cos phi) the phase from a is
//     Phi(phi) = (m phi + h sin phi) / 2 - alpha atan(sqrt(b/a) tan(phi/2)),
// Phi(pi) = (n + 1/2) pi, and zero k lies near Phi = (k - 1/4) pi ((k + alpha/2 - 1/4) pi for
// negative alpha). Each is solved by Newton's method in phi kept in a bracket, to a small
// fraction of the spacing.
void starts(const LaguerreData& data, std::vector<double>& x) {
    const int n = static_cast<int>(data.n);
    const double nu = data.nu_d;
    const double alpha = data.alpha;
    const double al = alpha > 0.0 ? alpha : 0.0;
    const double m = 0.5 * nu;
    const double h = std::sqrt((m - al) * (m + al));
    const double a = (al * al) / (m + h);
    const double sa = std::sqrt(a);
    const double sb = std::sqrt(m + h);
    const double shift = alpha > 0.0 ? -0.25 : 0.5 * alpha - 0.25;
    auto phase = [&](double phi, double& value, double& slope, double& x_out) {
        const double s2 = std::sin(0.5 * phi);
        const double c2 = std::cos(0.5 * phi);
        const double sin_phi = 2.0 * (s2 * c2);
        const double xv = a + 2.0 * (h * (s2 * s2));
        value = 0.5 * (m * phi + h * sin_phi);
        if (al > 0.0) value = value - al * std::atan2(sb * s2, sa * c2);
        slope = (0.5 * (h * h)) * (sin_phi * sin_phi) / xv;
        x_out = xv;
    };
    const double total = 0.5 * kPiDD.hi * (m - al);  // Phi(pi)
    double lo = 0.0;
    double guess = 0.0;
    for (int k = 0; k < n; ++k) {
        const double target = (static_cast<double>(k + 1) + shift) * kPiDD.hi;
        double hi = kPiDD.hi;
        double phi = k == 0 ? kPiDD.hi * (target / total) : guess;
        if (!(phi > lo && phi < hi)) phi = 0.5 * (lo + hi);
        double value = 0.0, slope = 0.0, xv = 0.0;
        for (int it = 0; it < 60; ++it) {
            phase(phi, value, slope, xv);
            const double f = value - target;
            if (f < 0.0) {
                lo = phi;
            } else {
                hi = phi;
            }
            double next = phi - f / slope;
            const bool close = std::fabs(f) < 0.05;
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (close || hi - lo < 1e-14) {
                phi = next;
                break;
            }
            phi = next;
        }
        phase(phi, value, slope, xv);
        x[k] = xv;
        lo = phi;
        guess = phi + kPiDD.hi / slope;
    }
}

}  // namespace

std::vector<Entry> recurrence_zeros(const LaguerreData& data) {
    if (data.n == 0 || data.n > kMaxRecurrenceOrderLargeAlpha) return {};
    const int n = static_cast<int>(data.n);
    const double alpha = data.alpha;
    const double nd = static_cast<double>(n);
    const Coefficients co(n, alpha);

    std::vector<double> x(n);
    starts(data, x);

    // Newton's method in double on the zeros not yet settled, each step at most half the way to
    // a neighbour so that no two meet.
    std::vector<int> active(n);
    for (int k = 0; k < n; ++k) active[k] = k;
    std::vector<double> xa(n), pn(n), pm(n);
    const double dn = co.dn.hi;
    for (int sweep = 0; !active.empty(); ++sweep) {
        if (sweep == kMaxSweeps) return {};
        const int m = static_cast<int>(active.size());
        for (int i = 0; i < m; ++i) xa[i] = x[active[i]];
        evaluate(co, xa.data(), m, pn.data(), pm.data());
        int kept = 0;
        for (int i = 0; i < m; ++i) {
            const int k = active[i];
            const double xk = xa[i];
            double move = -(xk * pn[i]) / (nd * pn[i] + dn * pm[i]);
            if (!std::isfinite(move)) return {};
            const bool done = std::fabs(move) <= kTolerance * xk;
            if (move > 0.0 && k + 1 < n) move = std::min(move, 0.5 * (x[k + 1] - xk));
            if (move < 0.0) move = std::max(move, -0.5 * (k > 0 ? xk - x[k - 1] : xk));
            x[k] = xk + move;
            if (!done) active[kept++] = k;
        }
        active.resize(kept);
    }

    // The step with a double-double residual, repeated for the points that move further.
    std::vector<DD> qn(n), qm(n);
    std::vector<long> ex(n);
    std::vector<double> delta(n);
    evaluate_dd(co, x.data(), n, qn.data(), qm.data(), ex.data());
    std::vector<int> redo;
    for (int it = 0;; ++it) {
        redo.clear();
        for (int k = 0; k < n; ++k) {
            const double step = -(x[k] * qn[k].hi) / (nd * qn[k].hi + dn * qm[k].hi);
            if (!std::isfinite(step)) return {};
            delta[k] = step;
            if (std::fabs(step) > kRedo * x[k]) redo.push_back(k);
        }
        if (redo.empty()) break;
        if (it == 3) return {};
        const int m = static_cast<int>(redo.size());
        for (int i = 0; i < m; ++i) xa[i] = x[redo[i]] + delta[redo[i]];
        std::vector<DD> rn(m), rm(m);
        std::vector<long> re(m);
        evaluate_dd(co, xa.data(), m, rn.data(), rm.data(), re.data());
        for (int i = 0; i < m; ++i) {
            const int k = redo[i];
            x[k] = xa[i];
            qn[k] = rn[i];
            qm[k] = rm[i];
            ex[k] = re[i];
        }
    }
    // A zero lies within n |p_n / p_n'| of each point: the n points are the n zeros, ascending,
    // when those intervals are disjoint.
    for (int k = 0; k < n; ++k) {
        const double lower = k == 0 ? 0.0 : x[k - 1] + 2.0 * nd * std::fabs(delta[k - 1]);
        if (!(x[k] - 2.0 * nd * std::fabs(delta[k]) > lower)) return {};
    }

    // h_(n-1) = Gamma(alpha + 1) d_1 ... d_(n-1) as a mantissa times 2^h_exp.
    const DD log_gamma = detail::lgamma(two_sum(alpha, 1.0));
    const double e0 = std::floor(log_gamma.hi / kLn2DD.hi);
    DD hm = detail::exp(log_gamma - kLn2DD * e0);
    long h_exp = static_cast<long>(e0);
    for (int j = 1; j < n; ++j) {
        hm = hm * DD{co.dh[j], co.dl[j]};
        int e = 0;
        std::frexp(hm.hi, &e);
        hm = detail::ldexp(hm, -e);
        h_exp += e;
    }

    std::vector<Entry> out(n);
    for (int k = 0; k < n; ++k) {
        // Derivatives from x p_n' = n p_n + d_n p_(n-1) and x p_(n-1)' = (x - n - alpha) p_(n-1)
        // - p_n, differentiated once more: Halley's step from the double-double residual, whose
        // error is of third order (Newton's second-order error, relative (x / spacing)
        // (step / x)^2, would reach the weight through x at the largest zeros), and p_(n-1)
        // carried to the zero to second order.
        const double xk = x[k];
        const double pn_k = qn[k].hi;
        const double pm_k = qm[k].hi;
        const double shifted = (xk - nd) - alpha;
        const double d1 = (nd * pn_k + dn * pm_k) / xk;
        const double m1 = (shifted * pm_k - pn_k) / xk;
        const double d2 = ((nd - 1.0) * d1 + dn * m1) / xk;
        const double m2 = (pm_k + (shifted - 1.0) * m1 - d1) / xk;
        const double step = delta[k] / (1.0 + delta[k] * (0.5 * d2 / d1));
        const DD node = two_sum(xk, step);
        DD prev = qm[k] + step * (m1 + (0.5 * step) * m2);
        int pe = 0;
        std::frexp(prev.hi, &pe);
        prev = detail::ldexp(prev, -pe);
        DD ratio = (hm * node) / (co.dn * (prev * prev));
        long e = h_exp - 2 * (ex[k] + pe);
        int re = 0;
        std::frexp(ratio.hi, &re);
        if (std::ldexp(ratio.hi, -re) < 0.7071067811865476) --re;
        ratio = detail::ldexp(ratio, -re);
        e += re;
        Entry& o = out[k];
        o.x = node.hi;
        o.weight = std::ldexp(ratio.hi, static_cast<int>(std::clamp(e, -3000L, 3000L)));
        const DD log_w =
            kLn2DD * static_cast<double>(e) + (std::log(ratio.hi) + ratio.lo / ratio.hi);
        o.log_weight = log_w.hi;
        const DD log_scaled = log_w + node;
        o.scaled = std::exp(log_scaled.hi) * (1.0 + log_scaled.lo);
    }
    return out;
}

}  // namespace lenqua::laguerre
