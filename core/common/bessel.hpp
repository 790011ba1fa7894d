// Bessel-type expansions of Gauss pairs near an end of [-1, 1], shared by the asymptotic kernels
// of the rules whose nodes cluster at x = +-1 like the zeros of J0 or J1: the zeros j_{nu,k} of
// J_nu (nu = 0, 1), the values j J_{nu+1}(j)^2 there, and the evaluation of one pair from them.
// Internal to the core; everything has internal linkage.
//
// The zeros and values are tabulated for k <= 20 (each the nearest double) and continued by
// their asymptotic series beyond, within 2^-62 relative (tools/tables/gen_asymptotic.py). Every
// expression is written one rounded operation at a time, in the order that makes the results
// reproducible bit for bit; the targets are built with -ffp-contract=off.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/bessel_tables.inc"
#include "common/arithmetic.hpp"
#include "common/constants.hpp"
#include "lenqua/rule.hpp"

namespace lenqua::bessel {
namespace {

using detail::horner;

constexpr double kTwoOverPi = 0.6366197723675814;

// The k-th positive zero of J_nu from its table or McMahon's series in beta = (k + nu/2 - 1/4) pi.
// The index is 64-bit so that near-half nodes of orders above 2^32 keep their value; k +- 0.25
// is exact for every k below 2^51.
template <std::size_t S>
inline double zero(const double (&table)[20], const double (&series)[S], std::uint64_t k,
                   double quarter) {
    if (k <= 20) return table[k - 1];
    const double f = static_cast<double>(k) + quarter;
    const double beta = detail::kPi * f;
    const double g = 1.0 / beta;
    const double h = g * g;
    const double p = horner(series, h);
    return p * g + beta;
}

// j J_{nu+1}(j)^2 at the zero j = j_{nu,k}: from its table, or (2/pi) (1 + sum_i e_i j^(-2i)).
template <std::size_t S>
inline double slope(const double (&table)[20], const double (&series)[S], std::uint64_t k,
                    double j) {
    if (k <= 20) return table[k - 1];
    const double r = 1.0 / j;
    const double l = r * r;
    double q = horner(series, l);
    q = q * l;
    return q * kTwoOverPi + kTwoOverPi;
}

inline double J0Zero(std::uint64_t k) { return zero(J0Zeros, kJ0ZeroSeries, k, -0.25); }
inline double J1Zero(std::uint64_t k) { return zero(J1Zeros, kJ1ZeroSeries, k, 0.25); }
inline double J0ZeroSlope(std::uint64_t k, double j) {
    return slope(J0ZeroSlopes, kJ0SlopeSeries, k, j);
}
inline double J1ZeroSlope(std::uint64_t k, double j) {
    return slope(J1ZeroSlopes, kJ1SlopeSeries, k, j);
}

// The pair of a node near an end from the expansion in w = 1/N, N the order's shift of the
// Jacobi degree (m + (a + b + 1)/2), around the Bessel zero j = j_{a,k} with s = j J_{a+1}(j)^2:
// with alpha = w j, z = alpha^2, v = w alpha / sin(alpha), u = v^2,
//     theta  = w (j + v alpha (T1(z) + u (T2(z) + u T3(z)))),
//     weight = 2 w / ((s / sin(alpha)) (1 + u (W1(z) + u (W2(z) + u W3(z))))).
// Fit holds the six polynomials (tools/tables/jacobi_asymptotic.py derives the expansion; the
// angle is measured from the end, so it keeps its relative accuracy however small).
template <class Fit>
[[gnu::always_inline]] inline QuadPair end_pair(double w, double j, double s) {
    const double alpha = w * j;
    const double z = alpha * alpha;
    const double sine = std::sin(alpha);
    const double rho = j / sine;
    const double ww = w * w;
    const double v = ww * rho;
    const double u = v * v;

    const double T1 = horner(Fit::theta1, z);
    const double T2 = horner(Fit::theta2, z);
    const double T3 = horner(Fit::theta3, z);
    double a = T3 * u;
    a = a + T2;
    a = a * u;
    a = a + T1;
    const double y = v * alpha;
    a = a * y;
    a = a + j;
    const double theta = a * w;

    const double S = s / sine;
    const double W1 = horner(Fit::weight1, z);
    const double W2 = horner(Fit::weight2, z);
    const double W3 = horner(Fit::weight3, z);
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
}  // namespace lenqua::bessel
