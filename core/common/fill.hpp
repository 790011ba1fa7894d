// The one loop that makes every rule: a whole rule, a contiguous piece of it, or (for the rules on
// [-1, 1]) its angles, from a rule's kernel, one node at a time. Internal to the core.
//
// The kernel contract. A kernel is a small copyable object of one rule of one order (with its
// parameters and any constants that depend on them alone). Every kernel provides
//     std::uint64_t size() const;           number of nodes n
//     Node slot(std::uint64_t s) const;     slot s = 0 ... n - 1 of the rule, x ascending,
//                                           unchecked (the fill checks s < n first)
// and that is all fill_slots, fill_slots_into and checked_node need. A rule on [-1, 1] that also
// has the angle form (x = cos(theta)) provides
//     QuadPair pair(std::uint64_t k) const; node k = 1 ... n by ascending angle, unchecked
// which has_angles<Kernel> detects; fill_angles, fill_angles_into and checked_pair refuse, at
// compile time, a kernel without it. A kernel whose angles cost far less than a cosine may set
//     static constexpr std::uint64_t kAnglesTeamFrom;   (see AnglesTeamFrom below)
// and one whose slots do, kSlotsTeamFrom; one whose slot n - 1 - s is slot s mirrored may set
//     static constexpr bool kMirrorSymmetric = true;    (see MirrorSymmetric below)
// and then also kQuarterShared (QuarterShared below); one whose slots vectorise and give the same
// bits on wider vectors may set kWideVectors (WideVectors below); one that computes neighbouring
// slots faster together may provide kSlotBlock and slots(s, count, out) (SlotBlock below), or
// slots(s, count, out, isa) to run on the fill's vector path (BlockOnPath below), one whose
// cost per node depends on the rule its own team_from() (HasTeamFrom below), and a WideVectors
// kernel with exact products a form for the AVX-512 paths, fused() (HasFusedForm below).
// slot and pair do a constant amount of work and are inlined into the loop, so the compiler
// evaluates the kernel's order-only terms once per thread. Results must not depend on which
// thread computes a slot: each slot is a function of s alone.
//
// A new rule's class then implements each method in one line: node(i) as checked_node, piece
// and piece_into as fill_slots and fill_slots_into, and on [-1, 1] pair, angles and angles_into
// as checked_pair, fill_angles and fill_angles_into; lenqua/rule_list.hpp says what else adding
// a rule takes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "lenqua/rule.hpp"
#include "lenqua/threads.hpp"

