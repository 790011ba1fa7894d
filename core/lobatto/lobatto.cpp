// Gauss-Lobatto-Legendre rules: the generic fill over the kernel of kernel.hpp.
#include "lenqua/lobatto.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fill.hpp"
#include "lobatto/kernel.hpp"

namespace lenqua {

Lobatto::Lobatto(std::uint64_t n) : n_(n) {
    if (n < 2) {
        throw std::invalid_argument("n must satisfy n >= 2 for a Lobatto rule (got n=" +
                                    std::to_string(n) + ")");
    }
}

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

}  // namespace lenqua
