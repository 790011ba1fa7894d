// The Gauss-Jacobi kernel: pair k and slot s of the n-point rule for the weight
// (1 - x)^alpha (1 + x)^beta, inlined into the generic fill. Internal to the core.
//
// Each node is computed from the end of [-1, 1] it belongs to, as an angle measured from that
// end: nodes k = 1 ... split_plus (by ascending angle) from x = +1 with the exponents
// (a, b) = (alpha, beta), the others from x = -1 as the mirrored problem (a, b) = (beta, alpha)
// with theta' = pi - theta, so that each end's angles are accurate relative to their own size and
// the rules for (alpha, beta) and (beta, alpha) are exact mirrors. When alpha = beta and n is odd
// the middle node is x = 0 exactly.
//
// From each end, three routes:
// - The zeros closest to the end when its exponent has Z(a) <= 36 (a <= 6) and the
//   expansion below is in use: node by node, by Newton's method on the hypergeometric series of
//   P_n^(a,b)(x) / P_n^(a,b)(1) in v = rho^2 (1 - x)/2, whose coefficients are computed once per
//   rule in double-double (near_node; those k with (k + a/2 - 1/4) pi <= Z(a) + 1). Above
//   n = 2048 also for 6 < a <= 12 up to rho theta about max(30, a^2/4) + 1, and for
//   12 < a <= 18 up to max(30, a^2/8) + 1 where the expansion below keeps all its terms from
//   there (else they march). Its terms grow to about e^(rho theta) times its sum, which costs up to
//   16 of the 32 digits there. A constant amount of work per node; x is rounded once from
//   double-double.
// - The zeros closest to the end otherwise (those with rho * theta < Z(a), rho = n + (alpha +
//   beta + 1)/2, Z(a) = max(30, a^2) for a <= 30, max(900, a^2/4) above), and every zero when n
//   is too small for the expansion below (rho < 2 max(Z(alpha), Z(beta)) or n <= 100): up to
//   n = 2048 node by node from the three-term recurrence (recurrence.hpp: a start from the
//   Liouville-Green phase, Newton's method in a bracket proven by Sturm counts, a double-double
//   last step; O(n) per node, nothing per rule but the recurrence's coefficients; a whole rule's
//   zeros many at once on the widest vectors the processor has, lanes.cpp); above it found
//   once per rule and kept in a table, by integrating the differential equation of P_n^(a,b)
//   from the end with Taylor series in double-double (march in jacobi.cpp; a > 12 only),
//   from rho * theta = a (below the first zero, where the series above still gives its start)
//   up to rho * theta = max(30, a^2/8) only (max(30, a^2/4) where the expansion's coefficients
//   would underflow), where the expansion below still serves. Either way x is rounded once from
//   double-double.
// - The others by Newton's method on Darboux's expansion of P_n^(a,b)(cos theta) in powers of
//   1/rho, with the angle written theta = t_k + u / rho, t_k = (k + a/2 - 1/4) pi / rho in
//   double-double: the phase rho * theta is then (k - 1/2) pi + u exactly, so no phase of size n
//   is ever reduced in floating point, and the unknown u is small. A constant amount of work per
//   node: the number of terms falls as rho * theta grows (three or four for most nodes at
//   n = 10^6), and one evaluation once the first-order start is within 1e-8 (rho theta > 10^4).
// The weight comes from the angle: w = pi R (1 - x)^(a + 1/2) (1 + x)^(b + 1/2) / (dF/dtheta)^2
// with 1 - x = 2 sin^2(theta/2), 1 + x = 2 cos^2(theta/2) and R a ratio of gamma functions
// computed once in double-double.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "jacobi/dd.hpp"
#include "jacobi/lanes.hpp"
#include "jacobi/recurrence.hpp"
#include "lenqua/rule.hpp"

