// The Python module lenqua._rules: every rule of the library as a class with the same shape, its
// single nodes and pieces of the whole rule (x ascending), for the rules on [-1, 1] the angle
// form (pairs and pieces as angles), and for the rules on unbounded intervals their weights in
// three forms and the range of significant weights, for the Python layer to build on.
//
// Each method and constructor converts its arguments, releases the interpreter lock for the C++
// work (which touches no Python object), and hands the result to NumPy without copying it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lenqua/lenqua.hpp>
#include <lenqua/rule_list.hpp>
#include <lenqua/threads.hpp>
#include "rule_arrays.hpp"

namespace py = pybind11;

constexpr const char* kModuleDoc =
    "Every rule of lenqua computed in C++: nodes and pieces of the whole rule, the angle form of "
    "the rules on [-1, 1], and the weight forms (plain, scaled, log) and significant range of "
    "the rules on unbounded intervals. Use them through the rule classes of the lenqua "
    "package.";

constexpr const char* kNodeDoc =
    "Slot i = 0 ... n - 1 of the whole rule (x ascending) as (x, weight), bit for bit element i "
    "of the whole rule. IndexError unless 0 <= i < n.";

constexpr const char* kNodeWeightsDoc =
    "Slot i = 0 ... n - 1 of the whole rule (x ascending) as (x, weight), the weight in the form "
    "asked for: 'plain' (w), 'scaled' (w over the weight function's exponential factor at x) or "
    "'log' (log w); bit for bit element i of the whole rule in that form. IndexError unless "
    "0 <= i < n; ValueError for another form.";

constexpr const char* kPieceWeightsDoc =
    "Slots start ... stop - 1 of the whole rule: (x, w) with x ascending and the weights in the "
    "form asked for ('plain', 'scaled' or 'log'), bit for bit the slice [start:stop] of the whole "
    "rule in that form. ValueError unless 0 <= start <= stop <= n and the form is one of those.";

constexpr const char* kSignificantDoc =
    "The slots (start, stop) whose plain weights exceed threshold (>= 0; by default the smallest "
    "normal double): one range around the largest weights, start == stop when there is none. "
    "ValueError for a negative or NaN threshold.";

constexpr const char* kPairDoc =
    "Node k = 1 ... n by ascending angle, as (theta, weight), x = cos(theta). IndexError unless "
    "1 <= k <= n.";

constexpr const char* kPieceDoc =
    "Slots start ... stop - 1 of the whole rule: (x, w) with x ascending, bit for bit the slice "
    "[start:stop] of the whole rule. ValueError unless 0 <= start <= stop <= n.";

constexpr const char* kAnglesDoc =
    "Nodes k = start + 1 ... stop as angles: (theta, w) with theta ascending, bit for bit "
    "pair(k). ValueError unless 0 <= start <= stop <= n.";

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

// The weight form named in Python: "plain", "scaled" or "log".
lenqua::WeightForm weight_form(const std::string& name) {
    if (name == "plain") return lenqua::WeightForm::plain;
    if (name == "scaled") return lenqua::WeightForm::scaled;
    if (name == "log") return lenqua::WeightForm::log;
    throw py::value_error("weights must be 'plain', 'scaled' or 'log' (got '" + name + "')");
}

template <class R>
py::typing::Tuple<py::float_, py::float_> node_weights(const R& rule, std::uint64_t i,
                                                       const std::string& weights) {
    const lenqua::WeightForm form = weight_form(weights);
    lenqua::Node p;
    {
        py::gil_scoped_release unlocked;
        p = rule.node(i, form);
    }
    return py::typing::Tuple<py::float_, py::float_>(py::make_tuple(p.x, p.weight));
}

template <class R>
ArrayPair piece_weights(const R& rule, std::uint64_t start, std::uint64_t stop,
                        const std::string& weights) {
    const lenqua::WeightForm form = weight_form(weights);
    lenqua::Rule r;
    {
        py::gil_scoped_release unlocked;
        r = rule.piece(start, stop, form);
    }
    return rule_to_arrays(std::move(r));
}

