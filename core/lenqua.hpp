// lenqua: nodes and weights of Gauss-Legendre quadrature rules on [-1, 1].
//
// For the n-point rule, node k (1-based, k = 1 ... n by ascending angle, so by descending x)
// is returned as its angle theta in [0, pi] with x = cos(theta). Orders up to 100 are read from
// tables of the exact rules (each entry the nearest double); higher orders are evaluated without
// iteration from an asymptotic expansion around the zeros of the Bessel function J0, with the
// angle within about 5e-16 rad and the weight within about 6e-16 relative of the exact rule.
// Every call does a constant amount of work, whatever n and k.
//
// All arithmetic is IEEE double, each operation rounded on its own in a fixed order, so results
// are reproducible bit for bit and do not depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace lenqua {

// One node/weight pair: the node angle in radians and the quadrature weight.
struct QuadPair {
    double theta = 0.0;
    double weight = 0.0;

    QuadPair() = default;
    QuadPair(double theta_, double weight_) : theta(theta_), weight(weight_) {}

    // The node in x-space, cos(theta), computed on every call.
    double x() const;
};

// Pair k of the n-point rule. Precondition, not checked: n >= 1 and 1 <= k <= n.
QuadPair GLPair(std::uint64_t n, std::uint64_t k);

namespace detail {
void* allocate_zeroed(std::size_t count, std::size_t size);  // throws std::bad_alloc
void release_zeroed(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// Allocator of the whole-rule vectors: memory that reads as zero from the start (calloc, or
// fresh pages marked for transparent huge pages when large), so that making n elements writes
// nothing and each page is first touched by the parallel loop. An element made without a value
// keeps what its memory holds: zero, unless the vector shrank and grew again in place.
template <class T>
struct ZeroFilledAllocator {
    using value_type = T;
    ZeroFilledAllocator() = default;
    template <class U> ZeroFilledAllocator(const ZeroFilledAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(detail::allocate_zeroed(n, sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::release_zeroed(p, n * sizeof(T)); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    friend bool operator==(ZeroFilledAllocator, ZeroFilledAllocator) { return true; }
    friend bool operator!=(ZeroFilledAllocator, ZeroFilledAllocator) { return false; }
};

// Nodes x (ascending) and their weights, slot for slot.
using Vector = std::vector<double, ZeroFilledAllocator<double>>;
using Rule = std::pair<Vector, Vector>;

// The whole n-point rule, every pair evaluated on its own in one OpenMP loop.
// n = 0 gives two empty vectors; n > 2^60 - 1 throws std::length_error before allocating.
Rule roots_legendre(std::uint64_t n);

// The whole n-point rule by Newton iteration on the three-term recurrence, an independent
// reference. Writes n slots of x and of w (ascending nodes, symmetric weights); n <= 0 touches
// neither buffer.
void roots_legendre_brute(int n, double* x, double* w);

}  // namespace lenqua
