// lenqua's C interface (lenqua/lenqua.h) over the C++ rule classes. Every function runs its body
// inside guarded(), which turns each exception into a status and the calling thread's message,
// so nothing escapes into C. A rule whose kernel the interface can build from the class's
// public state writes straight into the caller's buffers; any other is copied from its class's
// pieces, a bounded chunk at a time, never a second copy of the whole request.
#include "lenqua/lenqua.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "chebyshev/kernel.hpp"
#include "common/fill.hpp"
#include "legendre/kernel.hpp"
#include "lenqua/lenqua.hpp"
#include "lobatto/kernel.hpp"
#include "radau/kernel.hpp"

// CMake defines the version (pyproject.toml's); builds outside it, such as the fuzzer's, do not.
#ifndef LENQUA_VERSION
#define LENQUA_VERSION "unknown"
#endif

namespace {

using std::uint64_t;

// A precondition of the C interface that failed, with its status.
class CallError : public std::runtime_error {
public:
    CallError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

thread_local char last_message[512] = "";

int fail(int status, const char* message) noexcept {
    std::snprintf(last_message, sizeof last_message, "%s", message);
    return status;
}

// The status of the exception being handled; called only inside a catch block.
int status_of_current_exception() noexcept {
    try {
        throw;
    } catch (const CallError& e) {
        return fail(e.status(), e.what());
    } catch (const std::out_of_range& e) {
        return fail(LENQUA_OUT_OF_RANGE, e.what());
    } catch (const std::invalid_argument& e) {
        return fail(LENQUA_BAD_ARGUMENT, e.what());
    } catch (const std::domain_error& e) {
        return fail(LENQUA_BAD_ARGUMENT, e.what());
    } catch (const std::length_error& e) {
        return fail(LENQUA_OVERFLOW, e.what());
    } catch (const std::overflow_error& e) {
        return fail(LENQUA_OVERFLOW, e.what());
    } catch (const std::bad_alloc&) {
        return fail(LENQUA_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return fail(LENQUA_INTERNAL_ERROR, e.what());
    } catch (...) {
        return fail(LENQUA_INTERNAL_ERROR, "an exception of unknown type");
    }
}

template <class Body>
int guarded(const Body& body) noexcept {
    try {
        body();
        return LENQUA_OK;
    } catch (...) {
        return status_of_current_exception();
    }
}

// The kernels the interface builds itself, to write into the caller's buffers without a copy.
lenqua::legendre::Kernel kernel_of(const lenqua::Legendre& rule) { return {rule.size()}; }
lenqua::lobatto::Kernel kernel_of(const lenqua::Lobatto& rule) { return {rule.size()}; }
lenqua::radau::Kernel kernel_of(const lenqua::Radau& rule) { return {rule.size(), rule.end()}; }
template <lenqua::ChebyshevKind Kind>
lenqua::chebyshev::Kernel<Kind> kernel_of(const lenqua::Chebyshev<Kind>& rule) {
    return lenqua::chebyshev::Kernel<Kind>(rule.size());
}

template <class R, class = void>
struct has_kernel : std::false_type {};
template <class R>
struct has_kernel<R, std::void_t<decltype(kernel_of(std::declval<const R&>()))>>
    : std::true_type {};

void check_pair(uint64_t n, uint64_t k, const double* theta, const double* weight) {
    if (k == 0 || k > n) {
        throw CallError(LENQUA_OUT_OF_RANGE, "k must satisfy 1 <= k <= n (got n=" +
                                                 std::to_string(n) + ", k=" + std::to_string(k) +
                                                 ")");
    }
    if (theta == nullptr || weight == nullptr) {
        throw CallError(LENQUA_NULL_POINTER, "theta and weight must not be NULL");
    }
}

void check_slots(uint64_t n, uint64_t start, uint64_t stop, const double* a, const double* b,
                 const char* names) {
    if (start > stop || stop > n) {
        throw CallError(LENQUA_OUT_OF_RANGE,
                        "start and stop must satisfy 0 <= start <= stop <= n (got n=" +
                            std::to_string(n) + ", start=" + std::to_string(start) +
                            ", stop=" + std::to_string(stop) + ")");
    }
    const uint64_t count = stop - start;
    if (count > LENQUA_MAX_SLOTS) {
        throw CallError(LENQUA_OVERFLOW, "a call writes at most 2^60 - 1 slots (got " +
                                             std::to_string(count) + ")");
    }
    if (count > 0 && (a == nullptr || b == nullptr)) {
        throw CallError(LENQUA_NULL_POINTER, std::string(names) +
                                                 " must not be NULL when slots are written (got " +
                                                 std::to_string(count) + " slots)");
    }
}

// Slots per chunk when copying from a class's pieces: 1 MiB for both arrays, enough slots for
// the parallel loop, and a bounded extra allocation whatever the size of the request.
constexpr uint64_t kCopyChunk = uint64_t{1} << 16;

// Writes slots start ... stop - 1 as make(from, to) gives them, chunk by chunk. Every piece is
// bit for bit the matching slice of the whole, so the chunks join into the same bits.
template <class Make>
void copy_chunks(uint64_t start, uint64_t stop, double* a, double* b, const Make& make) {
    for (uint64_t from = start; from < stop;) {
        const uint64_t to = from + std::min(kCopyChunk, stop - from);
        const lenqua::Rule r = make(from, to);
        std::copy(r.first.begin(), r.first.end(), a + (from - start));
        std::copy(r.second.begin(), r.second.end(), b + (from - start));
        from = to;
    }
}

template <class R>
void write_pair(const R& rule, uint64_t k, double* theta, double* weight) {
    check_pair(rule.size(), k, theta, weight);
    const lenqua::QuadPair p = rule.pair(k);
    *theta = p.theta;
    *weight = p.weight;
}

template <class R>
void write_piece(const R& rule, uint64_t start, uint64_t stop, double* x, double* w) {
    check_slots(rule.size(), start, stop, x, w, "x and w");
    if constexpr (has_kernel<R>::value) {
        lenqua::detail::fill_slots_into(kernel_of(rule), start, stop, x, w);
    } else {
        copy_chunks(start, stop, x, w, [&](uint64_t a, uint64_t b) { return rule.piece(a, b); });
    }
}

template <class R>
void write_angles(const R& rule, uint64_t start, uint64_t stop, double* theta, double* w) {
    check_slots(rule.size(), start, stop, theta, w, "theta and w");
    if constexpr (has_kernel<R>::value) {
        lenqua::detail::fill_angles_into(kernel_of(rule), start, stop, theta, w);
    } else {
        copy_chunks(start, stop, theta, w,
                    [&](uint64_t a, uint64_t b) { return rule.angles(a, b); });
    }
}

template <class R>
void write_rule(const R& rule, double* x, double* w) {
    write_piece(rule, 0, rule.size(), x, w);
}

// A rule whose set-up costs far more than a pair (Jacobi's tables of zeros and coefficients:
// milliseconds) is kept, one per family and thread, so that a loop over the pairs or pieces of
// one rule sets it up once. Parameters match by their bits; lenqua_release_cache frees it.
template <class R, class... P>
struct RuleCache {
    struct Entry {
        uint64_t n;
        std::tuple<P...> params;
        R rule;
    };
    static std::unique_ptr<Entry>& entry() {
        thread_local std::unique_ptr<Entry> kept;
        return kept;
    }
    static uint64_t bits(double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static bool same(const std::tuple<P...>& a, const std::tuple<P...>& b) {
        return std::apply(
            [&](const P&... u) {
                return std::apply([&](const P&... v) { return ((bits(u) == bits(v)) && ...); }, b);
            },
            a);
    }
    static const R& get(uint64_t n, P... params) {
        std::unique_ptr<Entry>& kept = entry();
        const std::tuple<P...> key{params...};
        if (!kept || kept->n != n || !same(kept->params, key)) {
            kept.reset();  // the old rule goes first, whatever happens to the new one
            kept.reset(new Entry{n, key, R(n, params...)});
        }
        return kept->rule;
    }
};

using JacobiCache = RuleCache<lenqua::Jacobi, double, double>;
using GegenbauerCache = RuleCache<lenqua::Gegenbauer, double>;

}  // namespace

extern "C" {

const char* lenqua_strerror(int status) noexcept {
    switch (status) {
        case LENQUA_OK:
            return "success";
        case LENQUA_BAD_ARGUMENT:
            return "a rule parameter is outside the rule's domain";
        case LENQUA_OUT_OF_RANGE:
            return "index out of range: k must satisfy 1 <= k <= n, start and stop "
                   "0 <= start <= stop <= n";
        case LENQUA_NULL_POINTER:
            return "a buffer is NULL where there are values to write";
        case LENQUA_OVERFLOW:
            return "too many slots for one call: at most 2^60 - 1";
        case LENQUA_NO_MEMORY:
            return "out of memory";
        case LENQUA_INTERNAL_ERROR:
            return "internal error in lenqua";
        default:
            return "unknown status";
    }
}

const char* lenqua_last_message(void) noexcept { return last_message; }

const char* lenqua_version(void) noexcept { return LENQUA_VERSION; }

void lenqua_release_cache(void) noexcept {
    JacobiCache::entry().reset();
    GegenbauerCache::entry().reset();
}

// Each rule: its class built from the parameters, then the four shared operations.

int lenqua_legendre_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::Legendre(n), k, theta, weight); });
}
int lenqua_legendre_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::Legendre(n), x, w); });
}
int lenqua_legendre_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                          double* w) noexcept {
    return guarded([&] { write_piece(lenqua::Legendre(n), start, stop, x, w); });
}
int lenqua_legendre_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                           double* w) noexcept {
    return guarded([&] { write_angles(lenqua::Legendre(n), start, stop, theta, w); });
}

