// The Python module lenqua._rules: every rule of the library as a class with the same shape, its
// single nodes and pieces of the whole rule (x ascending), and for the rules on [-1, 1] the angle
// form (pairs and pieces as angles), for the Python layer to build on.
//
// Each method and constructor converts its arguments, releases the interpreter lock for the C++
// work (which touches no Python object), and hands the result to NumPy without copying it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <utility>

#include <lenqua/lenqua.hpp>
#include <lenqua/threads.hpp>
#include "rule_arrays.hpp"

namespace py = pybind11;

constexpr const char* kModuleDoc =
    "Every rule of lenqua computed in C++: pairs, pieces and angles. Use them through the "
    "rule classes of the lenqua package.";

constexpr const char* kNodeDoc =
    "Slot i = 0 ... n - 1 of the whole rule (x ascending) as (x, weight), bit for bit element i "
    "of the whole rule. IndexError unless 0 <= i < n.";

constexpr const char* kPairDoc =
    "Node k = 1 ... n by ascending angle, as (theta, weight), x = cos(theta). IndexError unless "
    "1 <= k <= n.";

constexpr const char* kPieceDoc =
    "Slots start ... stop - 1 of the whole rule: (x, w) with x ascending, bit for bit the slice "
    "[start:stop] of the whole rule. ValueError unless 0 <= start <= stop <= n.";

constexpr const char* kAnglesDoc =
    "Nodes k = start + 1 ... stop as angles: (theta, w) with theta ascending, bit for bit "
    "pair(k). ValueError unless 0 <= start <= stop <= n.";

constexpr const char* kLegendreDoc = "The n-point Gauss-Legendre rule (weight 1 on [-1, 1]).";

constexpr const char* kLobattoDoc =
    "The n-point Gauss-Lobatto-Legendre rule (weight 1 on [-1, 1], nodes -1 and +1 included, "
    "exact for degree 2n - 3). ValueError unless n >= 2.";

constexpr const char* kRadauDoc =
    "The n-point Gauss-Radau-Legendre rule (weight 1 on [-1, 1], one node fixed at x = end, "
    "exact for degree 2n - 2); end +1 is the mirror image of end -1. ValueError unless n >= 1 "
    "and end is -1 or +1.";

constexpr const char* kChebyshevTDoc =
    "The n-point Gauss-Chebyshev rule of the first kind (weight 1/sqrt(1 - x^2)); n = 0 gives "
    "the empty rule.";
constexpr const char* kChebyshevUDoc =
    "The n-point Gauss-Chebyshev rule of the second kind (weight sqrt(1 - x^2)); n = 0 gives "
    "the empty rule.";
constexpr const char* kChebyshevVDoc =
    "The n-point Gauss-Chebyshev rule of the third kind (weight sqrt((1 + x)/(1 - x))); n = 0 "
    "gives the empty rule.";
constexpr const char* kChebyshevWDoc =
    "The n-point Gauss-Chebyshev rule of the fourth kind (weight sqrt((1 - x)/(1 + x))); n = 0 "
    "gives the empty rule.";

constexpr const char* kJacobiDoc =
    "The n-point Gauss-Jacobi rule, weight (1 - x)^alpha (1 + x)^beta on [-1, 1], alpha, beta > -1. "
    "ValueError for other alpha, beta; OverflowError when the total mass exceeds the largest "
    "double.";

constexpr const char* kGegenbauerDoc =
    "The n-point Gauss-Gegenbauer rule, weight (1 - x^2)^(alpha - 1/2) on [-1, 1], alpha > -1/2: "
    "the Jacobi rule with both exponents alpha - 1/2.";

