// Gauss-Lobatto-Legendre rules: the generic fill over the kernel of kernel.hpp.
#include "lenqua/lobatto.hpp"

#include <cstdint>

#include "common/checks.hpp"
#include "common/fill.hpp"
#include "lobatto/kernel.hpp"

namespace lenqua {

// Wraps the stored order in a small Kernel, built afresh for each call, and hands it to the shared
// helpers, so no computed node is kept between calls. The order is checked first because both x =
// -1 and x = +1 are nodes, which needs n >= 2. The kernel numbers pairs by ascending angle but
// slots by ascending x.
Lobatto::Lobatto(std::uint64_t n) : n_(n) { detail::check_order(n, 2, "Lobatto"); }

QuadPair Lobatto::pair(std::uint64_t k) const {
    return detail::checked_pair(lobatto::Kernel{n_}, k);
}

Node Lobatto::node(std::uint64_t i) const { return detail::checked_node(lobatto::Kernel{n_}, i); }

Rule Lobatto::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(lobatto::Kernel{n_}, start, stop);
}

void Lobatto::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const {
    detail::fill_slots_into(lobatto::Kernel{n_}, start, stop, x, w);
}

Rule Lobatto::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(lobatto::Kernel{n_}, start, stop);
}

void Lobatto::angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const {
    detail::fill_angles_into(lobatto::Kernel{n_}, start, stop, theta, w);
}

}  // namespace lenqua
