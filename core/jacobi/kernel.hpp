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
// From each end, two routes:
// - The zeros closest to the end (those with rho * theta < Z(a), rho = n + (alpha + beta + 1)/2,
//   Z(a) = max(30, a^2) for a <= 30, max(900, a^2/4) above), and every zero when n is too small
//   for the expansion below (rho < 2 max(Z(alpha), Z(beta))), are found once per rule and kept
//   in a table: by integrating the differential equation of P_n^(a,b) from the end with Taylor
//   series in double-double (march in jacobi.cpp), or, for orders small against the parameters,
//   from the three-term recurrence in double-double (recurrence_zeros in jacobi.cpp).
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
#include "lenqua/rule.hpp"

namespace lenqua::jacobi {

inline void sin_cos_half(double theta, double& s, double& c) {
    s = std::sin(0.5 * theta);
    c = std::cos(0.5 * theta);
}

// Terms of Darboux's expansion kept at most: enough for 1e-17 at rho * theta >= Z(a).
constexpr int kMaxTerms = 26;
constexpr int kCoefCount = kMaxTerms * (kMaxTerms + 1) / 2;

// A node seen from its own end: theta measured from that end, x = cos(theta) and the weight.
struct EndNode {
    double theta;
    double x;
    double weight;
};

// Everything one end of the interval needs: the exponents (a at this end, b at the other), the
// table of the zeros closest to it, and the coefficients of the expansion.
struct End {
    double a = 0.0;
    double b = 0.0;
    std::vector<EndNode> table;
    DD offset;                   // a/2 - 1/4
    double coef[kCoefCount]{};   // C_(m,l) / (2^m (2 rho + 1)_m), row m at m (m + 1) / 2
    double apow = 0.0;           // a + 1/2
    double bpow = 0.0;           // b + 1/2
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
    DD rho;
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
inline EndNode expansion_node(const End& e, const JacobiData& d, std::uint64_t k) {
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

inline EndNode end_node(const End& e, const JacobiData& d, std::uint64_t k) {
    if (k <= e.table.size()) return e.table[k - 1];
    return expansion_node(e, d, k);
}

struct Kernel {
    std::shared_ptr<const JacobiData> data;

    std::uint64_t size() const { return data->n; }

    QuadPair pair(std::uint64_t k) const {
        const JacobiData& d = *data;
        if (k <= d.split_plus) {
            const EndNode p = end_node(d.plus, d, k);
            return {p.theta, p.weight};
        }
        if (k > d.n - d.split_minus) {
            const EndNode p = end_node(d.minus, d, d.n + 1 - k);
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
            const EndNode p = end_node(d.plus, d, k);
            return {p.x, p.weight};
        }
        if (k > d.n - d.split_minus) {
            const EndNode p = end_node(d.minus, d, s + 1);
            return {0.0 - p.x, p.weight};
        }
        return {0.0, d.middle_weight};
    }
};

}  // namespace lenqua::jacobi
