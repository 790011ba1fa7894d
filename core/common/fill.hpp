// The one loop that makes every rule: a whole rule, a contiguous piece of it, or its angles,
// from a rule's kernel, one node at a time. Internal to the core.
//
// A kernel is a small copyable object of one rule of one order (with its parameters and any
// constants that depend on them alone) that provides
//     std::uint64_t size() const;           number of nodes n
//     QuadPair pair(std::uint64_t k) const; node k = 1 ... n by ascending angle, unchecked
//     Node slot(std::uint64_t s) const;     slot s = 0 ... n - 1 of the rule by ascending x
// Both functions do a constant amount of work and are inlined into the loop, so the compiler
// evaluates the kernel's order-only terms once per thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "lenqua/rule.hpp"

namespace lenqua::detail {

struct Node {
    double x;
    double weight;
};

// Below this many nodes a loop runs on the calling thread: starting and joining the thread team
// costs some 3 us, more than two threads save on fewer nodes. Measured on the 2-core development
// machine (shared, load 8 to 12; the fastest of 600 calls each, in processes with
// OMP_NUM_THREADS=1 and =2) with this constant set to 1, so that every loop started the team:
// Legendre piece(0, n) of order 10^9 took 5.0 / 5.6 us on one / two threads at n = 64,
// 6.4 / 6.2 us at 96, 7.8 / 7.0 us at 128 and 47.6 / 26.9 us at 1024; roots_legendre(n), whose
// orders up to 100 come from tables, 3.3 / 4.6 us at 96 and 7.4 / 5.9 us at 128. Costlier nodes
// (Jacobi) pay off from some 32 nodes on; angles in closed form (Chebyshev T, 5 ns per node) only
// from some 1000, which their kernel declares (AnglesTeamFrom). `tools/bench team` makes this
// measurement with the constant set to 1, and with it as it is checks that no whole rule or
// piece is slower on two threads than on one.
constexpr std::uint64_t kTeamFrom = 128;

// The threshold of a kernel's angles: kTeamFrom, or the kernel's own kAnglesTeamFrom where its
// pairs cost far less than a cosine (Chebyshev T: the angle and the weight in closed form).
template <class Kernel, class = void>
struct AnglesTeamFrom {
    static constexpr std::uint64_t value = kTeamFrom;
};
template <class Kernel>
struct AnglesTeamFrom<Kernel, std::void_t<decltype(Kernel::kAnglesTeamFrom)>> {
    static constexpr std::uint64_t value = Kernel::kAnglesTeamFrom;
};

// False in a process forked from another after lenqua was loaded: GCC's OpenMP runtime does not
// survive fork (a team started in the child waits for the parent's threads forever), so such a
// child computes everything on its calling thread. The results are the same bits.
bool team_usable() noexcept;

// body(i) for i = 0 ... count - 1: one OpenMP loop with the static schedule and the runtime's
// default threads, or a plain loop on the calling thread when a team does not pay off or cannot
// run. Each index is independent of the others, so the results never depend on which.
template <class Body>
void parallel_for(std::uint64_t count, bool worth_team, const Body& body) {
    const auto n = static_cast<std::int64_t>(count);
    if (!worth_team || !team_usable()) {
        for (std::int64_t i = 0; i < n; ++i) body(i);
        return;
    }
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) body(i);
}

inline void check_piece(std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    if (start > stop || stop > n) {
        throw std::invalid_argument("start and stop must satisfy 0 <= start <= stop <= n (got n=" +
                                std::to_string(n) + ", start=" + std::to_string(start) +
                                ", stop=" + std::to_string(stop) + ")");
    }
}

inline void check_index(std::uint64_t n, std::uint64_t k) {
    if (k == 0 || k > n) {
        throw std::out_of_range("k must satisfy 1 <= k <= n (got n=" + std::to_string(n) +
                                ", k=" + std::to_string(k) + ")");
    }
}

// Slots start ... stop - 1 of the rule, nodes x ascending, into xs[0 ... stop - start - 1] and
// their weights into ws[...]: buffers of stop - start doubles that the caller owns.
template <class Kernel>
void fill_slots_into(const Kernel& kernel, std::uint64_t start, std::uint64_t stop, double* xs,
                     double* ws) {
    check_piece(kernel.size(), start, stop);
    const std::uint64_t count = stop - start;
    const Kernel k = kernel;
    parallel_for(count, count >= kTeamFrom, [=](std::int64_t c) {
        const Node p = k.slot(start + static_cast<std::uint64_t>(c));
        xs[c] = p.x;
        ws[c] = p.weight;
    });
}

// Nodes start + 1 ... stop by ascending angle into ts[...] and their weights into ws[...].
template <class Kernel>
void fill_angles_into(const Kernel& kernel, std::uint64_t start, std::uint64_t stop, double* ts,
                      double* ws) {
    check_piece(kernel.size(), start, stop);
    const std::uint64_t count = stop - start;
    const Kernel k = kernel;
    parallel_for(count, count >= AnglesTeamFrom<Kernel>::value, [=](std::int64_t c) {
        const QuadPair p = k.pair(start + 1 + static_cast<std::uint64_t>(c));
        ts[c] = p.theta;
        ws[c] = p.weight;
    });
}

// The same pieces in two new arrays: (x, weight) or (theta, weight).
template <class Kernel>
Rule fill_slots(const Kernel& kernel, std::uint64_t start, std::uint64_t stop) {
    check_piece(kernel.size(), start, stop);
    Rule r{Array(stop - start), Array(stop - start)};
    fill_slots_into(kernel, start, stop, r.first.data(), r.second.data());
    return r;
}

template <class Kernel>
Rule fill_angles(const Kernel& kernel, std::uint64_t start, std::uint64_t stop) {
    check_piece(kernel.size(), start, stop);
    Rule r{Array(stop - start), Array(stop - start)};
    fill_angles_into(kernel, start, stop, r.first.data(), r.second.data());
    return r;
}

template <class Kernel>
QuadPair checked_pair(const Kernel& kernel, std::uint64_t k) {
    check_index(kernel.size(), k);
    return kernel.pair(k);
}

}  // namespace lenqua::detail
