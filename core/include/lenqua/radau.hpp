// Gauss-Radau-Legendre rules: weight 1 on [-1, 1], one node fixed at an end of the interval;
// exact for polynomials of degree 2n - 2. The stages of Radau IIA Runge-Kutta methods.
//
// With the fixed node x = -1 (end = -1, the default) the other n - 1 nodes are the zeros of
// (P_(n-1)(x) + P_n(x)) / (1 + x) and the weights are (1 - x) / (n^2 P_(n-1)(x)^2), 2 / n^2 at
// the end. The rule with the fixed node x = +1 (end = +1) is its mirror image, x -> -x with the
// weights reversed, bit for bit.
//
// Node k (k = 1 ... n by ascending angle, so by descending x) is returned as its angle theta in
// [0, pi], x = cos(theta). Orders up to 100 are read from tables of the exact rules (each angle
// and weight the nearest double); higher orders are evaluated without iteration from asymptotic
// expansions around the zeros of the Bessel functions J0 (near the free end) and J1 (near the
// fixed end), each node from the end it is nearer to, in a constant amount of work per pair
// whatever n and k, with the accuracy measured in docs/accuracy.md.
#pragma once

#include <cstdint>

#include "rule.hpp"

namespace lenqua {

// The n-point Gauss-Radau-Legendre rule as an object: its pairs, the whole rule and pieces.
class Radau {
public:
    // std::invalid_argument unless n >= 1 and end is -1 or +1.
    explicit Radau(std::uint64_t n, int end = -1);

    std::uint64_t size() const noexcept { return n_; }
    // The fixed node, -1 or +1.
    int end() const noexcept { return end_; }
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
    int end_;
};

}  // namespace lenqua