namespace lenqua::jacobi {

inline void sin_cos_half(double theta, double& s, double& c) {
    s = std::sin(0.5 * theta);
    c = std::cos(0.5 * theta);
}

// Terms of Darboux's expansion kept at most: enough for 2^-60 from rho * theta = a^2/8 on.
constexpr int kMaxTerms = 40;
constexpr int kCoefCount = kMaxTerms * (kMaxTerms + 1) / 2;

// Terms kept at most of the hypergeometric series near an end: enough for rho * theta <= 40.
constexpr int kNearTerms = 100;

// Nodes k = 1 ... count next to an end (none when the end has a table) from the hypergeometric
// series F(v) = P_n^(a,b)(x) / P_n^(a,b)(1) = sum_j coef[j] v^j, v = rho^2 (1 - x)/2, and their
// weights from scale * 2^exponent / (v (1 - v / rho^2) rho^2 F'(v)^2).
struct NearSeries {
    std::uint64_t count = 0;
    int terms = 0;
    DD coef[kNearTerms];
    DD scale;
    long exponent = 0;
};

// Everything one end of the interval needs: the exponents (a at this end, b at the other), the
// table of the zeros closest to it, and the coefficients of the expansion.
struct End {
    double a = 0.0;
    double b = 0.0;
    std::vector<NodeFromEnd> table;
    DD offset;                   // a/2 - 1/4
    double coef[kCoefCount]{};   // C_(m,l) / (2^m (2 rho + 1)_m), row m at m (m + 1) / 2
    double apow = 0.0;           // a + 1/2
    double bpow = 0.0;           // b + 1/2
    NearSeries near;
    // Zeros k = 1 ... recurrence_count from the recurrence, each on its own (recurrence.hpp).
    std::uint64_t recurrence_count = 0;
    std::shared_ptr<const Recurrence> recurrence;
    Phase phase;
};

struct JacobiData {
    std::uint64_t n = 0;
    double alpha = 0.0;
    double beta = 0.0;
    double mass = 0.0;
    DD log_mass;
    std::uint64_t split_plus = 0;   // nodes k = 1 ... split_plus from x = +1
    std::uint64_t split_minus = 0;  // nodes k = n - split_minus + 1 ... n from x = -1
    bool middle = false;            // alpha = beta, n odd: node (n + 1) / 2 is x = 0
    double middle_weight = 0.0;
    bool expansion = false;         // whether any node comes from the expansion
    std::uint64_t team_from = kTeamFrom;  // nodes from which a fill runs on a thread team
    DD rho;
    DD rho2;                        // rho^2
    DD pi_over_rho;
    double rho_d = 0.0;
    double inv_rho = 0.0;
    double weight_scale = 0.0;      // pi R
    End plus;
    End minus;