template <class R>
py::typing::Tuple<py::int_, py::int_> significant(const R& rule, double threshold) {
    std::pair<std::uint64_t, std::uint64_t> range;
    {
        py::gil_scoped_release unlocked;
        range = rule.significant(threshold);
    }
    return py::typing::Tuple<py::int_, py::int_>(py::make_tuple(range.first, range.second));
}

// Whether a rule gives its weights in the three forms and its significant range.
template <class R, class = void>
struct has_weight_forms : std::false_type {};
template <class R>
struct has_weight_forms<R, std::void_t<decltype(std::declval<const R&>().significant(0.0))>>
    : std::true_type {};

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
                               "Integral of the weight function: the sum of the exact weights.");
    if constexpr (has_weight_forms<R>::value) {
        cls.def("node", &node_weights<R>, py::arg("i"), py::arg("weights") = "plain",
                kNodeWeightsDoc)
            .def("piece", &piece_weights<R>, py::arg("start"), py::arg("stop"),
                 py::arg("weights") = "plain", kPieceWeightsDoc)
            .def("significant", &significant<R>, py::arg("threshold") = DBL_MIN,
                 kSignificantDoc);
    } else {
        cls.def("node", &node<R>, py::arg("i"), kNodeDoc)
            .def("piece", &piece<R>, py::arg("start"), py::arg("stop"), kPieceDoc);
    }
    if constexpr (lenqua::has_angle_form_v<R>) {
        cls.def("pair", &pair<R>, py::arg("k"), kPairDoc)
            .def("angles", &angles<R>, py::arg("start"), py::arg("stop"), kAnglesDoc);
    }
    return cls;
}

// The Python names (and defaults) of a constructor's parameters after n; their types come from
// the list of rules. A rule whose constructor takes parameters adds its overload here.
template <class R>
std::tuple<> parameter_names(const R*) {
    return {};
}
inline std::tuple<py::arg_v> parameter_names(const lenqua::Radau*) {
    return {py::arg("end") = -1};
}
inline std::tuple<py::arg, py::arg> parameter_names(const lenqua::Jacobi*) {
    return {py::arg("alpha"), py::arg("beta")};
}
inline std::tuple<py::arg> parameter_names(const lenqua::Gegenbauer*) {
    return {py::arg("alpha")};
}
inline std::tuple<py::arg_v> parameter_names(const lenqua::Laguerre*) {
    return {py::arg("alpha") = 0.0};
}

// The constructor runs without the interpreter lock: setting up a rule (Jacobi's tables) can
// take long.
template <class R, class Make>
void bind_constructor(py::class_<R>& cls, Make make) {
    std::apply(
        [&](auto... names) {
            cls.def(py::init(make), py::call_guard<py::gil_scoped_release>(), py::arg("n"),
                    names...);
        },
        parameter_names(static_cast<const R*>(nullptr)));
}

// Members of one class alone.
template <class R>
void bind_extras(py::class_<R>&) {}
inline void bind_extras(py::class_<lenqua::Radau>& cls) {
    cls.def_property_readonly("end", &lenqua::Radau::end, "The fixed node, -1 or 1.");
}
inline void bind_extras(py::class_<lenqua::Laguerre>& cls) {
    cls.def_property_readonly("alpha", &lenqua::Laguerre::alpha, "The exponent of x.");
}

}  // namespace

PYBIND11_MODULE(_rules, m) {
    m.doc() = kModuleDoc;

    m.attr("TEAM_FROM") = lenqua::kTeamFrom;
    m.attr("CHEBYSHEV_T_ANGLES_TEAM_FROM") = lenqua::kChebyshevTAnglesTeamFrom;
    m.attr("BRUTE_TEAM_FROM") = lenqua::kBruteTeamFrom;

#define LENQUA_BIND(c_name, Class, form, declared, passed, description)                        \
    {                                                                                             \
        auto cls = bind_rule<lenqua::Class>(m, #Class, description);                              \
        bind_constructor(cls, [](std::uint64_t n LENQUA_SPLICE(declared)) {                       \
            return lenqua::Class(n LENQUA_SPLICE(passed));                                        \
        });                                                                                       \
        bind_extras(cls);                                                                         \
    }
    LENQUA_RULES(LENQUA_BIND)
#undef LENQUA_BIND
}