namespace lenqua::detail {

// Whether a kernel has the angle form: a member pair(k) returning QuadPair.
template <class Kernel>
using pair_of = decltype(std::declval<const Kernel&>().pair(std::uint64_t{1}));
template <class Kernel, class = void>
struct has_angles : std::false_type {};
template <class Kernel>
struct has_angles<Kernel, std::void_t<pair_of<Kernel>>>
    : std::is_same<pair_of<Kernel>, QuadPair> {};

// Below this many nodes a loop runs on the calling thread: starting and joining the thread team
// costs more than two threads save on fewer nodes.
using lenqua::kTeamFrom;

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

// Whether a kernel declares kMirrorSymmetric = true: slot n - 1 - s is slot s with x negated and
// the same weight, bit for bit, for every s (T and U compute their far half that way). The fill
// then computes each mirror pair once and writes both slots. Other symmetric rules (Legendre,
// Lobatto, Gegenbauer, Hermite) could declare it once their kernels form the far half that way.
template <class Kernel, class = void>
struct MirrorSymmetric : std::false_type {};
template <class Kernel>
struct MirrorSymmetric<Kernel, std::enable_if_t<Kernel::kMirrorSymmetric>> : std::true_type {};

// Whether a MirrorSymmetric kernel declares kQuarterShared = true: for the orders where its
// quarter_groups() > 0, slots s and t - s of the lower half, s < quarter_groups() and t =
// quarter_top() < n / 2 (t - s > s), come from one computation, quarter(s) (two Nodes, low and
// high), bit for bit slot(s) and slot(t - s) (the Chebyshev rules where both angles reduce to
// one, the cosine of one the sine of the other, or to two a fixed step apart). The fill of a
// whole rule then makes four slots at a time.
template <class Kernel, class = void>
struct QuarterShared : std::false_type {};
template <class Kernel>
struct QuarterShared<Kernel, std::enable_if_t<Kernel::kQuarterShared>> : std::true_type {};

// Writes a quarter's two nodes into a whole rule of n slots: low to slots s and n - 1 - s, high
// to t - s and n - 1 - t + s, each mirror with x negated.
// Always inlined: as a call it kept the fill's loop of U from vectorising (three times slower).
[[gnu::always_inline]] inline void store_quarter(double* xs, double* ws, std::uint64_t n,
                                                 std::uint64_t t, std::uint64_t s, const Node& low,
                                                 const Node& high) {
    xs[s] = low.x;
    ws[s] = low.weight;
    xs[n - 1 - s] = -low.x;
    ws[n - 1 - s] = low.weight;
    xs[t - s] = high.x;
    ws[t - s] = high.weight;
    xs[n - 1 - t + s] = -high.x;
    ws[n - 1 - t + s] = high.weight;
}

// Which slots of mirror pairs a kernel's mirror_run writes (MirrorRun below): s, n - 1 - s.
enum MirrorSlots : unsigned { kMirrorNear = 1, kMirrorFar = 2, kMirrorBoth = 3 };

// Which of a quarter's four slots a piece holds, one bit each (in the slots' ascending order
// s < t - s < n - 1 - t + s < n - 1 - s, so a piece holds a contiguous run of them).
enum QuarterSlots : unsigned {
    kQuarterLow = 1,         // s
    kQuarterHigh = 2,        // t - s
    kQuarterHighMirror = 4,  // n - 1 - t + s
    kQuarterLowMirror = 8,   // n - 1 - s
    kQuarterAll = 15,
};

// store_quarter into a piece from slot start on, of the slots in mask alone.
[[gnu::always_inline]] inline void store_quarter_of(double* xs, double* ws, std::uint64_t n,
                                                    std::uint64_t t, std::uint64_t s,
                                                    std::uint64_t start, unsigned mask,
                                                    const Node& low, const Node& high) {
    if (mask & kQuarterLow) {
        xs[s - start] = low.x;
        ws[s - start] = low.weight;
    }
    if (mask & kQuarterHigh) {
        xs[t - s - start] = high.x;
        ws[t - s - start] = high.weight;
    }
    if (mask & kQuarterHighMirror) {
        xs[n - 1 - t + s - start] = -high.x;
        ws[n - 1 - t + s - start] = high.weight;
    }
    if (mask & kQuarterLowMirror) {
        xs[n - 1 - s - start] = -low.x;
        ws[n - 1 - s - start] = low.weight;
    }
}

// Whether a MirrorSymmetric kernel computes some of its slots another way, kSplitSlots = true and
//     std::pair<std::uint64_t, std::uint64_t> split_range() const;  lower-half slots [a, b),
//                                                                    a <= b <= n / 2
//     Node split_slot(std::uint64_t s) const;  slot s of [a, b) or of their mirrors [n - b, n - a)
//     Node node_slot(std::uint64_t s) const;   any slot, for node(i)
// (each bit for bit what the whole rule has there); its slot(s) then serves every other slot
// alone. The fill takes each of the two kinds of slots in loops of their own (Chebyshev T of odd
// and U of even order, whose slots next to x = 0 come by rotation).
template <class Kernel, class = void>
struct SplitSlots : std::false_type {};
template <class Kernel>
struct SplitSlots<Kernel, std::enable_if_t<Kernel::kSplitSlots>> : std::true_type {};

// Whether a QuarterShared kernel gives the middle slot of an odd order in closed form,
//     Node middle_slot() const;   bit for bit slot(n / 2)
// which the fill of a whole rule then writes in place of computing that slot (for T and U the
// node x = 0 and the weight of theta = pi/2).
template <class Kernel, class = void>
struct MiddleSlot : std::false_type {};
template <class Kernel>
struct MiddleSlot<Kernel, std::void_t<decltype(std::declval<const Kernel&>().middle_slot())>>
    : std::true_type {};

// The same for a kernel's slots (and mirror pairs): kTeamFrom, or its own kSlotsTeamFrom.
template <class Kernel, class = void>
struct SlotsTeamFrom {
    static constexpr std::uint64_t value = kTeamFrom;
};
template <class Kernel>
struct SlotsTeamFrom<Kernel, std::void_t<decltype(Kernel::kSlotsTeamFrom)>> {
    static constexpr std::uint64_t value = Kernel::kSlotsTeamFrom;
};

// A kernel whose cost per node depends on the rule (Jacobi: O(n) per node at small orders) may
// give its own threshold at run time, `std::uint64_t team_from() const`, which then takes the
// place of the two above for its slots and its angles.
template <class Kernel, class = void>
struct HasTeamFrom : std::false_type {};
template <class Kernel>
struct HasTeamFrom<Kernel, std::void_t<decltype(std::declval<const Kernel&>().team_from())>>
    : std::true_type {};

template <class Kernel>
std::uint64_t slots_team_from(const Kernel& k) {
    if constexpr (HasTeamFrom<Kernel>::value) {
        return k.team_from();
    } else {
        return SlotsTeamFrom<Kernel>::value;
    }
}

template <class Kernel>
std::uint64_t angles_team_from(const Kernel& k) {
    if constexpr (HasTeamFrom<Kernel>::value) {
        return k.team_from();
    } else {
        return AnglesTeamFrom<Kernel>::value;
    }
}

// A kernel that computes neighbouring slots faster together than apart may provide
//     static constexpr std::uint64_t kSlotBlock;                          at most this many at once
//     void slots(std::uint64_t s, std::uint64_t count, Node* out) const;  slots s ... s + count - 1
// (each bit for bit slot(s + i)); the fill then takes the slots kSlotBlock at a time. Its slots
// may throw: the first exception of the team is kept and thrown after the loop.
template <class Kernel, class = void>
struct SlotBlock : std::integral_constant<std::uint64_t, 0> {};
template <class Kernel>
struct SlotBlock<Kernel, std::void_t<decltype(Kernel::kSlotBlock)>>
    : std::integral_constant<std::uint64_t, Kernel::kSlotBlock> {};

// Whether a kernel declares kWideVectors = true: its slots vectorise, so that the fill compiles
// its loops also for wider vector instruction sets (see VectorIsa below) and runs the widest one
// the processor has. Only a kernel whose results are the same bits on every such path may set
// it: plain IEEE additions, multiplications and divisions, each rounded on its own (nothing
// contracted into fused multiply-adds: -ffp-contract=off), no library calls; a fused
// multiply-add only where it is written out and exact on every path (HasFusedForm below).
template <class Kernel, class = void>
struct WideVectors : std::false_type {};
template <class Kernel>
struct WideVectors<Kernel, std::enable_if_t<Kernel::kWideVectors>> : std::true_type {};

// Whether a WideVectors kernel has a form for the AVX-512 paths alone, `fused()`: the same kernel
// computing the errors of its exact products with fused multiply-adds (AVX-512F has them), the
// same bits as its own (the error of a product is exact), for fewer operations. Its loops then
// run that form there.
template <class Kernel, class = void>
struct HasFusedForm : std::false_type {};
template <class Kernel>
struct HasFusedForm<Kernel, std::void_t<decltype(std::declval<const Kernel&>().fused())>>
    : WideVectors<Kernel> {};

// The same on the wider vector paths, where each slot costs less and a team pays off later: the
// kernel's own kWideSlotsTeamFrom, else its SlotsTeamFrom.
template <class Kernel, class = void>
struct WideSlotsTeamFrom {
    static constexpr std::uint64_t value = SlotsTeamFrom<Kernel>::value;
};
template <class Kernel>
struct WideSlotsTeamFrom<Kernel, std::void_t<decltype(Kernel::kWideSlotsTeamFrom)>> {
    static constexpr std::uint64_t value = Kernel::kWideSlotsTeamFrom;
};

// The threads a team may have: the runtime's default, but 1 in a process forked from another
// after lenqua was loaded (GCC's OpenMP runtime does not survive fork: a team started in the
// child waits for the parent's threads forever), and under a finite address-space limit no more
// threads than half the free address space gives stacks for (the runtime ends the process when
// it cannot create a thread). Such loops run on fewer threads or the calling thread alone; the
// results are the same bits.
int team_threads() noexcept;

// A loop body that the compiler must inline into the loop, with what it inlines itself, however
// large: a kernel's slot is then vectorised with the loop when its code allows.
#define LENQUA_LOOP_BODY __attribute__((always_inline))

// body(i) for i = 0 ... count - 1: one OpenMP loop with the static schedule and team_threads()
// threads, or a plain loop on the calling thread when a team does not pay off or cannot
// run. Each index is independent of the others, so the results never depend on which. `dealt`
// deals the indices to the threads one at a time in turn, for loops whose iterations' costs vary
// along the index (blocks of a rule whose slots next to its ends cost more than those between):
// each thread's share then mixes the two.
template <class Body>
void parallel_for(std::uint64_t count, bool worth_team, const Body& body, bool dealt = false) {
    const auto n = static_cast<std::int64_t>(count);
    const int threads = worth_team ? team_threads() : 1;
    if (threads < 2) {
        for (std::int64_t i = 0; i < n; ++i) body(i);
    } else if (dealt) {
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (std::int64_t i = 0; i < n; ++i) body(i);
    } else {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t i = 0; i < n; ++i) body(i);
    }
}