int lenqua_lobatto_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::Lobatto(n), k, theta, weight); });
}
int lenqua_lobatto_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::Lobatto(n), x, w); });
}
int lenqua_lobatto_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                         double* w) noexcept {
    return guarded([&] { write_piece(lenqua::Lobatto(n), start, stop, x, w); });
}
int lenqua_lobatto_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                          double* w) noexcept {
    return guarded([&] { write_angles(lenqua::Lobatto(n), start, stop, theta, w); });
}

int lenqua_radau_pair(uint64_t n, int end, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::Radau(n, end), k, theta, weight); });
}
int lenqua_radau_rule(uint64_t n, int end, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::Radau(n, end), x, w); });
}
int lenqua_radau_piece(uint64_t n, int end, uint64_t start, uint64_t stop, double* x,
                       double* w) noexcept {
    return guarded([&] { write_piece(lenqua::Radau(n, end), start, stop, x, w); });
}
int lenqua_radau_angles(uint64_t n, int end, uint64_t start, uint64_t stop, double* theta,
                        double* w) noexcept {
    return guarded([&] { write_angles(lenqua::Radau(n, end), start, stop, theta, w); });
}

int lenqua_chebyshev_t_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::ChebyshevT(n), k, theta, weight); });
}
int lenqua_chebyshev_t_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::ChebyshevT(n), x, w); });
}
int lenqua_chebyshev_t_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                             double* w) noexcept {
    return guarded([&] { write_piece(lenqua::ChebyshevT(n), start, stop, x, w); });
}
int lenqua_chebyshev_t_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                              double* w) noexcept {
    return guarded([&] { write_angles(lenqua::ChebyshevT(n), start, stop, theta, w); });
}