namespace {

using lenqua::bindings::ArrayPair;
using lenqua::bindings::rule_to_arrays;

template <class R>
py::typing::Tuple<py::float_, py::float_> node(const R& rule, std::uint64_t i) {
    lenqua::Node p;
    {
        py::gil_scoped_release unlocked;
        p = rule.node(i);
    }
    return py::typing::Tuple<py::float_, py::float_>(py::make_tuple(p.x, p.weight));
}

template <class R>
py::typing::Tuple<py::float_, py::float_> pair(const R& rule, std::uint64_t k) {
    lenqua::QuadPair p;
    {
        py::gil_scoped_release unlocked;
        p = rule.pair(k);
    }
    return py::typing::Tuple<py::float_, py::float_>(py::make_tuple(p.theta, p.weight));
}

template <class R>
ArrayPair piece(const R& rule, std::uint64_t start, std::uint64_t stop) {
    lenqua::Rule r;
    {
        py::gil_scoped_release unlocked;
        r = rule.piece(start, stop);
    }
    return rule_to_arrays(std::move(r));
}

template <class R>
ArrayPair angles(const R& rule, std::uint64_t start, std::uint64_t stop) {
    lenqua::Rule r;
    {
        py::gil_scoped_release unlocked;
        r = rule.angles(start, stop);
    }
    return rule_to_arrays(std::move(r));
}

// The methods every rule class has, and the angle form where the class has it; the constructor
// and any parameters are the rule's own.
template <class R>
py::class_<R> bind_rule(py::module_& m, const char* name, const char* doc) {
    py::class_<R> cls(m, name, doc);
    cls.def_property_readonly("size", &R::size, "Number of nodes n.")
        .def_property_readonly("mass", [](const R& r) { return r.mass(); },
                               "Integral of the weight function: the sum of the exact weights.")
        .def("node", &node<R>, py::arg("i"), kNodeDoc)
        .def("piece", &piece<R>, py::arg("start"), py::arg("stop"), kPieceDoc);
    if constexpr (lenqua::has_angle_form_v<R>) {
        cls.def("pair", &pair<R>, py::arg("k"), kPairDoc)
            .def("angles", &angles<R>, py::arg("start"), py::arg("stop"), kAnglesDoc);
    }
    return cls;
}

// Constructors run without the interpreter lock: setting up a rule (Jacobi's tables) can take
// long.
using Unlocked = py::call_guard<py::gil_scoped_release>;

}  // namespace

PYBIND11_MODULE(_rules, m) {
    m.doc() = kModuleDoc;

    m.attr("TEAM_FROM") = lenqua::kTeamFrom;
    m.attr("CHEBYSHEV_T_ANGLES_TEAM_FROM") = lenqua::kChebyshevTAnglesTeamFrom;
    m.attr("BRUTE_TEAM_FROM") = lenqua::kBruteTeamFrom;

    bind_rule<lenqua::Legendre>(m, "Legendre", kLegendreDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));
    bind_rule<lenqua::Lobatto>(m, "Lobatto", kLobattoDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));
    bind_rule<lenqua::Radau>(m, "Radau", kRadauDoc)
        .def(py::init<std::uint64_t, int>(), Unlocked(), py::arg("n"), py::arg("end") = -1)
        .def_property_readonly("end", &lenqua::Radau::end, "The fixed node, -1 or +1.");
    bind_rule<lenqua::ChebyshevT>(m, "ChebyshevT", kChebyshevTDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));
    bind_rule<lenqua::ChebyshevU>(m, "ChebyshevU", kChebyshevUDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));
    bind_rule<lenqua::ChebyshevV>(m, "ChebyshevV", kChebyshevVDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));
    bind_rule<lenqua::ChebyshevW>(m, "ChebyshevW", kChebyshevWDoc)
        .def(py::init<std::uint64_t>(), Unlocked(), py::arg("n"));

    bind_rule<lenqua::Jacobi>(m, "Jacobi", kJacobiDoc)
        .def(py::init<std::uint64_t, double, double>(), Unlocked(), py::arg("n"), py::arg("alpha"),
             py::arg("beta"));

    bind_rule<lenqua::Gegenbauer>(m, "Gegenbauer", kGegenbauerDoc)
        .def(py::init<std::uint64_t, double>(), Unlocked(), py::arg("n"), py::arg("alpha"));
}