    JacobiData(std::uint64_t n, double alpha, double beta);
};

// G(u) and dG/du of the expansion at theta = t + u / rho, with s = sin(theta/2),
// c = cos(theta/2), and `terms` terms.
struct Eval {
    double g;
    double dg;
};

// sin and cos of a small angle by their Taylor series (|u| < 2^-7: error below 2^-80), else by
// the library.
constexpr double kLargest = 0x1.fffffffffffffp+1023;

inline void sin_cos(double u, double& sv, double& cv) {
    if (std::fabs(u) < 0x1p-7) {
        const double u2 = u * u;
        sv = u * (1.0 - (u2 / 6.0) * (1.0 - (u2 / 20.0) * (1.0 - (u2 / 42.0) * (1.0 - u2 / 72.0))));
        cv = 1.0 - (u2 / 2.0) * (1.0 - (u2 / 12.0) *
                                         (1.0 - (u2 / 30.0) * (1.0 - (u2 / 56.0) * (1.0 - u2 / 90.0))));
        return;
    }
    sv = std::sin(u);
    cv = std::cos(u);
}

inline Eval evaluate(const End& e, const JacobiData& d, double s, double c, double u, int terms) {
    double em, fm;  // sin and cos of (u + m theta/2)
    sin_cos(u, em, fm);
    if (terms == 1) return {em, (1.0 * fm)};
    const double cot = c / s;
    const double tan = s / c;
    const double sec = 1.0 / c;
    double g = 0.0;
    double dg = 0.0;
    double secm = 1.0;
    for (int m = 0; m < terms; ++m) {
        const double* row = e.coef + m * (m + 1) / 2;
        const double dm = static_cast<double>(m);
        const double freq = 1.0 + (0.5 * dm) * d.inv_rho;
        double cotl = secm;  // sec^m cot^l
        for (int l = 0; l <= m; ++l) {
            // cot^l overflows only where the coefficient has underflowed (orders from about
            // 10^18 with parameters of a few dozen): the term is left out, not made NaN.
            if (!(cotl <= kLargest)) break;
            const double q = row[l] * cotl;
            double sv, cv;  // sin and cos of (u + m theta/2 - l pi/2)
            switch (l & 3) {
                case 0: sv = em; cv = fm; break;
                case 1: sv = -fm; cv = em; break;
                case 2: sv = -em; cv = -fm; break;
                default: sv = fm; cv = -em; break;
            }
            const double dl = static_cast<double>(l);
            const double amp = ((0.5 * (dm - dl)) * tan - (0.5 * dl) * cot) * d.inv_rho;
            g = g + q * sv;
            dg = dg + q * (freq * cv + amp * sv);
            cotl = cotl * cot;
        }
        const double e2 = em * c + fm * s;
        const double f2 = fm * c - em * s;
        em = e2;
        fm = f2;
        secm = secm * sec;
    }
    return {g, dg};
}

// Number of terms of the expansion at theta (s = sin(theta/2), c = cos(theta/2)): up to the
// first term whose bound falls below 2^-60 of the leading one.
inline int terms_for(const End& e, double s, double c) {
    const double cot = c / s;
    const double sec = 1.0 / c;
    double secm = sec;
    for (int m = 1; m < kMaxTerms; ++m) {
        const double* row = e.coef + m * (m + 1) / 2;
        double bound = 0.0;
        double cotl = secm;
        for (int l = 0; l <= m; ++l) {
            if (!(cotl <= kLargest)) break;  // as in evaluate
            bound += std::fabs(row[l]) * cotl;
            cotl *= cot;
        }
        if (bound < 0x1p-60) return m;
        secm *= sec;
    }
    return kMaxTerms;
}

// Node k from end e (k beyond the end's table) by Newton's method in u. Near the zero
// G'' = -G + O(1/(z rho)) (z = rho theta) vanishes, so the iteration converges cubically and the
// derivative taken before a step delta is good to O(delta^2): a step below 1e-8 ends it.
inline NodeFromEnd expansion_node(const End& e, const JacobiData& d, std::uint64_t k) {
    const DD t = (dd_from_u64(k) + e.offset) * d.pi_over_rho;
    double s, c;
    sin_cos_half(t.hi, s, c);
    // First-order start: u0 = C_11 cot(t/2) - C_10 tan(t/2), the McMahon-type phase shift.
    double u = e.coef[2] * (c / s) - e.coef[1] * (s / c);
    double theta = t.hi + (t.lo + u * d.inv_rho);
    sin_cos_half(theta, s, c);
    const int terms = terms_for(e, s, c);
    Eval v{0.0, 1.0};
    for (int it = 0; it < 32; ++it) {
        v = evaluate(e, d, s, c, u, terms);
        const double step = v.g / v.dg;
        u = u - step;
        const double half = (-0.5 * step) * d.inv_rho;  // change of theta/2
        if (std::fabs(half) < 0x1p-14) {
            const double h2 = half * half;
            const double sd = half * (1.0 - h2 / 6.0);
            const double cd = 1.0 - (h2 / 2.0) * (1.0 - h2 / 12.0);
            const double s2 = s * cd + c * sd;
            const double c2 = c * cd - s * sd;
            s = s2;
            c = c2;
        } else {
            theta = t.hi + (t.lo + u * d.inv_rho);
            sin_cos_half(theta, s, c);
        }
        if (std::fabs(step) <= 1e-8) break;
    }
    theta = t.hi + (t.lo + u * d.inv_rho);
    const double one_minus = 2.0 * (s * s);
    const double one_plus = 2.0 * (c * c);
    const double x = std::cos(theta);
    const double deriv = d.rho_d * v.dg;
    const double pa = std::pow(one_minus, e.apow);
    const double pb = std::pow(one_plus, e.bpow);
    const double direct = ((d.weight_scale * pa) * pb) / (deriv * deriv);
    double w = direct;
    if (!(std::isfinite(direct) && direct > 0x1p-900 && pa > 0x1p-1000 && pb < 0x1p1000)) {
        // Large exponents: combine the factors as logarithms so that no part overflows alone.
        const double lw = std::log(d.weight_scale) + e.apow * std::log(one_minus) +
                          e.bpow * std::log(one_plus) - 2.0 * std::log(std::fabs(deriv));
        w = std::exp(lw);
    }
    return {theta, x, w};
}

// (asin r - r) / r^3 = sum_j (2j + 2)! / (4^(j+1) ((j+1)!)^2 (2j + 3)) r^(2j) for j = 11 ... 0
// (highest first), each the nearest double: the terms left out are below 2^-60 of asin r for
// r <= 0.17.
constexpr double kAsinSeries[] = {
    0.006447210311889649, 0.0073125258735988454, 0.008390335809616815, 0.009761609529194078,
    0.011551800896139705, 0.01396484375, 0.017352764423076924, 0.022372159090909092,
    0.030381944444444444, 0.044642857142857144, 0.075, 0.16666666666666666,
};

// F(v) and F'(v) by Horner's rule over the first `terms` coefficients, in double.
inline void near_value(const End& e, double v, int terms, double& f, double& df) {
    f = e.near.coef[terms - 1].hi;
    df = 0.0;
    for (int j = terms - 2; j >= 0; --j) {
        df = df * v + f;
        f = f * v + e.near.coef[j].hi;
    }
}

// The same in double-double.
inline void near_value(const End& e, DD v, int terms, DD& f, DD& df) {
    f = e.near.coef[terms - 1];
    df = dd(0.0);
    for (int j = terms - 2; j >= 0; --j) {
        df = df * v + f;
        f = f * v + e.near.coef[j];
    }
}

// Terms of the series needed at v: up to the first whose size falls below 2^-110 of the
// largest one before it (the series alternates, so its sum is at most that largest term).
inline int near_terms_at(const End& e, double v) {
    double power = 1.0;
    double largest = 1.0;
    for (int j = 1; j < e.near.terms; ++j) {
        power = power * v;
        const double size = std::fabs(e.near.coef[j].hi) * power;
        largest = std::fmax(largest, size);
        if (size < 0x1p-110 * largest) return j;
    }
    return e.near.terms;
}

// Node k <= e.near.count from its end: a zero of F(v), each v = rho^2 sin^2(theta/2) below about
// 350. The first zero by Newton's method from v = 0, which converges from below to the smallest
// zero of a polynomial whose zeros are all real and positive; the others by Newton's method in
// 2 sqrt(v) (about rho theta) from McMahon's approximation of the Bessel zero j_(a,k), whose
// error there (a few tenths) is well inside the step of about pi between zeros. Double first,
// then double-double steps until the step is below 2^-60 of v.
inline NodeFromEnd near_node(const End& e, const JacobiData& d, std::uint64_t k) {
    double v = 0.0;
    double f, df;
    if (k == 1) {
        for (int it = 0; it < 60; ++it) {
            near_value(e, v, e.near.terms, f, df);
            const double step = f / df;
            v = v - step;
            if (!(std::fabs(step) > 0x1p-40 * v)) break;
        }
    } else {
        const double a = e.a;
        const double mu = 4.0 * (a * a);
        const double beta = (static_cast<double>(k) + (0.5 * a - 0.25)) * detail::kPi;
        const double b8 = 8.0 * beta;
        const double b8_2 = b8 * b8;
        const double m1 = mu - 1.0;
        const double t1 = m1 / b8;
        const double t2 = ((4.0 * m1) * (7.0 * mu - 31.0)) / ((3.0 * b8) * b8_2);
        const double t3 = ((32.0 * m1) * ((83.0 * mu - 982.0) * mu + 3779.0)) /
                          (((15.0 * b8) * b8_2) * b8_2);
        const double z0 = ((beta - t1) - t2) - t3;
        double z = z0;
        double last = HUGE_VAL;
        for (int it = 0; it < 40; ++it) {
            v = 0.25 * (z * z);
            near_value(e, v, e.near.terms, f, df);
            double step = f / ((0.5 * z) * df);
            step = std::fmax(-1.0, std::fmin(1.0, step));
            z = z - step;
            const double size = std::fabs(step);
            // Rounding in double leaves a noise of up to 1e-3 near rho theta = 30: stop once
            // the steps no longer shrink.
            if (size <= 0x1p-40 * z || (it >= 3 && size > 0.5 * last)) break;
            last = size;
        }
        v = 0.25 * (z * z);
    }
    const int terms = near_terms_at(e, 1.0625 * v);
    DD vd = dd(v);
    DD fd, dfd;
    for (int it = 0; it < 8; ++it) {
        near_value(e, vd, terms, fd, dfd);
        const double step = fd.hi / dfd.hi;
        vd = vd - step;
        if (std::fabs(step) <= 0x1p-60 * vd.hi) break;
    }
    const DD sigma = vd / d.rho2;  // (1 - x) / 2
    const DD rest = dd(1.0) - sigma;  // (1 + x) / 2
    const double x = (rest - sigma).hi;
    // theta = 2 asin(r), r = sqrt(sigma) in double-double (below 0.17 here), by the series
    // asin r = r + r^3 S(r^2), whose part after r is below 1/200 of it: S in double suffices.
    const double r0 = std::sqrt(sigma.hi);
    const DD r = two_sum(r0, ((sigma - two_prod(r0, r0)).hi) / (2.0 * r0));
    const double r2 = r.hi * r.hi;
    const double asin_tail = (r.hi * r2) * detail::horner(kAsinSeries, r2);
    const double theta = 2.0 * (r.hi + (r.lo + asin_tail));
    const DD denom = ((vd * rest) * d.rho2) * (dfd * dfd);
    const DD ratio = e.near.scale / denom;
    const double w = e.near.exponent > 4000    ? HUGE_VAL
                     : e.near.exponent < -4000 ? 0.0
                                               : std::ldexp(ratio.hi, static_cast<int>(e.near.exponent));
    return {theta, x, w};
}

inline NodeFromEnd end_node(const End& e, const JacobiData& d, std::uint64_t k) {
    if (k <= e.near.count) return near_node(e, d, k);
    if (k <= e.recurrence_count) return recurrence_node(*e.recurrence, e.phase, k);
    if (k <= e.table.size()) return e.table[k - 1];
    return expansion_node(e, d, k);
}

struct Kernel {
    std::shared_ptr<const JacobiData> data;