int lenqua_chebyshev_u_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::ChebyshevU(n), k, theta, weight); });
}
int lenqua_chebyshev_u_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::ChebyshevU(n), x, w); });
}
int lenqua_chebyshev_u_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                             double* w) noexcept {
    return guarded([&] { write_piece(lenqua::ChebyshevU(n), start, stop, x, w); });
}
int lenqua_chebyshev_u_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                              double* w) noexcept {
    return guarded([&] { write_angles(lenqua::ChebyshevU(n), start, stop, theta, w); });
}

int lenqua_chebyshev_v_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::ChebyshevV(n), k, theta, weight); });
}
int lenqua_chebyshev_v_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::ChebyshevV(n), x, w); });
}
int lenqua_chebyshev_v_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                             double* w) noexcept {
    return guarded([&] { write_piece(lenqua::ChebyshevV(n), start, stop, x, w); });
}
int lenqua_chebyshev_v_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                              double* w) noexcept {
    return guarded([&] { write_angles(lenqua::ChebyshevV(n), start, stop, theta, w); });
}

int lenqua_chebyshev_w_pair(uint64_t n, uint64_t k, double* theta, double* weight) noexcept {
    return guarded([&] { write_pair(lenqua::ChebyshevW(n), k, theta, weight); });
}
int lenqua_chebyshev_w_rule(uint64_t n, double* x, double* w) noexcept {
    return guarded([&] { write_rule(lenqua::ChebyshevW(n), x, w); });
}
int lenqua_chebyshev_w_piece(uint64_t n, uint64_t start, uint64_t stop, double* x,
                             double* w) noexcept {
    return guarded([&] { write_piece(lenqua::ChebyshevW(n), start, stop, x, w); });
}
int lenqua_chebyshev_w_angles(uint64_t n, uint64_t start, uint64_t stop, double* theta,
                              double* w) noexcept {
    return guarded([&] { write_angles(lenqua::ChebyshevW(n), start, stop, theta, w); });
}

