// lenqua: nodes and weights of Gauss quadrature rules, one pair at a time or whole rules.
//
// Every rule has the same shape (lenqua/rule_list.hpp lists them): node i of order n (its x and
// its weight, lenqua::Node) on its own, in constant time for large n; the whole rule, or any
// contiguous piece of it, with nodes ascending in x, in O(n) time in one parallel loop, into new
// arrays or the caller's buffers. A piece is bit for bit the matching slice of the whole rule,
// and results do not depend on the number of threads. The rules on [-1, 1] also give their
// nodes in angle form (theta, x = cos(theta), lenqua::QuadPair): node k by ascending angle, and
// pieces as angles.
//
// All arithmetic is IEEE double, each operation rounded on its own in a fixed order; results
// are reproducible bit for bit for a given C library (its sin and cos), with or without
// -march=native. The accuracy of each rule is stated in its header and measured in
// docs/accuracy.md.
#pragma once

#include "chebyshev.hpp"  // IWYU pragma: export
#include "hermite.hpp"    // IWYU pragma: export
#include "jacobi.hpp"     // IWYU pragma: export
#include "laguerre.hpp"   // IWYU pragma: export
#include "legendre.hpp"   // IWYU pragma: export
#include "lobatto.hpp"    // IWYU pragma: export
#include "radau.hpp"      // IWYU pragma: export
#include "rule.hpp"       // IWYU pragma: export
#include "threads.hpp"    // IWYU pragma: export