// The instruction sets the loops of a WideVectors kernel are compiled for: the baseline of the
// build (SSE2 on x86-64), and on x86-64 with GCC or Clang also AVX2 (without FMA) and AVX-512
// (F, DQ, VL, BW; F brings FMA, which no contraction uses). Elsewhere only the baseline exists.
enum class VectorIsa : int { baseline = 0, avx2 = 1, avx512 = 2 };

// The widest of them this processor and its operating system support, detected once when the
// library is loaded; the environment variable LENQUA_VECTOR_ISA (baseline, avx2 or avx512) set
// at that time caps it (a value naming none of them, or a wider one than the processor has,
// leaves the detected one). Every path gives the same bits.
VectorIsa vector_isa() noexcept;

// Whether this build and processor can run the loops compiled for isa.
bool vector_isa_available(VectorIsa isa) noexcept;

// Whether the marches of the Jacobi and Laguerre set-ups run their copy compiled for FMA: when
// the processor has FMA and the vector path is not capped to the baseline (LENQUA_VECTOR_ISA),
// decided once when the library is loaded. Either copy gives the same bits.
bool fused_products() noexcept;

// Whether a SlotBlock kernel's slots take the vector path too, slots(s, count, out, isa): the
// kernel then runs each block on code of its own for that path (the same bits on every path),
// and the fill passes the path it was given, vector_isa() by default.
template <class Kernel, class = void>
struct BlockOnPath : std::false_type {};
template <class Kernel>
struct BlockOnPath<Kernel, std::void_t<decltype(std::declval<const Kernel&>().slots(
                               std::uint64_t{0}, std::uint64_t{0}, static_cast<Node*>(nullptr),
                               VectorIsa::baseline))>> : std::true_type {};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LENQUA_WIDE_VECTORS 1
