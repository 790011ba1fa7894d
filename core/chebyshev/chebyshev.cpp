// The four Gauss-Chebyshev rules: each method one line over the generic fill (kernel.hpp).
#include "lenqua/chebyshev.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "chebyshev/kernel.hpp"

namespace lenqua {

// Turns an order n and an index or range into Chebyshev nodes, weights and angles. Each computing
// method builds a Kernel<Kind> from n_, which fixes the angle step, and hands it to a detail
// function together with the request. Apart from the constructor no method changes the object, so
// calls need no order.
template <ChebyshevKind Kind>
Chebyshev<Kind>::Chebyshev(std::uint64_t n) noexcept : n_(n) {}

template <ChebyshevKind Kind>
double Chebyshev<Kind>::mass() noexcept {
    // The weights sum to this: for T, n weights of pi/n give pi; for U with n = 1, the single
    // weight is (pi/2) sin^2(pi/2) = pi/2.
    return Kind == ChebyshevKind::U ? detail::kHalfPi : detail::kPi;
}

template <ChebyshevKind Kind>
QuadPair Chebyshev<Kind>::pair(std::uint64_t k) const {
    return detail::checked_pair(chebyshev::Kernel<Kind>(n_), k);
}

template <ChebyshevKind Kind>
Node Chebyshev<Kind>::node(std::uint64_t i) const {
    return detail::checked_node(chebyshev::Kernel<Kind>(n_), i);
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(chebyshev::Kernel<Kind>(n_), start, stop);
}

template <ChebyshevKind Kind>
void Chebyshev<Kind>::piece_into(std::uint64_t start, std::uint64_t stop, double* x,
                                 double* w) const {
    detail::fill_slots_into(chebyshev::Kernel<Kind>(n_), start, stop, x, w);
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(chebyshev::Kernel<Kind>(n_), start, stop);
}

template <ChebyshevKind Kind>
void Chebyshev<Kind>::angles_into(std::uint64_t start, std::uint64_t stop, double* theta,
                                  double* w) const {
    detail::fill_angles_into(chebyshev::Kernel<Kind>(n_), start, stop, theta, w);
}

// The member definitions sit in this source file, so other files can link only against the kinds
// instantiated here.
template class Chebyshev<ChebyshevKind::T>;
template class Chebyshev<ChebyshevKind::U>;
template class Chebyshev<ChebyshevKind::V>;
template class Chebyshev<ChebyshevKind::W>;

}  // namespace lenqua