    std::uint64_t size() const { return data->n; }
    std::uint64_t team_from() const { return data->team_from; }

    QuadPair pair(std::uint64_t k) const {
        const JacobiData& d = *data;
        if (k <= d.split_plus) {
            const NodeFromEnd p = end_node(d.plus, d, k);
            return {p.theta, p.weight};
        }
        if (k > d.n - d.split_minus) {
            const NodeFromEnd p = end_node(d.minus, d, d.n + 1 - k);
            return {detail::kPi - p.theta, p.weight};
        }
        return {detail::kHalfPi, d.middle_weight};
    }

    // Slot s holds node k = n - s: cos(theta) of the pair from its own end, negated (as 0.0 - x,
    // so that no -0.0 appears) for the nodes computed from x = -1.
    Node slot(std::uint64_t s) const {
        const JacobiData& d = *data;
        const std::uint64_t k = d.n - s;
        if (k <= d.split_plus) {
            const NodeFromEnd p = end_node(d.plus, d, k);
            return {p.x, p.weight};
        }
        if (k > d.n - d.split_minus) {
            const NodeFromEnd p = end_node(d.minus, d, s + 1);
            return {0.0 - p.x, p.weight};
        }
        return {0.0, d.middle_weight};
    }

    // Slots s ... s + count - 1 at once: those from either end's recurrence on the vector path
    // isa, many zeros of one recurrence together (lanes.hpp), the others one by one; bit for bit
    // slot(s + i) either way.
    static constexpr std::uint64_t kSlotBlock = 16;
    void slots(std::uint64_t s, std::uint64_t count, Node* out, detail::VectorIsa isa) const {
        const JacobiData& d = *data;
        std::uint64_t plus_k[kSlotBlock], minus_k[kSlotBlock];
        std::uint64_t plus_at[kSlotBlock], minus_at[kSlotBlock];
        int plus_count = 0, minus_count = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t k = d.n - (s + i);
            if (k <= d.split_plus && k > d.plus.near.count && k <= d.plus.recurrence_count) {
                plus_k[plus_count] = k;
                plus_at[plus_count++] = i;
            } else if (k > d.n - d.split_minus && s + i + 1 > d.minus.near.count &&
                       s + i + 1 <= d.minus.recurrence_count) {
                minus_k[minus_count] = s + i + 1;
                minus_at[minus_count++] = i;
            } else {
                out[i] = slot(s + i);
            }
        }
        NodeFromEnd found[kSlotBlock];
        if (plus_count > 0) {
            recurrence_block(isa, *d.plus.recurrence, d.plus.phase, plus_k, plus_count, found);
            for (int i = 0; i < plus_count; ++i) out[plus_at[i]] = {found[i].x, found[i].weight};
        }
        if (minus_count > 0) {
            recurrence_block(isa, *d.minus.recurrence, d.minus.phase, minus_k, minus_count, found);
            for (int i = 0; i < minus_count; ++i) {
                out[minus_at[i]] = {0.0 - found[i].x, found[i].weight};
            }
        }
    }
};

}  // namespace lenqua::jacobi
