// Gauss-Legendre rules: weight 1 on [-1, 1], exact for polynomials of degree 2n - 1.
//
// Node k (1-based, k = 1 ... n by ascending angle, so by descending x) of the n-point rule is
// returned as its angle theta in [0, pi] with x = cos(theta). Orders up to 100 are read from
// tables of the exact rules (each angle and weight the nearest double); higher orders are
// evaluated without iteration from an asymptotic expansion around the zeros of the Bessel
// function J0, with the angle within 6.2e-16 rad and the weight within 5.7e-16 relative of the
// exact rule for every order measured (docs/accuracy.md). Every pair takes a constant amount of
// work, whatever n and k.
#pragma once

#include <cstdint>

#include "rule.hpp"

namespace lenqua {

// GLPair, roots_legendre and roots_legendre_brute keep the arithmetic they were first published
// with: roots_legendre's x is cos(theta) of each node's own angle, so its far half is not exactly
// the negated near half and the middle node of an odd order is cos(pi/2) = 6.123233995736766e-17.
// The class Legendre below gives the exactly symmetric rule instead: slot n - 1 - s is the exact
// negative of slot s, the middle node is 0.0, and the weights are those of roots_legendre.

// Pair k of the n-point rule. Precondition, not checked: n >= 1 and 1 <= k <= n.
QuadPair GLPair(std::uint64_t n, std::uint64_t k);

// The whole n-point rule, x ascending, every pair evaluated on its own.
// n = 0 gives two empty arrays; n > 2^60 - 1 throws std::length_error before allocating.
Rule roots_legendre(std::uint64_t n);

// The whole n-point rule by Newton iteration on the three-term recurrence, in O(n^2) time: a
// cross-check computed another way (its weights are off by up to 1e-9 relative, its nodes by
// a few units in the last place). Writes n slots of x and of w (ascending nodes, symmetric
// weights); n <= 0 touches neither buffer.
void roots_legendre_brute(int n, double* x, double* w);

// The n-point Gauss-Legendre rule as an object: its nodes, the whole rule and pieces of it, and
// its pairs in angle form. Exactly symmetric (see above); pair(k) is GLPair(n, k).
class Legendre {
public:
    explicit Legendre(std::uint64_t n) noexcept : n_(n) {}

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