// The wider paths: their vector widths, no contraction, so that every result is the baseline's.
#define LENQUA_TARGET_AVX2 __attribute__((target("avx2")))
#define LENQUA_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw")))
// Scalar code whose double-double products take their exact error from fused multiply-adds
// (common/arithmetic.hpp); its sums and products stay rounded one by one.
#define LENQUA_TARGET_FMA __attribute__((target("avx2,fma")))
#else
#define LENQUA_WIDE_VECTORS 0
#endif

// A loop whose iterations write disjoint slots, which GCC's vectorizer may then take as
// independent without checking its stores against each other at run time (the fill of four
// slots per iteration has more pairs of stores than it would check). Clang's counterpart warns
// wherever it does not vectorise, so Clang builds go without.
#if defined(__GNUC__) && !defined(__clang__)
#define LENQUA_INDEPENDENT _Pragma("GCC ivdep")
#else
#define LENQUA_INDEPENDENT
#endif

// body(i) for i = from ... to - 1 on the calling thread, compiled for one instruction set: the
// body is inlined (LENQUA_LOOP_BODY) and vectorised with the loop for that set. Each index
// writes slots of its own. Of a count that is not a multiple of `Width` (a multiple of the
// loop's vector length on that set), the last Width indices run once more as a loop of that
// fixed length, whole vectors, in place of the scalar remainder the compiler would leave: the
// indices run twice write the same values again (each is a function of its index alone).
#define LENQUA_RUN_BLOCK(Width)                                                               \
    {                                                                                         \
        std::int64_t end = to;                                                                \
        if (to - from > (Width) && (to - from) % (Width) != 0) {                              \
            end = to - (to - from) % (Width);                                                 \
            const std::int64_t last = to - (Width);                                           \
            LENQUA_INDEPENDENT                                                                \
            for (std::int64_t i = 0; i < (Width); ++i) body(last + i);                        \
        }                                                                                     \
        LENQUA_INDEPENDENT                                                                    \
        for (std::int64_t i = from; i < end; ++i) body(i);                                    \
    }
template <class Body>
void run_block(std::int64_t from, std::int64_t to, const Body& body) LENQUA_RUN_BLOCK(4)
#if LENQUA_WIDE_VECTORS
template <class Body>
LENQUA_TARGET_AVX2 void run_block_avx2(std::int64_t from, std::int64_t to, const Body& body)
    LENQUA_RUN_BLOCK(8)
template <class Body>
LENQUA_TARGET_AVX512 void run_block_avx512(std::int64_t from, std::int64_t to, const Body& body)
    LENQUA_RUN_BLOCK(16)
#endif
#undef LENQUA_RUN_BLOCK

template <class Body>
void run_block_on(VectorIsa isa, std::int64_t from, std::int64_t to, const Body& body) {
#if LENQUA_WIDE_VECTORS
    if (isa == VectorIsa::avx512) return run_block_avx512(from, to, body);
    if (isa == VectorIsa::avx2) return run_block_avx2(from, to, body);
#endif
    static_cast<void>(isa);
    run_block(from, to, body);
}

// range(from, to) over 0 ... count - 1 split into one contiguous block per thread (sizes
// differing by one at most), on team_threads() threads or the calling thread alone.
template <class Range>
void parallel_ranges(std::uint64_t count, bool worth_team, const Range& range) {
    const auto n = static_cast<std::int64_t>(count);
    const int threads = worth_team ? team_threads() : 1;
    if (threads < 2) {
        range(std::int64_t{0}, n);
        return;
    }
    const std::int64_t share = n / threads, extra = n % threads;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
        const std::int64_t from = share * t + (t < extra ? t : extra);
        range(from, from + share + (t < extra ? 1 : 0));
    }
}

// parallel_for with the loop compiled for isa: each thread's block on the path for isa.
template <class Body>
void parallel_for_on(VectorIsa isa, std::uint64_t count, bool worth_team, const Body& body) {
    parallel_ranges(count, worth_team, [isa, &body](std::int64_t from, std::int64_t to) {
        run_block_on(isa, from, to, body);
    });
}

// Whether a kernel has its own run of mirror pairs on the AVX-512 path, kMirrorRun = true and
//     void mirror_run(std::uint64_t from, std::uint64_t to, double* xs, double* ws,
//                     std::uint64_t start, unsigned which) const;
// which writes the mirror pairs s = from ... to - 1 of a piece from slot start on, both slots
// or one (MirrorSlots), bit for bit what the fill's mirrored loop writes (hand-vectorised where
// the compiler's loop is slow); the fill's single slots of such a kernel go by it too.
template <class Kernel, class = void>
struct MirrorRun : std::false_type {};
template <class Kernel>
struct MirrorRun<Kernel, std::enable_if_t<Kernel::kMirrorRun>> : std::true_type {};

// The same for the quarters of a QuarterShared kernel, kQuarterRun = true and
//     void quarter_run(std::uint64_t from, std::uint64_t to, double* xs, double* ws,
//                      std::uint64_t start, unsigned mask) const;
// which writes quarters from ... to - 1 as the fill writes quarter(s), the slots in mask
// (QuarterSlots) of a piece from slot start on; its loop may start a team from a count of its
// own, kQuarterRunTeamFrom.
template <class Kernel, class = void>
struct QuarterRun : std::false_type {};
template <class Kernel>
struct QuarterRun<Kernel, std::enable_if_t<Kernel::kQuarterRun>> : std::true_type {};