int lenqua_jacobi_pair(uint64_t n, double alpha, double beta, uint64_t k, double* theta,
                       double* weight) noexcept {
    return guarded([&] { write_pair(JacobiCache::get(n, alpha, beta), k, theta, weight); });
}
int lenqua_jacobi_rule(uint64_t n, double alpha, double beta, double* x, double* w) noexcept {
    return guarded([&] { write_rule(JacobiCache::get(n, alpha, beta), x, w); });
}
int lenqua_jacobi_piece(uint64_t n, double alpha, double beta, uint64_t start, uint64_t stop,
                        double* x, double* w) noexcept {
    return guarded([&] { write_piece(JacobiCache::get(n, alpha, beta), start, stop, x, w); });
}
int lenqua_jacobi_angles(uint64_t n, double alpha, double beta, uint64_t start, uint64_t stop,
                         double* theta, double* w) noexcept {
    return guarded([&] { write_angles(JacobiCache::get(n, alpha, beta), start, stop, theta, w); });
}

int lenqua_gegenbauer_pair(uint64_t n, double alpha, uint64_t k, double* theta,
                           double* weight) noexcept {
    return guarded([&] { write_pair(GegenbauerCache::get(n, alpha), k, theta, weight); });
}
int lenqua_gegenbauer_rule(uint64_t n, double alpha, double* x, double* w) noexcept {
    return guarded([&] { write_rule(GegenbauerCache::get(n, alpha), x, w); });
}
int lenqua_gegenbauer_piece(uint64_t n, double alpha, uint64_t start, uint64_t stop, double* x,
                            double* w) noexcept {
    return guarded([&] { write_piece(GegenbauerCache::get(n, alpha), start, stop, x, w); });
}
int lenqua_gegenbauer_angles(uint64_t n, double alpha, uint64_t start, uint64_t stop,
                             double* theta, double* w) noexcept {
    return guarded([&] { write_angles(GegenbauerCache::get(n, alpha), start, stop, theta, w); });
}

}  // extern "C"
