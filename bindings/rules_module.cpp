// The Python module lenqua._rules: every rule of the library as a class with the same shape, its
// single nodes and pieces of the whole rule (x ascending), for the rules on [-1, 1] the angle
// form (pairs and pieces as angles), and for the rules on unbounded intervals their weights in
// three forms and the range of significant weights, for the Python layer to build on.
//
// Each method and constructor converts its arguments, releases the interpreter lock for the C++
// work (which touches no Python object), and hands the result to NumPy without copying it.
// Beside the classes, one function per rule makes the whole rule of a small order in one call
// for the package's roots_* functions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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

constexpr const char* kWholeRuleDoc =
    "The whole rule of order n as the package's roots_* function returns it: (x, w), or (x, w, "
    "mass) when mu is true, for an int n with 1 <= n <= WHOLE_RULE_MAX and parameters that are "
    "floats or ints the rule takes (end an int). None for any other arguments, which the caller "
    "checks itself. Rules of orders up to CACHED_ORDERS are kept, one per order, for the next "
    "call with the same parameters.";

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

// The whole rule in one call, for the package's roots_* functions: roots_<rule>(n, parameters...,
// mu). Orders up to kWholeRuleMax are written straight into two new NumPy arrays (no copy; below
// kKeptBlocksFrom the arrays own their memory, from it on they share a kept block, see
// BlockPool); larger ones take the classes' path, whose arrays come from lenqua::Array (2 MiB
// pages from 1.5 MiB on).
constexpr std::uint64_t kWholeRuleMax = 131072;
// The Chebyshev rules of orders up to this are made with the interpreter lock held: their nodes
// take a few microseconds at most, about what releasing and taking back the lock costs a call.
constexpr std::uint64_t kLockedChebyshevUpTo = 4096;
template <class R>
constexpr bool is_chebyshev = false;
template <lenqua::ChebyshevKind K>
constexpr bool is_chebyshev<lenqua::Chebyshev<K>> = true;

// Rules of orders up to this are kept for the next call with the same parameters, one per order:
// the set-up of a small order (Jacobi's and the generalised Laguerre rule's tables, Hermite's)
// costs far more than its nodes.
constexpr std::uint64_t kCachedOrders = 128;

// A parameter as the compiled rule takes it, from an exact int or float alone; false for every
// other object (and for ints beyond the type), which the caller's checks then judge.
bool take(PyObject* value, double& out) {
    if (PyFloat_CheckExact(value)) {
        out = PyFloat_AS_DOUBLE(value);
        return true;
    }
    if (!PyLong_CheckExact(value)) return false;
    out = PyLong_AsDouble(value);  // rounded as float(value) rounds it
    if (out == -1.0 && PyErr_Occurred()) {  // OverflowError beyond the doubles
        PyErr_Clear();
        return false;
    }
    return true;
}

bool take(PyObject* value, int& out) {
    if (!PyLong_CheckExact(value)) return false;
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow(value, &overflow);
    if (overflow != 0 || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Parameters match bit for bit (-0.0 is not 0.0).
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(int a, int b) { return a == b; }

// A new uninitialised float64 array of n elements that owns its memory, or nullptr with
// MemoryError set.
PyObject* new_array(std::uint64_t n) {
    auto& api = py::detail::npy_api::get();
    const Py_intptr_t shape[1] = {static_cast<Py_intptr_t>(n)};
    return api.PyArray_NewFromDescr_(api.PyArray_Type_,
                                     api.PyArray_DescrFromType_(py::detail::npy_api::NPY_DOUBLE_),
                                     1, shape, nullptr, nullptr, 0, nullptr);
}

double* data_of(PyObject* array) {
    return reinterpret_cast<double*>(py::detail::array_proxy(array)->data);
}

// Whole rules from kKeptBlocksFrom nodes on have both arrays in one block of memory that a
// capsule owns, and the last kKeptBlocks blocks released are kept for the next such rule that
// fits in one: the C library gives freed memory of this size back to the system soon (at once,
// or when other code frees its own), so that calls would otherwise fault in fresh pages (far
// dearer than the nodes). A block holds at most 2 kWholeRuleMax doubles (its header aside), so
// the kept ones stay within kKeptBlocks times that; a block is reused for rules of at least
// half its size.
constexpr std::uint64_t kKeptBlocksFrom = 256;
constexpr std::size_t kKeptBlocks = 2;
constexpr std::size_t kBlockAlignment = 64;  // the header's size too: the doubles stay aligned

class BlockPool {
public:
    // A block of at least `doubles` doubles after its header, or nullptr.
    void* take(std::size_t doubles) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < kKeptBlocks; ++i) {
                void* const block = kept_[i];
                if (block == nullptr) continue;
                const std::size_t capacity = capacity_of(block);
                if (capacity >= doubles && capacity / 2 <= doubles) {
                    for (std::size_t j = i; j + 1 < kKeptBlocks; ++j) kept_[j] = kept_[j + 1];
                    kept_[kKeptBlocks - 1] = nullptr;
                    return block;
                }
            }
        }
        const std::size_t bytes =
            (doubles * sizeof(double) + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
        void* const block = std::aligned_alloc(kBlockAlignment, kBlockAlignment + bytes);
        if (block != nullptr) *static_cast<std::size_t*>(block) = bytes / sizeof(double);
        return block;
    }

    // Keeps the block as the newest, freeing the oldest kept one if there is no room: the last
    // blocks released are the likeliest to fit the next rules.
    void give(void* block) noexcept {
        void* oldest = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            oldest = kept_[kKeptBlocks - 1];
            for (std::size_t j = kKeptBlocks - 1; j > 0; --j) kept_[j] = kept_[j - 1];
            kept_[0] = block;
        }
        std::free(oldest);
    }

    static double* doubles_of(void* block) {
        return reinterpret_cast<double*>(static_cast<char*>(block) + kBlockAlignment);
    }

