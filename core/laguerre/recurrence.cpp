// The zeros of L_n^alpha for small orders from the three-term recurrence of the monic Laguerre
// polynomials
//     p_0 = 1,  p_(j+1) = (x - c_j) p_j - d_j p_(j-1),  c_j = 2j + alpha + 1,  d_j = j (j + alpha),
// which satisfy x p_n' = n p_n + d_n p_(n-1) for every x. Each zero is found on its own, so that a
// node costs O(n) and depends on its slot alone: a start from the WKB phase of the differential
// equation, Newton's method in double kept inside a bracket that the Sturm count proves (the
// sign changes of p_0(x) ... p_n(x) count the zeros above x), ended by a count on the far side of
// the last step that proves the zero between, then a Halley step whose residual p_n is evaluated
// in double-double, which leaves an error far below a unit in the last place, also for the tiny
// first zero when alpha is near -1. Christoffel-Darboux gives the weight
//     w = h_(n-1) / (p_(n-1) p_n') = h_(n-1) x / (d_n p_(n-1)^2),
//     h_(n-1) = Gamma(alpha + 1) d_1 ... d_(n-1),
// formed as a mantissa and a binary exponent, so that the plain weight underflows only where
// the exact one does and the scaled and logarithmic forms keep their relative accuracy.
//
// Zeros asked for together are refined side by side (independent evaluations interleave, so the
// O(n) recurrence runs at the processor's throughput rather than its latency), each with exactly
// the arithmetic it would have alone. Every expression is written one rounded operation at a
// time, in a fixed order, so that the results are the same bits on every machine, for any number
// of threads and any grouping of the slots (the targets are built with -ffp-contract=off).
#include "laguerre/recurrence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dd_math.hpp"

namespace lenqua::laguerre {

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
// The smallest distance from the last Newton point at which the count is taken again, relative:
// far below the zeros' spacing, far above the error of the converged step.
constexpr double kProbe = 0x1p-40;
// A bracket this narrow, relative, ends the search without Newton's step.
constexpr double kNarrow = 0x1p-44;
constexpr int kMaxEvaluations = 400;
constexpr int kMaxRedo = 4;
// The start's Newton iterations on the WKB phase end once the phase is within this of its
// target (radians; the zeros lie pi apart).
constexpr double kStartClose = 0.05;
// Points refined together: kLanes in double-double, kDoubleLanes in double.
constexpr int kLanes = 4;
constexpr int kDoubleLanes = 8;

struct Recurrence {
    std::vector<double> ch, cl, dh, dl;  // c_j and d_j (d_0 = 0), j < n, as hi + lo
    std::vector<double> dsh, dsl;        // Dekker's halves of dh
    DD dn;                               // d_n
    int n = 0;
    // h_(n-1) = hm 2^h_exp.
    DD hm;
    long h_exp = 0;
    // The WKB phase (see start below).
    double m = 0.0, h = 0.0, a = 0.0, sa = 0.0, sb = 0.0, al = 0.0, shift = 0.0, total = 0.0;
    double upper = 0.0;  // above every zero

