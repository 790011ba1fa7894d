// The asymptotic evaluation of one Gauss-Legendre pair for orders above 100: internal to the
// core, included by its implementation (and by the benchmark of the bare per-node work), never
// installed. Everything here has internal linkage.
//
// GLPairS(n, k) gives node k (1 <= k <= ceil(n/2)) of the n-point rule, unreflected, from
// expansions of the angle and the weight in w = 1/(n + 1/2) around the k-th zero of J0: no
// iteration, one sin, a constant amount of work for every n and k, within about 5e-16 rad and
// 6e-16 relative of the exact rule. Every expression is written one rounded operation at a
// time, in the order that makes the results reproducible bit for bit; the targets are built
// with -ffp-contract=off so that no multiply and add are fused behind our back.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/arithmetic.hpp"
#include "common/bessel_tables.inc"
#include "common/constants.hpp"
#include "legendre/bessel_j0.inc"
#include "lenqua/rule.hpp"

namespace lenqua::legendre {
namespace {

using detail::horner;
using detail::kPi;

// Odd-power coefficients of McMahon's expansion of the k-th zero of J0 in 1/beta,
// beta = pi * (k - 1/4), from the 1/beta^17 term down to 1/beta.
constexpr double kJ0ZeroSeries[] = {
    50922546.24022268,    -849353.5802991488,  18690.476528232066,
    -567.6444121351834,   25.336414797343906,  -1.824438767206101,
    0.24602864583333334,  -0.08072916666666667, 0.125,
};

// f * J1(j_{0,k})^2 = 2/pi^2 + sum a_i f^(-2i), f = k - 1/4, from f^-18 down to f^-4.
constexpr double kJ1SqSeries[] = {
    0.18539539820634562,     -0.026683739370232377,  0.0049610142326888314,
    -0.001236323497271754,   0.0004337107191307463,  -0.00022896990277211166,
    0.0001989243642459693,   -0.00030338042971129027,
};
constexpr double kTwoOverPiSquared = 0.20264236728467555;

// Fitted polynomials in z = alpha^2 that carry the angle and weight expansions' dependence on
// the first approximation alpha of the angle; highest power first.
constexpr double kThetaPoly1[] = {
    -1.2905299627428051e-12, 2.4072468586433013e-10, -3.1314865463599204e-08,
    2.7557316896206124e-06,  -0.00014880952371390914, 0.004166666666651934,
    -0.0416666666666663,
};
constexpr double kThetaPoly2[] = {
    2.20639421781871e-09,  -7.530367713737693e-08,   1.6196925945383627e-06,
    -2.53300326008232e-05, 0.00028211688605756045,   -0.002090222483878529,
    0.008159722217729322,
};
constexpr double kThetaPoly3[] = {
    -2.9705822537552623e-08, 5.558453302237962e-07, -5.677978413568331e-06,
    4.184981003295046e-05,   -0.0002513952932839659, 0.0012865419854284513,
    -0.004160121656202043,
};
constexpr double kWeightPoly1[] = {
    -2.2090286104461664e-14, 2.3036572686037738e-12, -1.752577007354238e-10,
    1.037560669279168e-08,   -4.639686475532213e-07, 1.4964459362502864e-05,
    -0.0003262786595944122,  0.004365079365075981,   -0.0305555555555553,
    0.08333333333333333,
};
constexpr double kWeightPoly2[] = {
    3.631174121526548e-12,   7.676435450698932e-11,  -7.129128572336422e-09,
    2.1148388068594716e-07,  -3.818179186800454e-06, 4.659695306949684e-05,
    -0.00040729718561133575, 0.002689594356947297,   -0.011111111111121492,
};
constexpr double kWeightPoly3[] = {
    2.018267912567033e-09,   -4.386471225202067e-08,  5.088983472886716e-07,
    -3.9793331651913525e-06, 2.0055932639645834e-05,  -4.228880592829212e-05,
    -0.00010564605025407614, -9.479693089585773e-05,  0.006569664899264848,
};

// k-th positive zero of J0 as GLPair's bits have it: tabulated for k <= 20, this series of
// McMahon's above (bessel::J0Zero, which the other rules use, sums another). The index is 64-bit
// so that near-half nodes of orders above 2^32 keep their value; k - 0.25 is exact for every k
// below 2^53.
inline double J0ZeroForGLPair(std::uint64_t k) {
    if (k <= 20) return bessel::J0Zeros[k - 1];
    const double f = static_cast<double>(k) - 0.25;
    const double beta = kPi * f;
    const double g = 1.0 / beta;
    const double h = g * g;
    const double p = horner(kJ0ZeroSeries, h);
    return p * g + beta;
}

// J1 squared at the k-th zero of J0: tabulated for k <= 21, asymptotic series above.
inline double J1SqAtZero(std::uint64_t k) {
    if (k <= 21) return bessel_j0::J1Squared[k - 1];
    const double f = static_cast<double>(k) - 0.25;
    const double r = 1.0 / f;
    const double l = r * r;
    double q = horner(kJ1SqSeries, l);
    const double l2 = l * l;
    q = q * l2;
    q = q + kTwoOverPiSquared;
    return q * r;
}

// Node k of the n-point rule for n > 100 and k in the near half (2k - 1 <= n), from the
// asymptotic expansions of the angle and weight in w = 1/(n + 1/2); unreflected.
[[gnu::always_inline]] inline QuadPair GLPairS(std::uint64_t n, std::uint64_t k) {
    const double N = static_cast<double>(n);
    const double w = 1.0 / (N + 0.5);
    const double nu = J0ZeroForGLPair(k);
    const double B = J1SqAtZero(k);
    const double alpha = w * nu;
    const double z = alpha * alpha;
    const double rho = nu / std::sin(alpha);
    const double ww = w * w;
    const double v = ww * rho;
    const double u = v * v;

    const double T1 = horner(kThetaPoly1, z);
    const double T2 = horner(kThetaPoly2, z);
    const double T3 = horner(kThetaPoly3, z);
    double a = T3 * u;
    a = a + T2;
    a = a * u;
    a = a + T1;
    const double y = v * alpha;
    a = a * y;
    a = a + nu;
    const double theta = a * w;

    const double S = B * rho;
    const double W1 = horner(kWeightPoly1, z);
    const double W2 = horner(kWeightPoly2, z);
    const double W3 = horner(kWeightPoly3, z);
    double b = W3 * u;
    b = b + W2;
    b = b * u;
    b = b + W1;
    double d = u * S;
    d = d * b;
    d = d + S;
    const double weight = (w + w) / d;
    return {theta, weight};
}

}  // namespace
}  // namespace lenqua::legendre