private:
    static std::size_t capacity_of(void* block) { return *static_cast<std::size_t*>(block); }

    std::mutex mutex_;
    void* kept_[kKeptBlocks] = {};  // newest first, the empty places last
};

// Lives as long as the process: arrays may outlive the module's other state.
BlockPool& block_pool() {
    static BlockPool* const pool = new BlockPool;
    return *pool;
}

// A float64 array of n elements viewing data, with base as its base (a new reference taken), or
// nullptr with an exception set.
PyObject* array_viewing(std::uint64_t n, double* data, PyObject* base) {
    auto& api = py::detail::npy_api::get();
    const Py_intptr_t shape[1] = {static_cast<Py_intptr_t>(n)};
    PyObject* const array = api.PyArray_NewFromDescr_(
        api.PyArray_Type_, api.PyArray_DescrFromType_(py::detail::npy_api::NPY_DOUBLE_), 1, shape,
        nullptr, data,
        py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_ALIGNED_ |
            py::detail::npy_api::NPY_ARRAY_WRITEABLE_,
        nullptr);
    if (array == nullptr) return nullptr;
    Py_INCREF(base);
    if (api.PyArray_SetBaseObject_(array, base) != 0) {  // which takes the reference either way
        Py_DECREF(array);
        return nullptr;
    }
    return array;
}

