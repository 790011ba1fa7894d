// The four Gauss-Chebyshev rules: each method one line over the generic fill (kernel.hpp).
#include "lenqua/chebyshev.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "chebyshev/kernel.hpp"

namespace lenqua {

template <ChebyshevKind Kind>
Chebyshev<Kind>::Chebyshev(std::uint64_t n) : n_(n) {
    if (n == 0) {
        throw std::invalid_argument("n must satisfy n >= 1 for a Chebyshev rule (got n=0)");
    }
}

template <ChebyshevKind Kind>
double Chebyshev<Kind>::mass() noexcept {
    return Kind == ChebyshevKind::U ? detail::kHalfPi : detail::kPi;
}

template <ChebyshevKind Kind>
QuadPair Chebyshev<Kind>::pair(std::uint64_t k) const {
    return detail::checked_pair(chebyshev::Kernel<Kind>(n_), k);
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(chebyshev::Kernel<Kind>(n_), start, stop);
}

template <ChebyshevKind Kind>
Rule Chebyshev<Kind>::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(chebyshev::Kernel<Kind>(n_), start, stop);
}

template class Chebyshev<ChebyshevKind::T>;
template class Chebyshev<ChebyshevKind::U>;
template class Chebyshev<ChebyshevKind::V>;
template class Chebyshev<ChebyshevKind::W>;

}  // namespace lenqua
