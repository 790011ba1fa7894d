// The Python module _lenqua: the pair type QuadPair, the single-pair function GLPair, and the
// whole-rule functions roots_legendre and roots_legendre_brute with NumPy array results.
//
// NumPy is reached only through pybind11's array support, which imports it when the first
// array is built, so importing this module leaves NumPy unloaded.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lenqua/lenqua.hpp>
#include "rule_arrays.hpp"

namespace py = pybind11;

// Docstrings. Every byte counts: they are part of the module's interface.

constexpr const char* kModuleDoc = "Python bindings for Lenqua (Gauss-Legendre utilities)";

constexpr const char* kQuadPairDoc =
    "\n"
    "A single Gauss\u2013Legendre node/weight pair.\n"
    "\n"
    "Attributes\n"
    "----------\n"
    "theta : float   \u2013 angle in radians  (0 <= theta <= pi)\n"
    "weight: float   \u2013 quadrature weight\n";

constexpr const char* kInitDoc = "Create a QuadPair from (theta, weight).";

constexpr const char* kThetaDoc = "Angle theta of the node (radians).";

constexpr const char* kWeightDoc = "Quadrature weight for this node.";

constexpr const char* kXDoc = "Return cos(theta): the node mapped to x-space.";

constexpr const char* kGLPairDoc =
    "\n"
    "Return the *k*-th Gauss\u2013Legendre node/weight pair for *n* points.\n"
    "\n"
    "Parameters\n"
    "----------\n"
    "n : int\n"
    "    Quadrature order (number of nodes).\n"
    "k : int\n"
    "    1-based index of the desired node (1 \u2264 k \u2264 n).\n"
    "\n"
    "Returns\n"
    "-------\n"
    "QuadPair\n";

constexpr const char* kRootsLegendreDoc =
    "\n"
    "Return all Gauss\u2013Legendre nodes and weights for order *n*.\n"
    "\n"
    "Returns\n"
    "-------\n"
    "(theta, weight) : tuple(ndarray, ndarray)\n"
    "    Two 1\u2011D NumPy arrays of length *n* (zero\u2011copy).\n";

constexpr const char* kRootsLegendreBruteDoc =
    "Return (x, w) as NumPy arrays for Gauss\u2013Legendre rule of order n.";

namespace {

using lenqua::bindings::ArrayPair;

// The message of the length error that std::vector throws for an impossible size; a negative
// order for the Newton rule is refused with the same text.
constexpr const char* kTooLarge = "cannot create std::vector larger than max_size()";

// "%f" of both fields. The length is asked for first, so that no value is cut whatever its
// magnitude (1e300 has 301 integer digits).
std::string quad_pair_repr(const lenqua::QuadPair& pair) {
    constexpr const char* format = "<QuadPair theta=%f, weight=%f>";
    const int length = std::snprintf(nullptr, 0, format, pair.theta, pair.weight);
    if (length < 0) {
        throw std::runtime_error("QuadPair.__repr__: formatting failed");
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format, pair.theta, pair.weight);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// The core does not check its precondition, and outside it would read beyond its tables.
lenqua::QuadPair checked_gl_pair(std::uint64_t n, std::uint64_t k) {
    if (k == 0 || k > n) {
        throw py::index_error("k must satisfy 1 <= k <= n (got n=" + std::to_string(n) +
                              ", k=" + std::to_string(k) + ")");
    }
    return lenqua::GLPair(n, k);
}

// The arrays view the core's own vectors through one capsule: no node or weight is copied.
ArrayPair roots_legendre_arrays(std::uint64_t n) {
    return lenqua::bindings::rule_to_arrays(lenqua::roots_legendre(n));
}

// The Newton rule fills two temporary buffers; the arrays are NumPy-owned copies of them.
ArrayPair roots_legendre_brute_arrays(int n) {
    if (n < 0) {
        throw py::value_error(kTooLarge);
    }
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> w(static_cast<std::size_t>(n));
    lenqua::roots_legendre_brute(n, x.data(), w.data());
    // Without a base object pybind11 copies the data into a new array that NumPy owns.
    py::array x_array(py::dtype::of<double>(), {static_cast<py::ssize_t>(n)}, x.data());
    py::array w_array(py::dtype::of<double>(), {static_cast<py::ssize_t>(n)}, w.data());
    return ArrayPair(py::make_tuple(std::move(x_array), std::move(w_array)));
}

}  // namespace

PYBIND11_MODULE(_lenqua, m) {
    m.doc() = kModuleDoc;

    py::class_<lenqua::QuadPair>(m, "QuadPair", kQuadPairDoc)
        .def(py::init<double, double>(), py::arg("theta"), py::arg("weight"), kInitDoc)
        .def(py::init<>())
        // Plain functions, made into methods only when attached: their parameter shows as arg0.
        .def_property_readonly(
            "theta", [](const lenqua::QuadPair& pair) { return pair.theta; }, kThetaDoc)
        .def_property_readonly(
            "weight", [](const lenqua::QuadPair& pair) { return pair.weight; }, kWeightDoc)
        .def("x", &lenqua::QuadPair::x, kXDoc)
        .def("__repr__", &quad_pair_repr);

    m.def("GLPair", &checked_gl_pair, py::arg("n"), py::arg("k"), kGLPairDoc);

    m.def("roots_legendre", &roots_legendre_arrays, py::arg("n"), kRootsLegendreDoc);

    m.def("roots_legendre_brute", &roots_legendre_brute_arrays, py::arg("n"),
          kRootsLegendreBruteDoc);
}