// The threshold of a QuarterRun kernel's quarter_run: its own kQuarterRunTeamFrom, else the
// one of its slots on the wider paths.
template <class Kernel, class = void>
struct QuarterRunTeamFrom {
    static constexpr std::uint64_t value = WideSlotsTeamFrom<Kernel>::value;
};
template <class Kernel>
struct QuarterRunTeamFrom<Kernel, std::void_t<decltype(Kernel::kQuarterRunTeamFrom)>> {
    static constexpr std::uint64_t value = Kernel::kQuarterRunTeamFrom;
};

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

inline void check_slot(std::uint64_t n, std::uint64_t i) {
    if (i >= n) {
        throw std::out_of_range("i must satisfy 0 <= i < n (got n=" + std::to_string(n) +
                                ", i=" + std::to_string(i) + ")");
    }
}

// A piece of a QuarterShared SplitSlots kernel's rule (fill_slots_into): quarters(from, to,
// mask) for the runs of quarters one of whose split slots lies in the piece (the slots in mask
// written, QuarterSlots), mirrored(from, to) and direct(from, to) for the pairs and the single
// slots left. Kept out of line: the whole rule's and small pieces' path stays as short as it was.
template <class Kernel, class Quarters, class Mirrored, class Direct>
[[gnu::noinline]] void fill_piece_by_quarters(const Kernel& k, std::uint64_t start,
                                              std::uint64_t stop, const Quarters& quarters,
                                              const Mirrored& mirrored, const Direct& direct) {
    const std::uint64_t n = k.size();
    const std::uint64_t g = k.quarter_groups();
    const std::uint64_t t = k.quarter_top();
    const auto below = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
    const auto cap = [g](std::uint64_t v) { return v < g ? v : g; };
    // The quarters s < g whose slot s, t - s, n - 1 - t + s, n - 1 - s lies in the
    // piece: [lo, hi) each, in the order of QuarterSlots' bits.
    const std::uint64_t lo[4] = {cap(start), cap(below(t + 1, stop)),
                                 cap(below(start, n - 1 - t)), cap(below(n, stop))};
    const std::uint64_t hi[4] = {cap(stop), cap(below(t + 1, start)),
                                 cap(below(stop, n - 1 - t)), cap(below(n, start))};
    std::uint64_t edges[10] = {0, g};
    int count = 2;
    for (int j = 0; j < 4; ++j) {
        edges[count++] = lo[j];
        edges[count++] = hi[j];
    }
    std::sort(edges, edges + count);
    // The lower-half slots left (below n / 2, the middle slot apart) and the upper
    // ones, the latter by their mirrors n - 1 - v: a few spans each.
    struct Spans {
        std::uint64_t lo[12], hi[12];
        int size = 0;
        void add(std::uint64_t a, std::uint64_t b) {
            if (a < b) lo[size] = a, hi[size++] = b;
        }
        // The first part of [at, end) that one of the spans covers, or [end, end).
        std::pair<std::uint64_t, std::uint64_t> first_within(std::uint64_t at,
                                                             std::uint64_t end) const {
            std::uint64_t first = end, last = end;
            for (int i = 0; i < size; ++i) {
                const std::uint64_t a = lo[i] > at ? lo[i] : at;
                const std::uint64_t b = hi[i] < end ? hi[i] : end;
                if (a < b && a < first) first = a, last = b;
            }
            return {first, last};
        }
    };
    // Runs of quarters between the edges, each holding the same of its four slots.
    Spans lower, upper;
    for (int e = 0; e + 1 < count; ++e) {
        const std::uint64_t from = edges[e], to = edges[e + 1];
        if (from >= to) continue;
        unsigned mask = 0;
        for (int j = 0; j < 4; ++j) {
            if (lo[j] <= from && from < hi[j]) mask |= 1u << j;
        }
        if (mask & (kQuarterHigh | kQuarterHighMirror)) {
            quarters(from, to, mask);
        } else {
            // Slots s and n - 1 - s of these quarters, if in the piece, go below.
            if (mask & kQuarterLow) lower.add(from, to);
            if (mask & kQuarterLowMirror) upper.add(from, to);
        }
    }
    const std::uint64_t h = n / 2;
    // The slots between the quarters' and beyond t, in the piece.
    const auto clip = [=](std::uint64_t a, std::uint64_t b, Spans& into) {
        into.add(a > start ? a : start, b < stop ? b : stop);
    };
    clip(g, t + 1 - g, lower);
    clip(t + 1, h, lower);
    Spans upper_slots;
    clip(n - h, n - 1 - t, upper_slots);
    clip(n - 1 - t + g, n - g, upper_slots);
    for (int i = 0; i < upper_slots.size; ++i) {
        upper.add(n - upper_slots.hi[i], n - upper_slots.lo[i]);
    }
    // Pairs whose two slots are left: once each; the others slot by slot.
    for (int i = 0; i < lower.size; ++i) {
        std::uint64_t at = lower.lo[i];
        const std::uint64_t end = lower.hi[i];
        while (at < end) {
            // the next pair span from at on, if any, else the rest alone
            const auto [pair_lo, pair_hi] = upper.first_within(at, end);
            if (at < pair_lo) direct(at, pair_lo);
            if (pair_lo < pair_hi) mirrored(pair_lo, pair_hi);
            at = pair_hi;
        }
    }
    for (int j = 0; j < upper.size; ++j) {
        // the mirrors n - 1 - s of upper span j whose s is not a pair
        std::uint64_t at = upper.lo[j];
        const std::uint64_t end = upper.hi[j];
        while (at < end) {
            const auto [pair_lo, pair_hi] = lower.first_within(at, end);
            if (at < pair_lo) direct(n - pair_lo, n - at);
            at = pair_hi;
        }
    }
    if (n % 2 == 1 && start <= h && h < stop) direct(h, h + 1);
}

