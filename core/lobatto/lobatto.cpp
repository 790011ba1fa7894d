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

Rule Lobatto::piece(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_slots(lobatto::Kernel{n_}, start, stop);
}

Rule Lobatto::angles(std::uint64_t start, std::uint64_t stop) const {
    return detail::fill_angles(lobatto::Kernel{n_}, start, stop);
}

}  // namespace lenqua
