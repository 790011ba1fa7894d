// The one list of lenqua's rules. Each line names a rule once:
//
//   X(c_name, Class, form, (parameters as declared), (parameters as passed), "description")
//
//   c_name       the C interface's name: lenqua_<c_name>_node, _rule, _piece (and, with the
//                angle form, _pair and _angles; with the weight forms, _node_weights,
//                _rule_weights, _piece_weights and _significant)
//   Class        the C++ class in namespace lenqua, also the Python class of lenqua._rules
//   form         angles: a rule on [-1, 1] with the angle form (pair, angles);
//                nodes: the node form only;
//                weights: the node form with its weights in three forms (lenqua::WeightForm:
//                plain, scaled, log) and the range of significant weights, for the rules on
//                unbounded intervals whose weights underflow
//   parameters   the constructor's parameters after the order n, each with a leading comma,
//                as declared in C (`, double alpha`) and as passed on (`, alpha`)
//   description  one sentence for the Python class's docstring
//
// The C interface (core/capi/capi.cpp) defines each rule's functions from this list, the
// Python module lenqua._rules binds each class, and the C++ tests run their tables over it.
// Adding a rule takes: its directory (kernel, class, generator), one line here, the declarations
// of its C functions in lenqua.h (then `tools/fortran_interface.py --write` regenerates the
// Fortran module), and, if its constructor takes parameters, their Python names and defaults in
// bindings/rules_module.cpp and sample values in the C++ tests' tables.
#pragma once

#include "chebyshev.hpp"
#include "hermite.hpp"
#include "jacobi.hpp"
#include "laguerre.hpp"
#include "legendre.hpp"
#include "lobatto.hpp"
#include "radau.hpp"

// clang-format off
#define LENQUA_RULES(X)                                                                          \
    X(legendre, Legendre, angles, (), (),                                                        \
      "The n-point Gauss-Legendre rule (weight 1 on [-1, 1]), exactly symmetric.")              \
    X(lobatto, Lobatto, angles, (), (),                                                          \
      "The n-point Gauss-Lobatto-Legendre rule (weight 1 on [-1, 1], nodes -1 and +1 "           \
      "included, exact for degree 2n - 3). ValueError unless n >= 2.")                           \
    X(radau, Radau, angles, (, int end), (, end),                                                \
      "The n-point Gauss-Radau-Legendre rule (weight 1 on [-1, 1], one node fixed at x = end, "  \
      "exact for degree 2n - 2); end 1 is the mirror image of end -1. ValueError unless n >= 1 " \
      "and end is -1 or 1.")                                                                     \
    X(jacobi, Jacobi, angles, (, double alpha, double beta), (, alpha, beta),                    \
      "The n-point Gauss-Jacobi rule, weight (1 - x)^alpha (1 + x)^beta on [-1, 1], alpha, "     \
      "beta > -1. ValueError for other alpha, beta; OverflowError when the total mass exceeds "  \
      "the largest double.")                                                                     \
    X(gegenbauer, Gegenbauer, angles, (, double alpha), (, alpha),                               \
      "The n-point Gauss-Gegenbauer rule, weight (1 - x^2)^(alpha - 1/2) on [-1, 1], "           \
      "alpha > -1/2: the Jacobi rule with both exponents alpha - 1/2.")                          \
    X(chebyshev_t, ChebyshevT, angles, (), (),                                                   \
      "The n-point Gauss-Chebyshev rule of the first kind (weight 1/sqrt(1 - x^2)).")           \
    X(chebyshev_u, ChebyshevU, angles, (), (),                                                   \
      "The n-point Gauss-Chebyshev rule of the second kind (weight sqrt(1 - x^2)).")            \
    X(chebyshev_v, ChebyshevV, angles, (), (),                                                   \
      "The n-point Gauss-Chebyshev rule of the third kind (weight sqrt((1 + x)/(1 - x))).")     \
    X(chebyshev_w, ChebyshevW, angles, (), (),                                                   \
      "The n-point Gauss-Chebyshev rule of the fourth kind (weight sqrt((1 - x)/(1 + x))).")     \
    X(hermite, Hermite, weights, (), (),                                                         \
      "The n-point Gauss-Hermite rule (weight exp(-x^2) on the real line), exactly symmetric.") \
    X(hermite_e, HermiteE, weights, (), (),                                                      \
      "The n-point Gauss-Hermite rule of the probabilists (weight exp(-x^2/2) on the real "      \
      "line), exactly symmetric.")                                                               \
    X(laguerre, Laguerre, weights, (, double alpha), (, alpha),                                  \
      "The n-point Gauss-Laguerre rule, weight x^alpha exp(-x) on [0, inf), alpha > -1. "        \
      "ValueError for other alpha; OverflowError when the total mass Gamma(alpha + 1) exceeds "  \
      "the largest double.")
// clang-format on

// Helpers for the list's users: LENQUA_SPLICE((, a, b)) gives `, a, b`; LENQUA_IF_ANGLES(form,
// text) gives text for the rules with the angle form and nothing for the others.
#define LENQUA_SPLICE(parenthesised) LENQUA_SPLICE_ parenthesised
#define LENQUA_SPLICE_(...) __VA_ARGS__
#define LENQUA_IF_ANGLES(form, ...) LENQUA_IF_ANGLES_##form(__VA_ARGS__)
#define LENQUA_IF_ANGLES_angles(...) __VA_ARGS__
#define LENQUA_IF_ANGLES_nodes(...)
#define LENQUA_IF_ANGLES_weights(...)
// LENQUA_IF_WEIGHTS(form, text) gives text for the rules with the weight forms only.
#define LENQUA_IF_WEIGHTS(form, ...) LENQUA_IF_WEIGHTS_##form(__VA_ARGS__)
#define LENQUA_IF_WEIGHTS_angles(...)
#define LENQUA_IF_WEIGHTS_nodes(...)
#define LENQUA_IF_WEIGHTS_weights(...) __VA_ARGS__