// Two new float64 arrays of n elements each for a whole rule, uninitialised: from one kept or
// new block under one capsule from kKeptBlocksFrom elements on, else each owning its memory.
// False with an exception set when either cannot be made.
bool new_rule_arrays(std::uint64_t n, py::object& x, py::object& w) {
    if (n < kKeptBlocksFrom) {
        x = py::reinterpret_steal<py::object>(new_array(n));
        if (!x) return false;
        w = py::reinterpret_steal<py::object>(new_array(n));
        return static_cast<bool>(w);
    }
    void* const block = block_pool().take(2 * n);
    if (block == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    PyObject* const capsule = PyCapsule_New(block, nullptr, [](PyObject* c) {
        block_pool().give(PyCapsule_GetPointer(c, nullptr));
    });
    if (capsule == nullptr) {
        block_pool().give(block);
        return false;
    }
    const py::object owner = py::reinterpret_steal<py::object>(capsule);
    double* const data = BlockPool::doubles_of(block);
    x = py::reinterpret_steal<py::object>(array_viewing(n, data, capsule));
    if (!x) return false;
    w = py::reinterpret_steal<py::object>(array_viewing(n, data + n, capsule));
    return static_cast<bool>(w);
}

// Rules whose one-point rule has a closed form that costs less than a rule object, and less than
// releasing and taking back the interpreter lock: made in place, bit for bit the class's rule.
template <class R>
struct ClosedOnePoint {
    static constexpr bool kHas = false;
};
template <>
struct ClosedOnePoint<lenqua::Laguerre> {
    static constexpr bool kHas = true;
    // x = alpha + 1, w = Gamma(alpha + 1), the total weight.
    static void make(double alpha, double& x, double& w, double& mass) {
        mass = lenqua::Laguerre::mass_of(alpha);
        x = alpha + 1.0;
        w = mass;
    }
};

// roots_<rule>(n, parameters..., mu) for the rule R that make(n, parameters...) constructs, as a
// METH_FASTCALL function: the pybind11 dispatcher's argument handling is a noticeable part of a
// call of order 1. Every argument it does not take as it is, and every exception (the
// constructor's refusals above all), gives None: the caller then takes its checked path, where
// each refusal has its one message and exception.
template <class R, class... P>
struct WholeRule {
    using Parameters = std::tuple<P...>;
    static constexpr Py_ssize_t kArguments = sizeof...(P) + 2;

    // A kept rule is its values, not the rule object: some rules compute each node anew (in
    // O(n) work for small orders), and a copy of 2n doubles costs less than any node.
    struct Kept {
        Parameters parameters;
        std::vector<double> x;
        std::vector<double> w;
        double mass = 0.0;
        bool ready = false;
    };

    template <R (*make)(std::uint64_t, P...)>
    static PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
        if (nargs != kArguments) {
            PyErr_Format(PyExc_TypeError, "takes %zd arguments (%zd given)", kArguments, nargs);
            return nullptr;
        }
        if (!PyLong_CheckExact(args[0])) Py_RETURN_NONE;
        int overflow = 0;
        const long long order = PyLong_AsLongLongAndOverflow(args[0], &overflow);
        if (overflow != 0 || order < 1 || static_cast<std::uint64_t>(order) > kWholeRuleMax) {
            Py_RETURN_NONE;
        }
        const auto n = static_cast<std::uint64_t>(order);
        Parameters parameters;
        if (!take_all(args + 1, parameters, std::index_sequence_for<P...>{})) Py_RETURN_NONE;

        try {
            return whole_rule<make>(n, parameters, args[kArguments - 1]);
        } catch (...) {
            Py_RETURN_NONE;
        }
    }

    template <R (*make)(std::uint64_t, P...)>
    static PyObject* whole_rule(std::uint64_t n, const Parameters& parameters, PyObject* mu) {
        py::object x, w;
        if (!new_rule_arrays(n, x, w)) return nullptr;
        double* const xs = data_of(x.ptr());
        double* const ws = data_of(w.ptr());
        double mass = 0.0;
        // Read and written with the interpreter lock held: no Python code runs between the
        // look-up and the copy, and a rule is made (lock released) before it replaces the kept
        // one of its order.
        static std::array<std::optional<Kept>, kCachedOrders + 1> kept;
        if (n <= kCachedOrders && kept[n] && kept[n]->ready &&
            matches(kept[n]->parameters, parameters)) {
            std::memcpy(xs, kept[n]->x.data(), n * sizeof(double));
            std::memcpy(ws, kept[n]->w.data(), n * sizeof(double));
            mass = kept[n]->mass;
        } else {
            const auto fill = [&] {
                const R rule = std::apply([n](P... p) { return make(n, p...); }, parameters);
                rule.piece_into(0, n, xs, ws);
                mass = rule.mass();
            };
            if (!closed_one_point(n, parameters, xs, ws, mass)) {
                if (is_chebyshev<R> && n <= kLockedChebyshevUpTo) {
                    fill();
                } else {
                    py::gil_scoped_release unlocked;
                    fill();
                }
            }
            if (n <= kCachedOrders) {
                // In place, so that after the first rule of an order its vectors allocate
                // nothing; not ready while the values change, should an allocation throw.
                Kept& k = kept[n] ? *kept[n] : kept[n].emplace();
                k.ready = false;
                k.x.assign(xs, xs + n);
                k.w.assign(ws, ws + n);
                k.mass = mass;
                k.parameters = parameters;
                k.ready = true;
            }
        }
        return with_mass(x, w, mass, mu);
    }

    // The one-point rule in closed form (with the interpreter lock held) where R has one: true
    // when it was written.
    static bool closed_one_point(std::uint64_t n, const Parameters& parameters, double* xs,
                                 double* ws, double& mass) {
        if constexpr (ClosedOnePoint<R>::kHas) {
            if (n == 1) {
                std::apply([&](P... p) { ClosedOnePoint<R>::make(p..., *xs, *ws, mass); },
                           parameters);
                return true;
            }
        }
        return false;
    }

    // (x, w), or (x, w, mass) where mu is true.
    static PyObject* with_mass(const py::object& x, const py::object& w, double mass,
                               PyObject* mu) {
        const int wanted = PyObject_IsTrue(mu);
        if (wanted < 0) return nullptr;
        if (wanted == 0) return PyTuple_Pack(2, x.ptr(), w.ptr());
        const py::object total = py::reinterpret_steal<py::object>(PyFloat_FromDouble(mass));
        if (!total) return nullptr;
        return PyTuple_Pack(3, x.ptr(), w.ptr(), total.ptr());
    }

    template <std::size_t... I>
    static bool take_all(PyObject* const* args, Parameters& parameters, std::index_sequence<I...>) {
        return (take(args[I], std::get<I>(parameters)) && ...);
    }

    static bool matches(const Parameters& a, const Parameters& b) {
        return std::apply(
            [&b](const P&... p) {
                return std::apply([&](const P&... q) { return (same(p, q) && ...); }, b);
            },
            a);
    }
};