// Slots start ... stop - 1 of the rule, nodes x ascending, into xs[0 ... stop - start - 1] and
// their weights into ws[...]: buffers of stop - start doubles that the caller owns.
// A WideVectors kernel's loops and a BlockOnPath kernel's blocks run on the path for isa
// (vector_isa() unless the caller names one that vector_isa_available says it can run), any
// other kernel's on the baseline alone.
template <class Kernel>
void fill_slots_into(const Kernel& kernel, std::uint64_t start, std::uint64_t stop, double* xs,
                     double* ws, VectorIsa isa) {
    check_piece(kernel.size(), start, stop);
    if constexpr (HasFusedForm<Kernel>::value) {
        if (isa == VectorIsa::avx512) {
            fill_slots_into(kernel.fused(), start, stop, xs, ws, isa);
            return;
        }
    }
    const Kernel k = kernel;
    const std::uint64_t team_from = isa == VectorIsa::baseline || !WideVectors<Kernel>::value
                                        ? slots_team_from(k)
                                        : WideSlotsTeamFrom<Kernel>::value;
    const auto parallel_for = [isa](std::uint64_t count, bool worth_team, const auto& body) {
        if constexpr (WideVectors<Kernel>::value) {
            parallel_for_on(isa, count, worth_team, body);
        } else {
            static_cast<void>(isa);
            detail::parallel_for(count, worth_team, body);
        }
    };
    const auto plain_direct = [=](std::uint64_t from, std::uint64_t to) {
        const std::uint64_t count = to - from;
        double* const x = xs + (from - start);
        double* const w = ws + (from - start);
        const bool team = count >= team_from;
        if constexpr (MirrorRun<Kernel>::value) {
            if (isa == VectorIsa::avx512 && count > 0) {
                // Slots below n / 2 as the near slots of their pairs, those above as the far
                // ones, the middle slot of an odd order alone.
                const std::uint64_t n = k.size(), h = n / 2;
                const auto run = [=](std::uint64_t lo, std::uint64_t hi, unsigned which) {
                    parallel_ranges(hi - lo, hi - lo >= team_from,
                                    [=](std::int64_t first, std::int64_t end) {
                                        k.mirror_run(lo + static_cast<std::uint64_t>(first),
                                                     lo + static_cast<std::uint64_t>(end), xs, ws,
                                                     start, which);
                                    });
                };
                if (from < h) run(from, to < h ? to : h, kMirrorNear);
                if (n - h > h && from <= h && h < to) {
                    const Node p = k.slot(h);
                    xs[h - start] = p.x;
                    ws[h - start] = p.weight;
                }
                if (to > n - h) run(n - to, n - (from > n - h ? from : n - h), kMirrorFar);
                return;
            }
        }
        if constexpr (SlotBlock<Kernel>::value > 0) {
            constexpr std::uint64_t kBlock = SlotBlock<Kernel>::value;
            std::exception_ptr failure;
            const auto block = [=, &failure](std::int64_t b) {
                const std::uint64_t first = static_cast<std::uint64_t>(b) * kBlock;
                const std::uint64_t size = count - first < kBlock ? count - first : kBlock;
                Node out[kBlock];
                try {
                    if constexpr (BlockOnPath<Kernel>::value) {
                        k.slots(from + first, size, out, isa);
                    } else {
                        k.slots(from + first, size, out);
                    }
                } catch (...) {
#pragma omp critical(lenqua_fill_failure)
                    if (!failure) failure = std::current_exception();
                    return;
                }
                for (std::uint64_t i = 0; i < size; ++i) {
                    x[first + i] = out[i].x;
                    w[first + i] = out[i].weight;
                }
            };
            detail::parallel_for((count + kBlock - 1) / kBlock, team, block, true);
            if (failure) std::rethrow_exception(failure);
            return;
        }
        parallel_for(count, team, [=](std::int64_t c) LENQUA_LOOP_BODY {
            const Node p = k.slot(from + static_cast<std::uint64_t>(c));
            x[c] = p.x;
            w[c] = p.weight;
        });
    };
    // Slots from ... to - 1: of a SplitSlots kernel its split slots by split_slot, in loops of
    // their own, the rest by plain_direct.
    const auto direct = [=](std::uint64_t from, std::uint64_t to) {
        if constexpr (SplitSlots<Kernel>::value) {
            const std::uint64_t n = k.size();
            const auto [a, b] = k.split_range();
            const auto split = [=](std::uint64_t first, std::uint64_t end) {
                if (first >= end) return;
                parallel_for(end - first, end - first >= team_from,
                             [=](std::int64_t c) LENQUA_LOOP_BODY {
                                 const std::uint64_t s = first + static_cast<std::uint64_t>(c);
                                 const Node p = k.split_slot(s);
                                 xs[s - start] = p.x;
                                 ws[s - start] = p.weight;
                             });
            };
            const auto clamp = [=](std::uint64_t v) { return v < from ? from : v > to ? to : v; };
            const std::uint64_t edges[6] = {from,         clamp(a),     clamp(b),
                                            clamp(n - b), clamp(n - a), to};
            for (int part = 0; part < 5; ++part) {
                if (edges[part] >= edges[part + 1]) continue;
                if (part % 2 == 1) {
                    split(edges[part], edges[part + 1]);
                } else {
                    plain_direct(edges[part], edges[part + 1]);
                }
            }
        } else {
            plain_direct(from, to);
        }
    };
    if constexpr (MirrorSymmetric<Kernel>::value) {
        // Slots a ... b - 1 lie in the lower half and their mirrors n - b ... n - a - 1 in the
        // piece too: each such pair computed once. The rest, [start, a), [b, n - b) and
        // [n - a, stop), slot by slot.
        const std::uint64_t n = k.size();
        const std::uint64_t a = start > n - stop ? start : n - stop;
        std::uint64_t b = stop < n - start ? stop : n - start;
        if (b > n / 2) b = n / 2;
        const auto plain_mirrored = [=](std::uint64_t from, std::uint64_t to) {
            if (from >= to) return;
            if constexpr (MirrorRun<Kernel>::value) {
                if (isa == VectorIsa::avx512) {
                    parallel_ranges(to - from, to - from >= team_from,
                                    [=](std::int64_t first, std::int64_t end) {
                                        k.mirror_run(from + static_cast<std::uint64_t>(first),
                                                     from + static_cast<std::uint64_t>(end), xs,
                                                     ws, start, kMirrorBoth);
                                    });
                    return;
                }
            }
            parallel_for(to - from, to - from >= team_from, [=](std::int64_t c) LENQUA_LOOP_BODY {
                const std::uint64_t s = from + static_cast<std::uint64_t>(c);
                const Node p = k.slot(s);
                xs[s - start] = p.x;
                ws[s - start] = p.weight;
                xs[n - 1 - s - start] = -p.x;
                ws[n - 1 - s - start] = p.weight;
            });
        };
        // Mirror pairs from ... to - 1: of a SplitSlots kernel its split pairs by split_slot, in
        // a loop of their own, the rest by plain_mirrored.
        const auto mirrored = [=](std::uint64_t from, std::uint64_t to) {
            if constexpr (SplitSlots<Kernel>::value) {
                const auto [first_split, end_split] = k.split_range();
                const auto clamp = [=](std::uint64_t v) {
                    return v < from ? from : v > to ? to : v;
                };
                const std::uint64_t lo = clamp(first_split), hi = clamp(end_split);
                plain_mirrored(from, lo);
                if (lo < hi) {
                    const auto pair = [=](std::int64_t c) LENQUA_LOOP_BODY {
                        const std::uint64_t s = lo + static_cast<std::uint64_t>(c);
                        const Node p = k.split_slot(s);
                        xs[s - start] = p.x;
                        ws[s - start] = p.weight;
                        xs[n - 1 - s - start] = -p.x;
                        ws[n - 1 - s - start] = p.weight;
                    };
                    parallel_for(hi - lo, hi - lo >= team_from, pair);
                }
                plain_mirrored(hi, to);
            } else {
                plain_mirrored(from, to);
            }
        };
        if constexpr (QuarterShared<Kernel>::value && SplitSlots<Kernel>::value) {
            // A piece of an order whose split slots come from quarters: each quarter one of
            // whose split slots lies in the piece computed whole, its slots in the piece written
            // (in runs of quarters that hold the same of its four slots); the rest as below.
            // A piece of fewer than kQuarterPieceFrom slots goes by slot and pair: it has few
            // quarters to share, and finding them costs more than it saves.
            constexpr std::uint64_t kQuarterPieceFrom = 64;
            const std::uint64_t g = k.quarter_groups();
            if (g > 0 && stop - start >= kQuarterPieceFrom && !(start == 0 && stop == n)) {
                const std::uint64_t t = k.quarter_top();
                const auto quarters = [=](std::uint64_t from, std::uint64_t to, unsigned mask) {
                    if constexpr (QuarterRun<Kernel>::value) {
                        if (isa == VectorIsa::avx512) {
                            const std::uint64_t count = to - from;
                            parallel_ranges(count, count >= QuarterRunTeamFrom<Kernel>::value,
                                            [=](std::int64_t first, std::int64_t end) {
                                                k.quarter_run(
                                                    from + static_cast<std::uint64_t>(first),
                                                    from + static_cast<std::uint64_t>(end), xs,
                                                    ws, start, mask);
                                            });
                            return;
                        }
                    }
                    // The loop for each run a piece can hold, its stores fixed at compile time
                    // (the baseline's vectorised loop has no masked stores).
                    const auto loop = [&](auto slots) {
                        parallel_for(to - from, to - from >= team_from,
                                     [=](std::int64_t c) LENQUA_LOOP_BODY {
                                         const std::uint64_t s =
                                             from + static_cast<std::uint64_t>(c);
                                         const auto [low, high] = k.quarter(s);
                                         store_quarter_of(xs, ws, n, t, s, start,
                                                          static_cast<unsigned>(slots), low,
                                                          high);
                                     });
                    };
                    // The runs with a split slot of the four in order (QuarterSlots' bits).
                    switch (mask) {
                        case 2: return loop(std::integral_constant<unsigned, 2>{});
                        case 4: return loop(std::integral_constant<unsigned, 4>{});
                        case 3: return loop(std::integral_constant<unsigned, 3>{});
                        case 6: return loop(std::integral_constant<unsigned, 6>{});
                        case 12: return loop(std::integral_constant<unsigned, 12>{});
                        case 7: return loop(std::integral_constant<unsigned, 7>{});
                        case 14: return loop(std::integral_constant<unsigned, 14>{});
                        case 15: return loop(std::integral_constant<unsigned, 15>{});
                        default: return loop(mask);
                    }
                };
                fill_piece_by_quarters(k, start, stop, quarters, mirrored, direct);
                return;
            }
        }
        if constexpr (QuarterShared<Kernel>::value) {
            // The whole rule of an order whose kernel shares quarters: slots s and t - s
            // computed together for s < g, with their mirrors; the pairs between them and
            // after t (h = n / 2 pairs), then the middle slot of an odd order.
            const std::uint64_t g = start == 0 && stop == n ? k.quarter_groups() : 0;
            if (g > 0) {
                const std::uint64_t h = n / 2;
                const std::uint64_t t = k.quarter_top();
                bool done = false;
                if constexpr (QuarterRun<Kernel>::value) {
                    if (isa == VectorIsa::avx512) {
                        const auto run = [=](std::int64_t first, std::int64_t end) {
                            k.quarter_run(static_cast<std::uint64_t>(first),
                                          static_cast<std::uint64_t>(end), xs, ws, 0,
                                          kQuarterAll);
                        };
                        parallel_ranges(g, g >= QuarterRunTeamFrom<Kernel>::value, run);
                        done = true;
                    }
                }
                if (!done) parallel_for(g, g >= team_from, [=](std::int64_t c) LENQUA_LOOP_BODY {
                    const std::uint64_t s = static_cast<std::uint64_t>(c);
                    const auto [low, high] = k.quarter(s);
                    store_quarter(xs, ws, n, t, s, low, high);
                });
                mirrored(g, t + 1 - g);
                mirrored(t + 1, h);
                if constexpr (MiddleSlot<Kernel>::value) {
                    if (n - h > h) {
                        const Node p = k.middle_slot();
                        xs[h] = p.x;
                        ws[h] = p.weight;
                    }
                } else {
                    direct(h, n - h);
                }
                return;
            }
        }
        if (a < b) {
            mirrored(a, b);
            direct(start, a);
            direct(b, n - b);
            direct(n - a, stop);
            return;
        }
    }
    direct(start, stop);
}

