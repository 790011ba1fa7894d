// Gauss-Chebyshev rules of the four kinds on [-1, 1], exact for polynomials of degree 2n - 1
// against their weight functions; x_k = cos(theta_k):
//   kind  weight function          theta_k                          w_k
//   T     1/sqrt(1 - x^2)          (k - 1/2) pi/n                   pi/n
//   U     sqrt(1 - x^2)            k pi/(n + 1)                     pi/(n + 1) (1 - x_k^2)
//   V     sqrt((1 + x)/(1 - x))    (k - 1/2) pi/(n + 1/2)           pi/(n + 1/2) (1 + x_k)
//   W     sqrt((1 - x)/(1 + x))    k pi/(n + 1/2)                   pi/(n + 1/2) (1 - x_k)
//
// Node k (k = 1 ... n by ascending angle, so by descending x) is returned as its angle theta in
// [0, pi] with its weight. The closed forms are evaluated in double-double arithmetic and rounded
// once, without the C library's sin and cos, for any n from 1 to 2^64 - 1 in a constant amount
// of work per pair. Against mpmath every node is within half a unit in the last place of the
// exact node (relative, also next to x = 0) and every weight within 1.1e-16 relative (all nodes
// of orders 1 ... 500 and nine from 511 to 4097, and sampled nodes up to 2^64 - 1,
// benchmarks/chebyshev_accuracy.py); a node whose exact value lies within about 2e-20 of a
// midpoint between doubles may round the other way (0.50005 ulp at one node of V, n = 10^6 + 1),
// and tests/python/test_chebyshev.py holds nodes to 0.501 ulp. The first kind's weight is pi/n
// rounded once. T and U are exactly symmetric (x_{n+1-k} = -x_k, equal weights, bit for bit); V
// and W are exact mirror images of each other.
#pragma once

#include <cstdint>

#include "rule.hpp"

namespace lenqua {

enum class ChebyshevKind { T, U, V, W };

// The n-point Gauss-Chebyshev rule of one kind as an object: its pairs, the whole rule and
// pieces of it; n = 0 gives the empty rule.
template <ChebyshevKind Kind>
class Chebyshev {
public:
    explicit Chebyshev(std::uint64_t n) noexcept;

    std::uint64_t size() const noexcept { return n_; }
    // Integral of the weight function over [-1, 1]: pi for T, V and W, pi/2 for U.
    static double mass() noexcept;

    // Slot i = 0 ... n - 1 of the whole rule (x ascending), bit for bit element i of rule();
    // std::out_of_range unless i < n.
    Node node(std::uint64_t i) const;
    // Slots start ... stop - 1 of the whole rule (x ascending), bit for bit the whole rule's.
    // std::invalid_argument unless start <= stop <= n; std::length_error above kMaxSlots nodes.
    Rule piece(std::uint64_t start, std::uint64_t stop) const;
    // The same slots written into x[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const;
    // The angle form: node k = 1 ... n by ascending angle; std::out_of_range unless 1 <= k <= n.
    QuadPair pair(std::uint64_t k) const;
    // Nodes k = start + 1 ... stop as (theta ascending, weight), bit for bit pair(k).
    Rule angles(std::uint64_t start, std::uint64_t stop) const;
    // The same written into theta[0 ... stop - start - 1] and w[...], buffers the caller owns;
    // std::invalid_argument unless start <= stop <= n, and then nothing is written.
    void angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const;
    Rule rule() const { return piece(0, n_); }

private:
    std::uint64_t n_;
};

extern template class Chebyshev<ChebyshevKind::T>;
extern template class Chebyshev<ChebyshevKind::U>;
extern template class Chebyshev<ChebyshevKind::V>;
extern template class Chebyshev<ChebyshevKind::W>;

using ChebyshevT = Chebyshev<ChebyshevKind::T>;
using ChebyshevU = Chebyshev<ChebyshevKind::U>;
using ChebyshevV = Chebyshev<ChebyshevKind::V>;
using ChebyshevW = Chebyshev<ChebyshevKind::W>;

}  // namespace lenqua