template <class R, class... P>
WholeRule<R, P...> whole_rule_of(R (*)(std::uint64_t, P...)) {
    return {};
}

#define LENQUA_MAKE(c_name, Class, form, declared, passed, description)                        \
    lenqua::Class make_##c_name(std::uint64_t n LENQUA_SPLICE(declared)) {                       \
        return lenqua::Class(n LENQUA_SPLICE(passed));                                            \
    }
LENQUA_RULES(LENQUA_MAKE)
#undef LENQUA_MAKE

// The signature line (as pybind11 writes one, which the stub generator reads) and the text.
template <class R>
std::string whole_rule_doc(const char* name) {
    std::string doc = std::string(name) + "(n: typing.Any";
    std::apply(
        [&doc](const auto&... names) {
            ((doc += std::string(", ") + names.name + ": typing.Any"), ...);
        },
        parameter_names(static_cast<const R*>(nullptr)));
    return doc + ", mu: typing.Any) -> tuple[numpy.ndarray, numpy.ndarray] | tuple[numpy.ndarray, "
                 "numpy.ndarray, float] | None\n\n" + kWholeRuleDoc;
}

// Adds roots_<c_name> of every rule to the module; the method table and its texts live as long
// as the process, as CPython requires.
void add_whole_rules(py::module_& m) {
    struct Entry {
        const char* name;
        PyCFunctionFast function;
        std::string doc;
    };
#define LENQUA_WHOLE_RULE(c_name, Class, form, declared, passed, description)                  \
    Entry{"roots_" #c_name,                                                                      \
          &decltype(whole_rule_of(&make_##c_name))::call<&make_##c_name>,                        \
          whole_rule_doc<lenqua::Class>("roots_" #c_name)},
    static const Entry entries[] = {LENQUA_RULES(LENQUA_WHOLE_RULE)};
#undef LENQUA_WHOLE_RULE
    static PyMethodDef methods[std::size(entries) + 1] = {};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const auto function = reinterpret_cast<void (*)()>(entries[i].function);
        methods[i] = {entries[i].name, reinterpret_cast<PyCFunction>(function), METH_FASTCALL,
                      entries[i].doc.c_str()};
    }
    if (PyModule_AddFunctions(m.ptr(), methods) != 0) throw py::error_already_set();
}

}  // namespace

PYBIND11_MODULE(_rules, m) {
    m.doc() = kModuleDoc;

    m.attr("TEAM_FROM") = lenqua::kTeamFrom;
    m.attr("CHEBYSHEV_T_ANGLES_TEAM_FROM") = lenqua::kChebyshevTAnglesTeamFrom;
    m.attr("CHEBYSHEV_TEAM_FROM") = lenqua::kChebyshevTeamFrom;
    m.attr("CHEBYSHEV_WIDE_TEAM_FROM") = lenqua::kChebyshevWideTeamFrom;
    m.attr("CHEBYSHEV_T_WIDE_TEAM_FROM") = lenqua::kChebyshevTWideTeamFrom;
    m.attr("CHEBYSHEV_U_WIDE_TEAM_FROM") = lenqua::kChebyshevUWideTeamFrom;
    m.attr("BRUTE_TEAM_FROM") = lenqua::kBruteTeamFrom;

#define LENQUA_BIND(c_name, Class, form, declared, passed, description)                        \
    {                                                                                             \
        auto cls = bind_rule<lenqua::Class>(m, #Class, description);                              \
        bind_constructor(cls, &make_##c_name);                                                    \
        bind_extras(cls);                                                                         \
    }
    LENQUA_RULES(LENQUA_BIND)
#undef LENQUA_BIND

    m.attr("WHOLE_RULE_MAX") = kWholeRuleMax;
    m.attr("CACHED_ORDERS") = kCachedOrders;
    add_whole_rules(m);
}