    Recurrence(const LaguerreData& data);
};

namespace {

// p_n and p_(n-1) (the same power of two apart for each point) at the m points x, in double, and
// the number of sign changes in p_0(x) ... p_n(x): the zeros of p_n above x.
void evaluate(const Recurrence& co, const double* x, int m, double* pn, double* pm, int* count) {
    std::fill(pm, pm + m, 0.0);
    std::fill(pn, pn + m, 1.0);
    std::fill(count, count + m, 0);
    for (int j = 0; j < co.n; ++j) {
        const double c = co.ch[j];
        const double d = co.dh[j];
        for (int i = 0; i < m; ++i) {
            const double next = (x[i] - c) * pn[i] - d * pm[i];
            // A p_j that is exactly 0 counts as positive: p_(j-1) and p_(j+1) then have opposite
            // signs, and the pair counts one change either way.
            count[i] += std::signbit(next) != std::signbit(pn[i]) ? 1 : 0;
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
void evaluate_dd(const Recurrence& co, const double* x, int m, DD* pn, DD* pm, long* exponent) {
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

// The start for zero k (0-based): the zero of the WKB approximation of
// u = x^((alpha+1)/2) e^(-x/2) L_n^alpha, u'' + Q u = 0 with Q = (nu x - x^2 - alpha^2) / (4 x^2)
// (Langer's alpha^2 in place of alpha^2 - 1; alpha taken as 0 when negative). Q > 0 between a
// and b = m -+ h, m = nu/2, h = sqrt(m^2 - alpha^2); with x = a + h (1 - cos phi) the phase from
// a is
//     Phi(phi) = (m phi + h sin phi) / 2 - alpha atan(sqrt(b/a) tan(phi/2)),
// increasing from 0 to Phi(pi) = (n + 1/2) pi, and zero k lies near Phi = (k + 3/4) pi
// ((k + alpha/2 + 3/4) pi for negative alpha). Solved by Newton's method in phi kept in a
// bracket, to a small fraction of the spacing.
double start(const Recurrence& co, int k) {
    auto phase = [&](double phi, double& value, double& slope) {
        const double s2 = std::sin(0.5 * phi);
        const double c2 = std::cos(0.5 * phi);
        const double sin_phi = 2.0 * (s2 * c2);
        const double xv = co.a + 2.0 * (co.h * (s2 * s2));
        value = 0.5 * (co.m * phi + co.h * sin_phi);
        if (co.al > 0.0) value = value - co.al * std::atan2(co.sb * s2, co.sa * c2);
        slope = (0.5 * (co.h * co.h)) * (sin_phi * sin_phi) / xv;
        return xv;
    };
    const double target = (static_cast<double>(k + 1) + co.shift) * kPiDD.hi;
    double lo = 0.0;
    double hi = kPiDD.hi;
    double phi = kPiDD.hi * (target / co.total);
    if (!(phi > lo && phi < hi)) phi = 0.5 * (lo + hi);
    double value = 0.0, slope = 0.0;
    for (int it = 0; it < 60; ++it) {
        phase(phi, value, slope);
        const double f = value - target;
        if (f < 0.0) {
            lo = phi;
        } else {
            hi = phi;
        }
        double next = phi - f / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        phi = next;
        if (std::fabs(f) < kStartClose || hi - lo < 1e-14) break;
    }
    return phase(phi, value, slope);
}

// The search for one zero in double: the bracket (lo, hi) that the counts have proven, the
// point x of the next evaluation and, while the last count is checked, the point it checks.
struct Search {
    int slot = -1;
    double x = 0.0, lo = 0.0, hi = 0.0;
    double origin = 0.0;  // the converged Newton point whose step is being checked
    double result = 0.0;
    bool checking = false;
    int evaluations = 0;
};

// One evaluation at s.x for search s: whether the zero is now settled (in s.result).
bool advance(const Recurrence& co, Search& s, double pn, double pm, int count) {
    const int above = co.n - 1 - s.slot;  // the zeros above zero s.slot
    const double x = s.x;
    // Zero s.slot lies in (lo, hi]: above x where more than `above` zeros are.
    if (count > above) {
        s.lo = std::fmax(s.lo, x);
    } else {
        s.hi = std::fmin(s.hi, x);
    }
    if (s.checking) {
        s.checking = false;
        if (s.lo >= std::fmin(s.origin, x) && s.hi <= std::fmax(s.origin, x) &&
            s.result > s.lo && s.result < s.hi) {
            return true;
        }
        // The zero lies beyond: this evaluation serves the next Newton step.
    }
    if (++s.evaluations > kMaxEvaluations) {
        throw std::runtime_error("Laguerre rule: the recurrence's search for zero " +
                                 std::to_string(s.slot + 1) + " did not settle");
    }
    const double nd = static_cast<double>(co.n);
    const double move = -(x * pn) / (nd * pn + co.dn.hi * pm);
    const double next = x + move;
    const bool finite = std::isfinite(move);
    if ((count == above || count == above + 1) && finite && std::fabs(move) <= kTolerance * x &&
        next > s.lo && next < s.hi) {
        s.result = next;
        // The count on the far side of the zero, at twice the step, proves it in between; a
        // bracket end already there proves it without an evaluation.
        const double reach = std::fmax(2.0 * std::fabs(move), kProbe * x);
        const double probe = count > above ? x + reach : x - reach;
        if (count > above ? s.hi <= probe : s.lo >= probe) return true;
        s.origin = x;
        s.x = probe;
        s.checking = true;
        return false;
    }
    if (s.hi - s.lo <= kNarrow * s.hi) {
        s.result = 0.5 * (s.lo + s.hi);
        return true;
    }
    s.x = finite && next > s.lo && next < s.hi ? next : 0.5 * (s.lo + s.hi);
    return false;
}

// Zeros first ... first + count - 1 (count <= kChunk) in double, each within about 2^-40 of
// itself, kDoubleLanes searches side by side: a lane whose zero settles takes the next one.
constexpr int kChunk = 64;
void double_zeros(const Recurrence& co, int first, int count, double* out) {
    Search lanes[kDoubleLanes];
    int next = first;
    const int end = first + count;
    double xs[kDoubleLanes], pn[kDoubleLanes], pm[kDoubleLanes];
    int counts[kDoubleLanes], index[kDoubleLanes];
    for (;;) {
        int m = 0;
        for (int l = 0; l < kDoubleLanes; ++l) {
            Search& s = lanes[l];
            if (s.slot < 0 && next < end) {
                s = Search{};
                s.slot = next++;
                s.hi = co.upper;
                s.x = start(co, s.slot);
                if (!(s.x > s.lo && s.x < s.hi)) s.x = 0.5 * (s.lo + s.hi);
            }
            if (s.slot >= 0) {
                xs[m] = s.x;
                index[m++] = l;
            }
        }
        if (m == 0) return;
        evaluate(co, xs, m, pn, pm, counts);
        for (int i = 0; i < m; ++i) {
            Search& s = lanes[index[i]];
            if (advance(co, s, pn[i], pm[i], counts[i])) {
                out[s.slot - first] = s.result;
                s.slot = -1;
            }
        }
    }
}

}  // namespace

Recurrence::Recurrence(const LaguerreData& data) : n(static_cast<int>(data.n)) {
    const double alpha = data.alpha;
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
    // h_(n-1) = Gamma(alpha + 1) d_1 ... d_(n-1).
    const DD log_gamma = detail::lgamma(two_sum(alpha, 1.0));
    const double e0 = std::floor(log_gamma.hi / kLn2DD.hi);
    hm = detail::exp(log_gamma - kLn2DD * e0);
    h_exp = static_cast<long>(e0);
    // Each d_j is below 2^24, so eight factors keep hm below 2^200; scaling by powers of two is
    // exact, so rescaling every kCheck factors gives the same bits as after each.
    for (int j = 1; j < n; ++j) {
        hm = hm * DD{dh[j], dl[j]};
        if (j % kCheck == 0 || j == n - 1) {
            int e = 0;
            std::frexp(hm.hi, &e);
            hm = detail::ldexp(hm, -e);
            h_exp += e;
        }
    }
    const double nu = data.nu_d;
    al = alpha > 0.0 ? alpha : 0.0;
    m = 0.5 * nu;
    h = std::sqrt((m - al) * (m + al));
    a = (al * al) / (m + h);
    sa = std::sqrt(a);
    sb = std::sqrt(m + h);
    shift = alpha > 0.0 ? -0.25 : 0.5 * alpha - 0.25;
    total = 0.5 * kPiDD.hi * (m - al);
    // Every zero lies below nu = 4n + 2 alpha + 2.
    upper = 2.0 * nu;
}

std::shared_ptr<const Recurrence> make_recurrence(const LaguerreData& data) {
    return std::make_shared<const Recurrence>(data);
}

void recurrence_entries(const LaguerreData& data, const Recurrence& co, std::uint64_t first,
                        std::uint64_t count, Entry* out) {
    const double alpha = data.alpha;
    const double nd = static_cast<double>(co.n);
    const double dn = co.dn.hi;
    for (std::uint64_t done = 0; done < count; done += kChunk) {
        const int size = static_cast<int>(std::min<std::uint64_t>(kChunk, count - done));
        const int base = static_cast<int>(first + done);
        double x[kChunk];
        double_zeros(co, base, size, x);
        // The step with a double-double residual, repeated for the points that move further.
        DD qn[kChunk], qm[kChunk];
        long ex[kChunk];
        double delta[kChunk];
        evaluate_dd(co, x, size, qn, qm, ex);
        for (int it = 0;; ++it) {
            int redo[kChunk];
            int r = 0;
            for (int k = 0; k < size; ++k) {
                const double step = -(x[k] * qn[k].hi) / (nd * qn[k].hi + dn * qm[k].hi);
                delta[k] = step;
                if (!(std::fabs(step) <= kRedo * x[k])) redo[r++] = k;
            }
            if (r == 0) break;
            if (it == kMaxRedo) {
                throw std::runtime_error("Laguerre rule: the recurrence's double-double step for "
                                         "zero " + std::to_string(base + redo[0] + 1) +
                                         " did not settle");
            }
            double xa[kChunk];
            DD rn[kChunk], rm[kChunk];
            long re[kChunk];
            for (int i = 0; i < r; ++i) xa[i] = x[redo[i]] + delta[redo[i]];
            evaluate_dd(co, xa, r, rn, rm, re);
            for (int i = 0; i < r; ++i) {
                const int k = redo[i];
                x[k] = xa[i];
                qn[k] = rn[i];
                qm[k] = rm[i];
                ex[k] = re[i];
            }
        }
        for (int k = 0; k < size; ++k) {
            // Derivatives from x p_n' = n p_n + d_n p_(n-1) and x p_(n-1)' = (x - n - alpha)
            // p_(n-1) - p_n, differentiated once more: Halley's step from the double-double
            // residual, whose error is of third order (Newton's second-order error, relative
            // (x / spacing) (step / x)^2, would reach the weight through x at the largest
            // zeros), and p_(n-1) carried to the zero to second order.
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
            DD ratio = (co.hm * node) / (co.dn * (prev * prev));
            long e = co.h_exp - 2 * (ex[k] + pe);
            int re = 0;
            std::frexp(ratio.hi, &re);
            if (std::ldexp(ratio.hi, -re) < 0.7071067811865476) --re;
            ratio = detail::ldexp(ratio, -re);
            e += re;
            Entry& o = out[done + static_cast<std::uint64_t>(k)];
            o.x = node.hi;
            o.weight = std::ldexp(ratio.hi, static_cast<int>(std::clamp(e, -3000L, 3000L)));
            const DD log_w =
                kLn2DD * static_cast<double>(e) + (std::log(ratio.hi) + ratio.lo / ratio.hi);
            o.log_weight = log_w.hi;
            const DD log_scaled = log_w + node;
            o.scaled = std::exp(log_scaled.hi) * (1.0 + log_scaled.lo);
        }
    }
}

Entry recurrence_entry(const LaguerreData& data, std::uint64_t s) {
    Entry e;
    recurrence_entries(data, *data.recurrence, s, 1, &e);
    return e;
}

}  // namespace lenqua::laguerre
