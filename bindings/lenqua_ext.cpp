// The Python module lenqua._ext: contiguous pieces of a Gauss-Legendre rule, as nodes x or as
// node angles theta, computed in C++ for the Python layer (lenqua/rules.py).
//
// Every slot comes from the public lenqua::GLPair, a constant amount of work per node, in one
// OpenMP loop with a static schedule, as in lenqua::roots_legendre. Node k of order n has the
// angle GLPair(n, k).theta, and roots_legendre stores node k in slot n - k as the cosine of that
// very angle (for the middle node of a tabulated odd order, as the constant that this cosine
// gives), so a piece equals the matching slice of the whole rule bit for bit, for any number of
// threads.
// The interpreter lock stays held throughout; the worker threads touch no Python object.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "lenqua.hpp"
#include "rule_arrays.hpp"

namespace py = pybind11;

constexpr const char* kModuleDoc =
    "Pieces of Gauss-Legendre rules computed in C++; use them through lenqua.rule_piece and "
    "lenqua.rule_theta.";

constexpr const char* kSliceDoc =
    "Slots start, ..., stop - 1 of roots_legendre(n): (x, w) with x ascending, bit for bit the "
    "slice [start:stop] of the whole rule's arrays. Requires 0 <= start <= stop <= n.";

constexpr const char* kThetaDoc =
    "Nodes k = start + 1, ..., stop of the n-point rule as angles: (theta, w) with theta "
    "ascending, theta[i] and w[i] bit for bit GLPair(n, start + 1 + i). "
    "Requires 0 <= start <= stop <= n.";

namespace {

using lenqua::bindings::ArrayPair;
using lenqua::bindings::rule_to_arrays;
// The core's vector type, so that pieces are allocated as whole rules are.
using Vector = lenqua::Rule::first_type;

void check_range(std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    if (start > stop || stop > n) {
        throw py::value_error("start and stop must satisfy 0 <= start <= stop <= n (got n=" +
                              std::to_string(n) + ", start=" + std::to_string(start) +
                              ", stop=" + std::to_string(stop) + ")");
    }
}

// Slot s of the whole rule holds node k = n - s, stored as x = cos(theta).
ArrayPair roots_legendre_slice(std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    check_range(n, start, stop);
    const std::uint64_t size = stop - start;
    // Above max_size() (2^60 - 1 doubles) these throw std::length_error, which becomes ValueError.
    Vector x(size);
    Vector w(size);
    double* const xs = x.data();
    double* const ws = w.data();
    const auto count = static_cast<std::int64_t>(size);
#pragma omp parallel for schedule(static)
    for (std::int64_t c = 0; c < count; ++c) {
        const lenqua::QuadPair p = lenqua::GLPair(n, n - (start + static_cast<std::uint64_t>(c)));
        xs[c] = std::cos(p.theta);
        ws[c] = p.weight;
    }
    return rule_to_arrays({std::move(x), std::move(w)});
}

// Index i holds node k = start + 1 + i: ascending angle, descending x.
ArrayPair roots_legendre_theta(std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    check_range(n, start, stop);
    const std::uint64_t size = stop - start;
    Vector theta(size);
    Vector w(size);
    double* const ts = theta.data();
    double* const ws = w.data();
    const auto count = static_cast<std::int64_t>(size);
#pragma omp parallel for schedule(static)
    for (std::int64_t c = 0; c < count; ++c) {
        const lenqua::QuadPair p = lenqua::GLPair(n, start + 1 + static_cast<std::uint64_t>(c));
        ts[c] = p.theta;
        ws[c] = p.weight;
    }
    return rule_to_arrays({std::move(theta), std::move(w)});
}

}  // namespace

PYBIND11_MODULE(_ext, m) {
    m.doc() = kModuleDoc;

    m.def("roots_legendre_slice", &roots_legendre_slice, py::arg("n"), py::arg("start"),
          py::arg("stop"), kSliceDoc);

    m.def("roots_legendre_theta", &roots_legendre_theta, py::arg("n"), py::arg("start"),
          py::arg("stop"), kThetaDoc);
}
