// Gauss-Radau-Legendre rules: the generic fill over the kernel of kernel.hpp.
#include "lenqua/radau.hpp"

#include <cstdint>

#include "common/checks.hpp"
#include "common/fill.hpp"
#include "radau/kernel.hpp"

namespace lenqua {

// Passes the stored order and end to the shared helpers in a Kernel built anew for each call, so
// no computed node is kept between calls. Both values are checked on construction because the
// kernel does not check them again. It tests just fixed_end < 0, so an end of 2 would pass for +1
// there.
Radau::Radau(std::uint64_t n, int end) : n_(n), end_(end) {
    detail::check_order(n, 1, "Radau");
    detail::check_end(end);
}

QuadPair Radau::pair(std::uint64_t k) const {
    return detail::checked_pair(radau::Kernel{n_, end_}, k);
}

Node Radau::node(std::uint64_t i) const { return detail::checked_node(radau::Kernel{n_, end_}, i); }

Rule Radau::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(radau::Kernel{n_, end_}, start, stop);
}

void Radau::piece_into(std::uint64_t start, std::uint64_t stop, double* x, double* w) const {
    detail::fill_slots_into(radau::Kernel{n_, end_}, start, stop, x, w);
}

Rule Radau::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(radau::Kernel{n_, end_}, start, stop);
}

void Radau::angles_into(std::uint64_t start, std::uint64_t stop, double* theta, double* w) const {
    detail::fill_angles_into(radau::Kernel{n_, end_}, start, stop, theta, w);
}

}  // namespace lenqua
