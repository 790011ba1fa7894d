// Gauss-Lobatto-Legendre rules: weight 1 on [-1, 1], the nodes x = -1 and x = +1 and the n - 2
// zeros of P'_(n-1), weights 2 / (n (n - 1) P_(n-1)(x)^2); exact for polynomials of degree
// 2n - 3. The grid of spectral-element methods.
//
// Node k (k = 1 ... n by ascending angle, so by descending x) is returned as its angle theta in
// [0, pi], x = cos(theta): node 1 is x = +1, node n is x = -1. Orders up to 100 are read from
// tables of the exact rules (each angle and weight the nearest double); higher orders are
// evaluated without iteration from an asymptotic expansion around the zeros of the Bessel
// function J1, in a constant amount of work per pair whatever n and k, with the accuracy
// measured in docs/accuracy.md. The rule is exactly symmetric: x_k = -x_(n+1-k) and
// w_k = w_(n+1-k) bit for bit, and the middle node of an odd order is x = 0.
#pragma once

#include <cstdint>

#include "rule.hpp"

namespace lenqua {

// The n-point Gauss-Lobatto-Legendre rule as an object: its pairs, the whole rule and pieces.
class Lobatto {
public:
    // std::invalid_argument unless n >= 2.
    explicit Lobatto(std::uint64_t n);

    std::uint64_t size() const noexcept { return n_; }
    // Integral of the weight function over [-1, 1], the sum of the exact weights.
    static double mass() noexcept { return 2.0; }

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

}  // namespace lenqua
