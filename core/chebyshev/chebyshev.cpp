// The four Gauss-Chebyshev rules: each method one line over the generic fill (kernel.hpp), with
// the kernel whose index arithmetic suits the order.
#include "lenqua/chebyshev.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "chebyshev/kernel.hpp"

namespace lenqua {

// Keeps only the order; the angle step is worked out anew in each call that builds a kernel, and n
// = 0 gives a zero step.
template <ChebyshevKind Kind>
Chebyshev<Kind>::Chebyshev(std::uint64_t n) noexcept : n_(n) {}

template <ChebyshevKind Kind>
double Chebyshev<Kind>::mass() noexcept {
    // The weights sum to this: n steps of pi/n for T, but c (n + 1)/2 = pi/2 for U.
    return Kind == ChebyshevKind::U ? detail::kHalfPi : detail::kPi;
}

template <ChebyshevKind Kind>
QuadPair Chebyshev<Kind>::pair(std::uint64_t k) const {
    // The lambda is generic because the kernel's type depends on n: T with n = 1001 gets 32-bit
    // indices and the rotated far quarter, n = 1000 the same indices without rotation.
    return chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { return detail::checked_pair(r, k); });
}

template <ChebyshevKind Kind>
Node Chebyshev<Kind>::node(std::uint64_t i) const {
    // Slots run by ascending x, against the pairs' ascending angle: for T with n = 2, slot 0 is
    // pair 2, x = -cos(pi/4).
    return chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { return detail::checked_node(r, i); });
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::piece(std::uint64_t start, std::uint64_t stop) const {
    return chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { return detail::fill_slots(r, start, stop); });
}

template <ChebyshevKind Kind>
void Chebyshev<Kind>::piece_into(std::uint64_t start, std::uint64_t stop, double* x,
                                 double* w) const {
    // Slot start lands in x[0] and w[0], so the arrays are indexed from the piece, not the rule.
    chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { detail::fill_slots_into(r, start, stop, x, w); });
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::angles(std::uint64_t start, std::uint64_t stop) const {
    return chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { return detail::fill_angles(r, start, stop); });
}

template <ChebyshevKind Kind>
void Chebyshev<Kind>::angles_into(std::uint64_t start, std::uint64_t stop, double* theta,
                                  double* w) const {
    chebyshev::with_kernel<Kind>(
        n_, [&](const auto& r) { detail::fill_angles_into(r, start, stop, theta, w); });
}

// The member templates are defined only here, so a further kind needs its own instantiation to
// link.
template class Chebyshev<ChebyshevKind::T>;
template class Chebyshev<ChebyshevKind::U>;
template class Chebyshev<ChebyshevKind::V>;
template class Chebyshev<ChebyshevKind::W>;

}  // namespace lenqua
