// Hands the two vectors of a rule to NumPy without copying them: one capsule owns both, and
// two float64 arrays view their storage with the capsule as base, so the storage lives until
// the last array (or view of one) goes. Empty vectors have no storage; NumPy then makes
// ordinary empty arrays of its own.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <memory>
#include <utility>

#include <lenqua/lenqua.hpp>

namespace lenqua::bindings {

using ArrayPair = pybind11::typing::Tuple<pybind11::array, pybind11::array>;

inline ArrayPair rule_to_arrays(Rule&& rule) {
    namespace py = pybind11;
    auto holder = std::make_unique<Rule>(std::move(rule));
    // Until the capsule owns the holder (its constructor can fail), the unique_ptr does.
    py::capsule owner(holder.get(), [](void* p) { delete static_cast<Rule*>(p); });
    Rule& storage = *holder.release();
    const py::ssize_t stride = sizeof(double);
    py::array first(py::dtype::of<double>(), {static_cast<py::ssize_t>(storage.first.size())},
                    {stride}, storage.first.data(), owner);
    py::array second(py::dtype::of<double>(), {static_cast<py::ssize_t>(storage.second.size())},
                     {stride}, storage.second.data(), owner);
    return ArrayPair(py::make_tuple(std::move(first), std::move(second)));
}

}  // namespace lenqua::bindings
