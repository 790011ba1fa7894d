// lenqua's C interface (lenqua/lenqua.h) over the public C++ rule classes, each rule's functions
// defined from the one list of rules (lenqua/rule_list.hpp). Every function runs its body inside
// guarded(), which turns each exception into a status and the calling thread's message, so
// nothing escapes into C. Pieces and rules are written straight into the caller's buffers.
#include "lenqua/lenqua.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "lenqua/lenqua.hpp"
#include "lenqua/rule_list.hpp"

// CMake defines the version (pyproject.toml's); builds outside it, such as the fuzzer's, do not.
#ifndef LENQUA_VERSION
#define LENQUA_VERSION "unknown"
#endif

// Each rule function builds a rule object from its parameters, passes it to one of the write_
// templates and returns an int status. The template runs the argument checks, which throw
// CallError with the status to report, and then lets the rule class compute. A failure also leaves
// its text in a per-thread buffer that lenqua_last_message() exposes; success does not clear that
// buffer, so the status has to be read before the message. The assertion keeps the limit tested by
// check_slots equal to the one of the C++ classes.
static_assert(LENQUA_MAX_SLOTS == lenqua::kMaxSlots);

namespace {

using std::uint64_t;

// A precondition of the C interface that failed, with its status.
class CallError : public std::runtime_error {
public:
    // The base class keeps its own copy of the text, so the messages built from temporaries below
    // are still readable through what() in the handler.
    CallError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// One buffer per thread, so calls failing at the same time on different threads do not overwrite
// each other's text. Its fixed size means that recording a failure allocates nothing, which
// matters when the failure is lack of memory.
thread_local char last_message[512] = "";

// Returns the status it was given, so a handler can record the text and return in one expression.
// Text longer than 511 characters is cut and still terminated, and the "%s" keeps percent signs
// inside a message from being read as conversions.
int fail(int status, const char* message) noexcept {
    std::snprintf(last_message, sizeof last_message, "%s", message);
    return status;
}

// The status of the exception being handled; called only inside a catch block.
int status_of_current_exception() noexcept {
    try {
        // Rethrows the exception in flight so that the handlers below can sort it by type. With
        // none in flight this statement would end the program through std::terminate.
        throw;
    } catch (const CallError& e) {
        // The status comes from the exception itself, which is how LENQUA_NULL_POINTER gets out:
        // no standard exception type below maps to it.
        return fail(e.status(), e.what());
    } catch (const std::out_of_range& e) {
        return fail(LENQUA_OUT_OF_RANGE, e.what());
    } catch (const std::invalid_argument& e) {
        return fail(LENQUA_BAD_ARGUMENT, e.what());
    } catch (const std::domain_error& e) {
        return fail(LENQUA_BAD_ARGUMENT, e.what());
    } catch (const std::length_error& e) {
        // length_error is a logic_error and overflow_error a runtime_error, so no shared base
        // narrower than std::exception could catch both, and each has its own handler for the same
        // status.
        return fail(LENQUA_OVERFLOW, e.what());
    } catch (const std::overflow_error& e) {
        return fail(LENQUA_OVERFLOW, e.what());
    } catch (const std::bad_alloc&) {
        // The text of bad_alloc's what() varies between implementations, so a fixed one is stored.
        return fail(LENQUA_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        // Has to stay after the specific types: they all derive from std::exception and the first
        // matching handler wins, so placed higher it would report an out_of_range as an internal
        // error.
        return fail(LENQUA_INTERNAL_ERROR, e.what());
    } catch (...) {
        return fail(LENQUA_INTERNAL_ERROR, "an exception of unknown type");
    }
}

// The body is a lambda that also constructs the rule, so an exception from a rule's constructor is
// turned into a status just like one from a check or from the computation.
template <class Body>
int guarded(const Body& body) noexcept {
    try {
        body();
        return LENQUA_OK;
    } catch (...) {
        return status_of_current_exception();
    }
}

// Indices count from 0: with n = 5, i = 4 passes and i = 5 fails, and with n = 0 every i fails.
// The index is tested before the pointers, so a call wrong in both ways reports
// LENQUA_OUT_OF_RANGE.
void check_node(uint64_t n, uint64_t i, const double* x, const double* weight) {
    if (i >= n) {
        throw CallError(LENQUA_OUT_OF_RANGE, "i must satisfy 0 <= i < n (got n=" +
                                                 std::to_string(n) + ", i=" + std::to_string(i) +
                                                 ")");
    }
    if (x == nullptr || weight == nullptr) {
        throw CallError(LENQUA_NULL_POINTER, "x and weight must not be NULL");
    }
}

void check_pair(uint64_t n, uint64_t k, const double* theta, const double* weight) {
    // Pairs count from 1, so zero needs its own test: k > n alone would let k = 0 through. With n
    // = 5, k = 1 to 5 pass.
    if (k == 0 || k > n) {
        throw CallError(LENQUA_OUT_OF_RANGE, "k must satisfy 1 <= k <= n (got n=" +
                                                 std::to_string(n) + ", k=" + std::to_string(k) +
                                                 ")");
    }
    if (theta == nullptr || weight == nullptr) {
        throw CallError(LENQUA_NULL_POINTER, "theta and weight must not be NULL");
    }
}

// The order of the checks matters: the range test comes first because the count is meaningful only
// when start <= stop. The names argument goes into the NULL message, so that it speaks of the
// caller's own parameters.
void check_slots(uint64_t n, uint64_t start, uint64_t stop, const double* a, const double* b,
                 const char* names) {
    if (start > stop || stop > n) {
        throw CallError(LENQUA_OUT_OF_RANGE,
                        "start and stop must satisfy 0 <= start <= stop <= n (got n=" +
                            std::to_string(n) + ", start=" + std::to_string(start) +
                            ", stop=" + std::to_string(stop) + ")");
    }
    // Cannot wrap below zero after the test above; start = 3 and stop = 7 give 4 slots, and start
    // equal to stop gives 0.
    const uint64_t count = stop - start;
    // Limits the length of the range, not n: a rule of a larger order fails here when asked for
    // whole, while a short range far inside it passes.
    if (count > LENQUA_MAX_SLOTS) {
        throw CallError(LENQUA_OVERFLOW, "a call writes at most 2^60 - 1 slots (got " +
                                             std::to_string(count) + ")");
    }
    // NULL is accepted for an empty range, since nothing is then written.
    if (count > 0 && (a == nullptr || b == nullptr)) {
        throw CallError(LENQUA_NULL_POINTER, std::string(names) +
                                                 " must not be NULL when slots are written (got " +
                                                 std::to_string(count) + " slots)");
    }
}

// Each operation checks everything first, so that a failed call writes nothing; the classes'
// _into methods then write straight into the caller's buffers.
template <class R>
void write_node(const R& rule, uint64_t i, double* x, double* weight) {
    check_node(rule.size(), i, x, weight);
    // Computed into a local first, so an exception from node() leaves both outputs as they were.
    const lenqua::Node p = rule.node(i);
    *x = p.x;
    *weight = p.weight;
}

// Each buffer needs room for stop - start values, not n. No parameter carries a buffer length, so
// that is the caller's duty.
template <class R>
void write_piece(const R& rule, uint64_t start, uint64_t stop, double* x, double* w) {
    check_slots(rule.size(), start, stop, x, w, "x and w");
    rule.piece_into(start, stop, x, w);
}

// Takes the whole rule as the range from 0 to n and so inherits its checks: n = 0 succeeds even
// with NULL buffers, and n above the slot limit gives LENQUA_OVERFLOW.
template <class R>
void write_rule(const R& rule, double* x, double* w) {
    write_piece(rule, 0, rule.size(), x, w);
}

// The weight form of a C call (LENQUA_WEIGHTS_PLAIN, _SCALED or _LOG), checked.
lenqua::WeightForm weight_form(int form) {
    // Mapped case by case instead of by a cast, so another int throws rather than becoming a
    // WeightForm without a name, and the C numbers need not match those of the C++ enumeration.
    switch (form) {
        case LENQUA_WEIGHTS_PLAIN:
            return lenqua::WeightForm::plain;
        case LENQUA_WEIGHTS_SCALED:
            return lenqua::WeightForm::scaled;
        case LENQUA_WEIGHTS_LOG:
            return lenqua::WeightForm::log;
        default:
            throw CallError(LENQUA_BAD_ARGUMENT,
                            "form must be LENQUA_WEIGHTS_PLAIN (0), LENQUA_WEIGHTS_SCALED (1) or "
                            "LENQUA_WEIGHTS_LOG (2) (got " +
                                std::to_string(form) + ")");
    }
}

template <class R>
void write_node_weights(const R& rule, int form, uint64_t i, double* x, double* weight) {
    // The form is checked before the index and the buffers, so a bad form is the error reported
    // when several arguments are wrong.
    const lenqua::WeightForm f = weight_form(form);
    check_node(rule.size(), i, x, weight);
    const lenqua::Node p = rule.node(i, f);
    *x = p.x;
    *weight = p.weight;
}

template <class R>
void write_piece_weights(const R& rule, int form, uint64_t start, uint64_t stop, double* x,
                         double* w) {
    const lenqua::WeightForm f = weight_form(form);
    check_slots(rule.size(), start, stop, x, w, "x and w");
    rule.piece_into(start, stop, x, w, f);
}

template <class R>
void write_significant(const R& rule, double threshold, uint64_t* start, uint64_t* stop) {
    // Written as a negated >= because each ordered comparison with NaN is false: NaN is rejected
    // here, while a test for threshold < 0.0 would let it pass. Zero and positive infinity are
    // accepted.
    if (!(threshold >= 0.0)) {
        char text[128];
        // Seventeen significant digits identify a double exactly, where %f would show -1e-9 as
        // -0.000000.
        std::snprintf(text, sizeof text, "threshold must be a number >= 0 (got %.17g)",
                      threshold);
        throw CallError(LENQUA_BAD_ARGUMENT, text);
    }
    if (start == nullptr || stop == nullptr) {
        throw CallError(LENQUA_NULL_POINTER, "start and stop must not be NULL");
    }
    // Both ends are held in a local until significant() has returned, so a failure changes neither
    // output.
    const std::pair<uint64_t, uint64_t> range = rule.significant(threshold);
    *start = range.first;
    *stop = range.second;
}

// Takes the 1-based k of check_pair, unlike the 0-based i of write_node, and hands back the angle
// theta in place of x.
template <class R>
void write_pair(const R& rule, uint64_t k, double* theta, double* weight) {
    check_pair(rule.size(), k, theta, weight);
    const lenqua::QuadPair p = rule.pair(k);
    *theta = p.theta;
    *weight = p.weight;
}

template <class R>
void write_angles(const R& rule, uint64_t start, uint64_t stop, double* theta, double* w) {
    check_slots(rule.size(), start, stop, theta, w, "theta and w");
    rule.angles_into(start, stop, theta, w);
}

}  // namespace

extern "C" {

// Returns string literals, so the pointer stays valid and must not be freed. The text depends on
// the status alone; the values of a particular failed call are in lenqua_last_message(). An
// unknown status also gets a text, never NULL.
const char* lenqua_strerror(int status) noexcept {
    switch (status) {
        case LENQUA_OK:
            return "success";
        case LENQUA_BAD_ARGUMENT:
            return "a rule parameter is outside the rule's domain";
        case LENQUA_OUT_OF_RANGE:
            return "index out of range: i must satisfy 0 <= i < n, k 1 <= k <= n, start and "
                   "stop 0 <= start <= stop <= n";
        case LENQUA_NULL_POINTER:
            return "a buffer is NULL where there are values to write";
        case LENQUA_OVERFLOW:
            return "result too large to represent: more than 2^60 - 1 slots in one call, or "
                   "weights beyond the largest double";
        case LENQUA_NO_MEMORY:
            return "out of memory";
        case LENQUA_INTERNAL_ERROR:
            return "internal error in lenqua";
        default:
            return "unknown status";
    }
}

// Points into the calling thread's own buffer: the next failure on that thread overwrites the
// text, and the pointer is dead once the thread ends, so copy it to keep it. It is an empty string
// until the first failure.
const char* lenqua_last_message(void) noexcept { return last_message; }

const char* lenqua_version(void) noexcept { return LENQUA_VERSION; }

void lenqua_release_cache(void) noexcept {}

// Each rule's functions: its class built from the parameters, then the shared operations.
#define LENQUA_C_FUNCTIONS(c_name, Class, kind, declared, passed, description)                   \
    int lenqua_##c_name##_node(uint64_t n LENQUA_SPLICE(declared), uint64_t i, double* x,         \
                               double* weight) noexcept {                                         \
        return guarded(                                                                           \
            [&] { write_node(lenqua::Class(n LENQUA_SPLICE(passed)), i, x, weight); });           \
    }                                                                                             \
    int lenqua_##c_name##_rule(uint64_t n LENQUA_SPLICE(declared), double* x,                     \
                               double* w) noexcept {                                              \
        return guarded([&] { write_rule(lenqua::Class(n LENQUA_SPLICE(passed)), x, w); });        \
    }                                                                                             \
    int lenqua_##c_name##_piece(uint64_t n LENQUA_SPLICE(declared), uint64_t start,               \
                                uint64_t stop, double* x, double* w) noexcept {                   \
        return guarded(                                                                           \
            [&] { write_piece(lenqua::Class(n LENQUA_SPLICE(passed)), start, stop, x, w); });     \
    }                                                                                             \
    LENQUA_IF_ANGLES(                                                                             \
        kind,                                                                                     \
        int lenqua_##c_name##_pair(uint64_t n LENQUA_SPLICE(declared), uint64_t k,                \
                                   double* theta, double* weight) noexcept {                      \
            return guarded(                                                                       \
                [&] { write_pair(lenqua::Class(n LENQUA_SPLICE(passed)), k, theta, weight); });   \
        }                                                                                         \
        int lenqua_##c_name##_angles(uint64_t n LENQUA_SPLICE(declared), uint64_t start,          \
                                     uint64_t stop, double* theta, double* w) noexcept {          \
            return guarded([&] {                                                                  \
                write_angles(lenqua::Class(n LENQUA_SPLICE(passed)), start, stop, theta, w);      \
            });                                                                                   \
        })                                                                                        \
    LENQUA_IF_WEIGHTS(                                                                            \
        kind,                                                                                     \
        int lenqua_##c_name##_node_weights(uint64_t n LENQUA_SPLICE(declared), int form,          \
                                           uint64_t i, double* x, double* weight) noexcept {      \
            return guarded([&] {                                                                  \
                write_node_weights(lenqua::Class(n LENQUA_SPLICE(passed)), form, i, x, weight);   \
            });                                                                                   \
        }                                                                                         \
        int lenqua_##c_name##_rule_weights(uint64_t n LENQUA_SPLICE(declared), int form,          \
                                           double* x, double* w) noexcept {                       \
            return guarded([&] {                                                                  \
                const lenqua::Class rule(n LENQUA_SPLICE(passed));                                \
                write_piece_weights(rule, form, 0, rule.size(), x, w);                            \
            });                                                                                   \
        }                                                                                         \
        int lenqua_##c_name##_piece_weights(uint64_t n LENQUA_SPLICE(declared), int form,         \
                                            uint64_t start, uint64_t stop, double* x,             \
                                            double* w) noexcept {                                 \
            return guarded([&] {                                                                  \
                write_piece_weights(lenqua::Class(n LENQUA_SPLICE(passed)), form, start, stop, x, \
                                    w);                                                           \
            });                                                                                   \
        }                                                                                         \
        int lenqua_##c_name##_significant(uint64_t n LENQUA_SPLICE(declared), double threshold,   \
                                          uint64_t* start, uint64_t* stop) noexcept {             \
            return guarded([&] {                                                                  \
                write_significant(lenqua::Class(n LENQUA_SPLICE(passed)), threshold, start,       \
                                  stop);                                                          \
            });                                                                                   \
        })

// An entry's kind decides whether the pair and angles functions and the four weight-form functions
// are generated besides node, rule and piece. The names in an entry's passed list must be those
// its declared list introduces, as they become the constructor arguments after n. The rule object
// is a temporary that lives until its write_ call returns; only the rule_weights function names
// it, because it also needs rule.size().
LENQUA_RULES(LENQUA_C_FUNCTIONS)

#undef LENQUA_C_FUNCTIONS

}  // extern "C"
