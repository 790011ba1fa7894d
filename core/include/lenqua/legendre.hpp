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

// The n-point Gauss-Legendre rule as an object: its pairs, the whole rule and pieces of it.
class Legendre {
public:
    explicit Legendre(std::uint64_t n) noexcept : n_(n) {}

    std::uint64_t size() const noexcept { return n_; }
    // Integral of the weight function over [-1, 1], the sum of the exact weights.
    static double mass() noexcept { return 2.0; }

    // Node k by ascending angle; std::out_of_range unless 1 <= k <= n.
    QuadPair pair(std::uint64_t k) const;
    // Slots start ... stop - 1 of the whole rule (x ascending), bit for bit the whole rule's.
    // std::out_of_range unless start <= stop <= n.
    Rule piece(std::uint64_t start, std::uint64_t stop) const;
    // Nodes k = start + 1 ... stop as (theta ascending, weight), bit for bit pair(k).
    Rule angles(std::uint64_t start, std::uint64_t stop) const;
    Rule rule() const { return piece(0, n_); }

private:
    std::uint64_t n_;
};

}  // namespace lenqua