template <class Kernel>
void fill_slots_into(const Kernel& kernel, std::uint64_t start, std::uint64_t stop, double* xs,
                     double* ws) {
    fill_slots_into(kernel, start, stop, xs, ws,
                    WideVectors<Kernel>::value || BlockOnPath<Kernel>::value ? vector_isa()
                                                                             : VectorIsa::baseline);
}

// Nodes start + 1 ... stop by ascending angle into ts[...] and their weights into ws[...].
template <class Kernel>
void fill_angles_into(const Kernel& kernel, std::uint64_t start, std::uint64_t stop, double* ts,
                      double* ws) {
    static_assert(has_angles<Kernel>::value, "the angle form needs a kernel with pair(k)");
    check_piece(kernel.size(), start, stop);
    const std::uint64_t count = stop - start;
    const Kernel k = kernel;
    parallel_for(count, count >= angles_team_from(k), [=](std::int64_t c) {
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
    static_assert(has_angles<Kernel>::value, "the angle form needs a kernel with pair(k)");
    check_piece(kernel.size(), start, stop);
    Rule r{Array(stop - start), Array(stop - start)};
    fill_angles_into(kernel, start, stop, r.first.data(), r.second.data());
    return r;
}

// Slot i of the rule, bit for bit element i of the whole rule; std::out_of_range unless i < n.
template <class Kernel>
Node checked_node(const Kernel& kernel, std::uint64_t i) {
    check_slot(kernel.size(), i);
    if constexpr (SplitSlots<Kernel>::value) {
        return kernel.node_slot(i);
    } else {
        return kernel.slot(i);
    }
}

template <class Kernel>
QuadPair checked_pair(const Kernel& kernel, std::uint64_t k) {
    static_assert(has_angles<Kernel>::value, "the angle form needs a kernel with pair(k)");
    check_index(kernel.size(), k);
    return kernel.pair(k);
}

}  // namespace lenqua::detail
