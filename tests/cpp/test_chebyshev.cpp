// The four Gauss-Chebyshev rules: small rules pinned to the doubles nearest their exact values
// (computed with mpmath, 40 digits), the first kind's weight rounded once, exact symmetry at the
// largest orders, and the masses. Properties shared with the other rules are in
// test_family.cpp.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "chebyshev/kernel.hpp"
#include "exact.hpp"
#include <lenqua/lenqua.hpp>

using lenqua::ChebyshevKind;
using lenqua_test::Bits;

namespace {

// This value is 2^64 - 1, an odd order, so it has a middle node at x = 0, and n + 1 computed in 64
// bits would wrap to 0.
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
// The double nearest pi, slightly below the true value. An angle just under pi can round to it, so
// it serves as an inclusive upper bound for angles.
constexpr double kPi = 3.141592653589793;

// The rule of one kind as (x, w) by ascending x, (theta, w) by ascending angle, and its mass.
struct Made {
    lenqua::Rule rule;
    lenqua::Rule angles;
    double mass;
};

// Uses the same half-open range for both forms, but they count from opposite ends: slot s of piece
// is pair n - s, while entry s of angles is pair s + 1. With n = 4 and the range [0, 1), rule
// holds pair 4 and angles holds pair 1, so rule and angles describe the same nodes only when the
// range is symmetric about the middle.
template <class R>
Made made(std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    const R r(n);
    return {r.piece(start, stop), r.angles(start, stop), R::mass()};
}

// Turns the kind, known only at run time, into one of four separate classes, so that a
// parametrised test can loop over them. A new kind needs a case here and in name().
Made make(ChebyshevKind kind, std::uint64_t n, std::uint64_t start, std::uint64_t stop) {
    switch (kind) {
        case ChebyshevKind::T: return made<lenqua::ChebyshevT>(n, start, stop);
        case ChebyshevKind::U: return made<lenqua::ChebyshevU>(n, start, stop);
        case ChebyshevKind::V: return made<lenqua::ChebyshevV>(n, start, stop);
        case ChebyshevKind::W: return made<lenqua::ChebyshevW>(n, start, stop);
    }
    // Reached only by a value that matches no case; without it the function would run off its end
    // without returning a Made.
    throw std::logic_error("unknown kind");
}

// The letters also become test name suffixes in LargestOrders, so they must stay distinct and use
// only characters GoogleTest accepts in a name.
const char* name(ChebyshevKind kind) {
    switch (kind) {
        case ChebyshevKind::T: return "T";
        case ChebyshevKind::U: return "U";
        case ChebyshevKind::V: return "V";
        case ChebyshevKind::W: return "W";
    }
    return "?";
}

// Accepts any container with begin and end, so computed arrays and expected vectors end up as one
// comparable type. Comparing the resulting vectors also fails when the lengths differ.
template <class Doubles>
std::vector<Bits> as_bits(const Doubles& v) {
    return {v.begin(), v.end()};
}

// Expected values for one whole rule. Since x ascends as theta descends, theta[i] belongs to x[n -
// 1 - i] and w[n - 1 - i]. For V with n = 2, theta[0] is about 0.628 and its cosine 0.809 is x[1],
// not x[0].
struct SmallCase {
    ChebyshevKind kind;
    std::uint64_t n;
    std::vector<double> x;      // ascending
    std::vector<double> w;      // by ascending x
    std::vector<double> theta;  // ascending
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SmallCase; otherwise failures would not show the kind and order.
void PrintTo(const SmallCase& c, std::ostream* os) { *os << name(c.kind) << " n=" << c.n; }

class SmallRules : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallRules, NearestDoublesOfTheExactRule) {
    const SmallCase& c = GetParam();
    const Made m = make(c.kind, c.n, 0, c.n);
    EXPECT_EQ(as_bits(m.rule.first), as_bits(c.x));
    EXPECT_EQ(as_bits(m.rule.second), as_bits(c.w));
    EXPECT_EQ(as_bits(m.angles.first), as_bits(c.theta));
}

// Hexadecimal literals state each double exactly, with no decimal rounding. The W entries are the
// V entries with x negated and reversed and w reversed, so an edit to one kind has to be matched
// in the other.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SmallRules,
    ::testing::ValuesIn(std::vector<SmallCase>{
        {ChebyshevKind::T, 1, {0.0},
         {0x1.921fb54442d18p1},
         {0x1.921fb54442d18p0}},
        {ChebyshevKind::T, 2, {-0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bcdp-1},
         {0x1.921fb54442d18p0, 0x1.921fb54442d18p0},
         {0x1.921fb54442d18p-1, 0x1.2d97c7f3321d2p1}},
        {ChebyshevKind::T, 3, {-0x1.bb67ae8584caap-1, 0.0, 0x1.bb67ae8584caap-1},
         {0x1.0c152382d7366p0, 0x1.0c152382d7366p0, 0x1.0c152382d7366p0},
         {0x1.0c152382d7366p-1, 0x1.921fb54442d18p0, 0x1.4f1a6c638d03fp1}},
        {ChebyshevKind::T, 4, {-0x1.d906bcf328d46p-1, -0x1.87de2a6aea963p-2, 0x1.87de2a6aea963p-2,
                               0x1.d906bcf328d46p-1},
         {0x1.921fb54442d18p-1, 0x1.921fb54442d18p-1, 0x1.921fb54442d18p-1, 0x1.921fb54442d18p-1},
         {0x1.921fb54442d18p-2, 0x1.2d97c7f3321d2p0, 0x1.f6a7a2955385ep0, 0x1.5fdbbe9bba775p1}},
        {ChebyshevKind::U, 1, {0.0},
         {0x1.921fb54442d18p0},
         {0x1.921fb54442d18p0}},
        {ChebyshevKind::U, 2, {-0x1p-1, 0x1p-1},
         {0x1.921fb54442d18p-1, 0x1.921fb54442d18p-1},
         {0x1.0c152382d7366p0, 0x1.0c152382d7366p1}},
        {ChebyshevKind::U, 3, {-0x1.6a09e667f3bcdp-1, 0.0, 0x1.6a09e667f3bcdp-1},
         {0x1.921fb54442d18p-2, 0x1.921fb54442d18p-1, 0x1.921fb54442d18p-2},
         {0x1.921fb54442d18p-1, 0x1.921fb54442d18p0, 0x1.2d97c7f3321d2p1}},
        {ChebyshevKind::U, 4, {-0x1.9e3779b97f4a8p-1, -0x1.3c6ef372fe950p-2, 0x1.3c6ef372fe950p-2,
                               0x1.9e3779b97f4a8p-1},
         {0x1.bc93c3b6775abp-3, 0x1.22fac456a4fadp-1, 0x1.22fac456a4fadp-1, 0x1.bc93c3b6775abp-3},
         {0x1.41b2f769cf0e0p-1, 0x1.41b2f769cf0e0p0, 0x1.e28c731eb6950p0, 0x1.41b2f769cf0e0p1}},
        {ChebyshevKind::V, 1, {0x1p-1},
         {0x1.921fb54442d18p1},
         {0x1.0c152382d7366p0}},
        {ChebyshevKind::V, 2, {-0x1.3c6ef372fe950p-2, 0x1.9e3779b97f4a8p-1},
         {0x1.bc93c3b6775abp-1, 0x1.22fac456a4fadp1},
         {0x1.41b2f769cf0e0p-1, 0x1.e28c731eb6950p0}},
        {ChebyshevKind::V, 3, {-0x1.3f3a0e28bedd1p-1, 0x1.c7b90e3024582p-3, 0x1.cd4bca9cb5c71p-1},
         {0x1.5a10d0442dfb6p-2, 0x1.18eac3c0202f4p0, 0x1.b4d072b759f4fp0},
         {0x1.cb91f3bbba140p-2, 0x1.58ad76cccb8f0p0, 0x1.1f3b3855544c8p1}},
        {ChebyshevKind::V, 4, {-0x1.8836fa2cf5039p-1, -0x1.63a1a7e0b738ap-3, 0x1p-1,
                               0x1.e11f642522d1cp-1},
         {0x1.4e80e5e0510b4p-3, 0x1.275fc0754e92ep-1, 0x1.0c152382d7366p0, 0x1.5aaa4a0efd01ep0},
         {0x1.657184ae74487p-2, 0x1.0c152382d7366p0, 0x1.becde5da115a9p0, 0x1.38c35418a5bf6p1}},
        {ChebyshevKind::W, 1, {-0x1p-1},
         {0x1.921fb54442d18p1},
         {0x1.0c152382d7366p1}},
        {ChebyshevKind::W, 2, {-0x1.9e3779b97f4a8p-1, 0x1.3c6ef372fe950p-2},
         {0x1.22fac456a4fadp1, 0x1.bc93c3b6775abp-1},
         {0x1.41b2f769cf0e0p0, 0x1.41b2f769cf0e0p1}},
        {ChebyshevKind::W, 3, {-0x1.cd4bca9cb5c71p-1, -0x1.c7b90e3024582p-3, 0x1.3f3a0e28bedd1p-1},
         {0x1.b4d072b759f4fp0, 0x1.18eac3c0202f4p0, 0x1.5a10d0442dfb6p-2},
         {0x1.cb91f3bbba140p-1, 0x1.cb91f3bbba140p0, 0x1.58ad76cccb8f0p1}},
        {ChebyshevKind::W, 4, {-0x1.e11f642522d1cp-1, -0x1p-1, 0x1.63a1a7e0b738ap-3,
                               0x1.8836fa2cf5039p-1},
         {0x1.5aaa4a0efd01ep0, 0x1.0c152382d7366p0, 0x1.275fc0754e92ep-1, 0x1.4e80e5e0510b4p-3},
         {0x1.657184ae74487p-1, 0x1.657184ae74487p0, 0x1.0c152382d7366p1, 0x1.657184ae74487p1}},
    }));

// pi/n rounded once, where pi rounded first and then divided by n (or by n rounded to a double)
// would be one unit in the last place off.
class FirstKindWeight : public ::testing::TestWithParam<std::pair<std::uint64_t, double>> {};

TEST_P(FirstKindWeight, IsPiOverNRoundedOnce) {
    const auto [n, expected] = GetParam();
    // Orders here go beyond 2^53, far too many nodes to build whole, so the test asks only for
    // single pairs and a one-slot piece.
    const lenqua::ChebyshevT r(n);
    EXPECT_EQ(Bits(r.pair(1).weight), Bits(expected));
    EXPECT_EQ(Bits(r.pair(n).weight), Bits(expected));
    // The middle slot goes through piece rather than pair, so both ways of reading a weight are
    // held to the same bits.
    EXPECT_EQ(Bits(r.piece(n / 2, n / 2 + 1).second[0]), Bits(expected));
}

// 2^53 + 1 is not a double and would round to 2^53, giving 0x1.921fb54442d18p-52. The exact
// quotient rounds to a value ending in 17, which is what the entry expects.
INSTANTIATE_TEST_SUITE_P(
    Orders, FirstKindWeight,
    ::testing::Values(std::pair{std::uint64_t{3}, 0x1.0c152382d7366p0},
                      std::pair{std::uint64_t{13}, 0x1.eeebf2ca2ada8p-3},
                      std::pair{std::uint64_t{1998}, 0x1.9c2fe07f5ee29p-10},
                      std::pair{(std::uint64_t{1} << 53) + 1, 0x1.921fb54442d17p-52},
                      std::pair{(std::uint64_t{1} << 53) + 3, 0x1.921fb54442d16p-52}));

// The ends of the largest orders, where the indices 2k - 1 and n + 1 do not fit in 64 bits:
// T and U are their own mirror images, V and W each other's, bit for bit.
class LargestOrders : public ::testing::TestWithParam<ChebyshevKind> {};

// Negating x turns the angle t into pi - t and flips the sign of cos t. That swaps the weights 1 +
// cos t of V and 1 - cos t of W, and leaves those of T and U unchanged.
ChebyshevKind mirror_kind(ChebyshevKind kind) {
    return kind == ChebyshevKind::V   ? ChebyshevKind::W
           : kind == ChebyshevKind::W ? ChebyshevKind::V
                                      : kind;
}

TEST_P(LargestOrders, MirrorImageAtBothEnds) {
    // The largest odd and even orders, then 2^63 + 1, the smallest order whose last 2k - 1 exceeds
    // 64 bits.
    for (std::uint64_t n : {kLargest, kLargest - 1, (std::uint64_t{1} << 63) + 1}) {
        // Windows of nine slots at the low end, around slot n / 2 and at the high end. For odd n
        // the second is centred on the middle node.
        for (std::uint64_t start : {std::uint64_t{0}, n / 2 - 4, n - 9}) {
            const Made a = make(GetParam(), n, start, start + 9);
            // Slot s mirrors slot n - 1 - s, so [start, start + 9) becomes [n - start - 9, n -
            // start) and entry i faces entry 8 - i. With start = 0, slot 0 is compared with slot n
            // - 1.
            const Made b = make(mirror_kind(GetParam()), n, n - start - 9, n - start);
            for (int i = 0; i < 9; ++i) {
                const std::string where = "n=" + std::to_string(n) + " slot " +
                                          std::to_string(start + i);
                // 0.0 - x is -x, except that the middle node 0 of an odd order stays +0.0.
                ASSERT_EQ(Bits(a.rule.first[i]), Bits(0.0 - b.rule.first[8 - i])) << where;
                ASSERT_EQ(Bits(a.rule.second[i]), Bits(b.rule.second[8 - i])) << where;
                // For U the end weights shrink to about pi^3 / 2^192, tiny but well above
                // underflow, so a zero here means precision was lost.
                ASSERT_GT(a.rule.second[i], 0.0) << where;
                // The lower bound is strict because even the first angle, near 1e-19, is
                // representable; the upper one is not, since the last angles round to kPi.
                ASSERT_TRUE(0.0 < a.angles.first[i] && a.angles.first[i] <= kPi) << where;
            }
        }
    }
}

TEST_P(LargestOrders, EndNodesOfTheLargestOrder) {
    // theta_1 = c/2 or c with c = pi/(n + b): far below an ulp of 1, so x rounds to 1.
    const Made m = make(GetParam(), kLargest, kLargest - 1, kLargest);
    EXPECT_EQ(Bits(m.rule.first[0]), Bits(1.0));
    const Made first = make(GetParam(), kLargest, 0, 1);
    // Slot 0 is the last pair, whose angle is as close to pi as the first is to 0, so its x rounds
    // to -1.
    EXPECT_EQ(Bits(first.rule.first[0]), Bits(-1.0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LargestOrders,
                         ::testing::Values(ChebyshevKind::T, ChebyshevKind::U, ChebyshevKind::V,
                                           ChebyshevKind::W),
                         [](const auto& info) { return std::string(name(info.param)); });

// The kernel's index widths give the same bits: every order below 2^24 (32-bit indices, as the
// rules use there) computed with 64- and 128-bit ones too, at both ends, the middle and the
// quarters where the reduced angle switches between sine and cosine.
template <ChebyshevKind K, bool Rotated = false>
void expect_same_slots_for_every_width(std::uint64_t n) {
    namespace c = lenqua::chebyshev;
    if constexpr (!Rotated) {
        if (c::rotated_order<K>(n)) return expect_same_slots_for_every_width<K, true>(n);
    }
    const c::Kernel<K, std::int32_t, false, Rotated> narrow(n);
    const c::Kernel<K, std::uint64_t, false, Rotated> wide(n);
    const c::Kernel<K, c::Index, false, Rotated> widest(n);
    std::vector<std::uint64_t> slots;
    // and where the turned slots (the far quarter of a rotated order) begin.
    for (std::uint64_t at : {std::uint64_t{0}, n / 4, n / 2, n - n / 4, n - 1,
                             n / 2 - 1 - narrow.quarter_groups(),
                             n - n / 2 + narrow.quarter_groups()}) {
        for (std::uint64_t s = at > 3 ? at - 3 : 0; s < n && s <= at + 3; ++s) slots.push_back(s);
    }
    for (std::uint64_t s : slots) {
        const std::string where = std::string(name(K)) + " n=" + std::to_string(n) + " slot " +
                                  std::to_string(s);
        for (const lenqua::Node& other : {wide.node_slot(s), widest.node_slot(s)}) {
            ASSERT_EQ(Bits(narrow.node_slot(s).x), Bits(other.x)) << where;
            ASSERT_EQ(Bits(narrow.node_slot(s).weight), Bits(other.weight)) << where;
        }
    }
}

TEST(Chebyshev, IndexWidthsGiveTheSameBits) {
    for (std::uint64_t n : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 510u, 511u, 512u, 513u, 1000u, 1001u,
                            65536u, 65537u, (1u << 24) - 2, (1u << 24) - 1}) {
        expect_same_slots_for_every_width<ChebyshevKind::T>(n);
        expect_same_slots_for_every_width<ChebyshevKind::U>(n);
        expect_same_slots_for_every_width<ChebyshevKind::V>(n);
        expect_same_slots_for_every_width<ChebyshevKind::W>(n);
    }
}

// Every vector path of the fill (common/fill.hpp) that this processor runs gives the baseline's
// bits, on one thread and on a team, for whole rules (of both parities and every order mod 4:
// the four slots at a time of T and U, in blocks of eight whose last one overlaps the one before,
// runs of fewer than eight, the middle slot of odd orders, and quarters shared out to a team)
// and pieces of every index width (mirror pairs included: each piece reaches past the middle;
// of the rotated orders, pieces that hold each run of a quarter's four slots the fill writes
// apart), and each slot is node(i) bit for bit.
struct PathCase {
    std::uint64_t n, start, stop;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "n=" << c.n << " [" << c.start << ", " << c.stop << ")";
}

template <ChebyshevKind K>
void fill_on(lenqua::detail::VectorIsa isa, const PathCase& c, double* x, double* w) {
    lenqua::chebyshev::with_kernel<K>(c.n, [&](const auto& kernel) {
        lenqua::detail::fill_slots_into(kernel, c.start, c.stop, x, w, isa);
    });
}

void fill_on(ChebyshevKind kind, lenqua::detail::VectorIsa isa, const PathCase& c, double* x,
             double* w) {
    switch (kind) {
        case ChebyshevKind::T: return fill_on<ChebyshevKind::T>(isa, c, x, w);
        case ChebyshevKind::U: return fill_on<ChebyshevKind::U>(isa, c, x, w);
        case ChebyshevKind::V: return fill_on<ChebyshevKind::V>(isa, c, x, w);
        case ChebyshevKind::W: return fill_on<ChebyshevKind::W>(isa, c, x, w);
    }
}

lenqua::Node node_of(ChebyshevKind kind, std::uint64_t n, std::uint64_t i) {
    switch (kind) {
        case ChebyshevKind::T: return lenqua::ChebyshevT(n).node(i);
        case ChebyshevKind::U: return lenqua::ChebyshevU(n).node(i);
        case ChebyshevKind::V: return lenqua::ChebyshevV(n).node(i);
        case ChebyshevKind::W: return lenqua::ChebyshevW(n).node(i);
    }
    throw std::logic_error("unknown kind");
}

class VectorPaths : public ::testing::TestWithParam<std::tuple<ChebyshevKind, PathCase>> {};

TEST_P(VectorPaths, SameBitsAsTheBaselineAndAsEachNode) {
    using lenqua::detail::VectorIsa;
    const auto& [kind, c] = GetParam();
    const std::size_t count = c.stop - c.start;
    std::vector<double> x0(count), w0(count);
    omp_set_num_threads(1);
    fill_on(kind, VectorIsa::baseline, c, x0.data(), w0.data());
    for (std::size_t i = 0; i < count; ++i) {
        const lenqua::Node p = node_of(kind, c.n, c.start + i);
        ASSERT_EQ(Bits(x0[i]), Bits(p.x)) << "slot " << c.start + i;
        ASSERT_EQ(Bits(w0[i]), Bits(p.weight)) << "slot " << c.start + i;
    }
    const int threads_before = omp_get_max_threads();
    for (VectorIsa isa : {VectorIsa::baseline, VectorIsa::avx2, VectorIsa::avx512}) {
        if (!lenqua::detail::vector_isa_available(isa)) continue;
        for (int threads : {1, 2, 3}) {
            omp_set_num_threads(threads);
            std::vector<double> x(count), w(count);
            fill_on(kind, isa, c, x.data(), w.data());
            const std::string where = "path " + std::to_string(static_cast<int>(isa)) + ", " +
                                      std::to_string(threads) + " threads";
            EXPECT_EQ(as_bits(x), as_bits(x0)) << where;
            EXPECT_EQ(as_bits(w), as_bits(w0)) << where;
        }
    }
    omp_set_num_threads(threads_before);
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndPieces, VectorPaths,
    ::testing::Combine(
        ::testing::Values(ChebyshevKind::T, ChebyshevKind::U, ChebyshevKind::V, ChebyshevKind::W),
        ::testing::Values(PathCase{1, 0, 1}, PathCase{2, 0, 2}, PathCase{3, 0, 3},
                          PathCase{4, 0, 4}, PathCase{5, 0, 5}, PathCase{6, 0, 6},
                          PathCase{7, 0, 7}, PathCase{9, 0, 9}, PathCase{34, 0, 34},
                          PathCase{41, 0, 41}, PathCase{42, 0, 42},
                          PathCase{66, 0, 66}, PathCase{1000, 490, 520},
                          PathCase{512, 0, 512}, PathCase{513, 0, 513}, PathCase{514, 0, 514},
                          PathCase{515, 0, 515}, PathCase{1000, 240, 260},
                          PathCase{2001, 480, 1000}, PathCase{2001, 1003, 1700},
                          PathCase{1003, 7, 1000}, PathCase{2001, 100, 990},
                          PathCase{2001, 100, 1300}, PathCase{2000, 1010, 1900},
                          PathCase{4000, 0, 3999}, PathCase{1000, 468, 532},
                          PathCase{1000, 0, 1000},
                          PathCase{1001, 0, 1001}, PathCase{1002, 0, 1002},
                          PathCase{1003, 0, 1003}, PathCase{1501, 0, 1501},
                          PathCase{2050, 0, 2050},
                          PathCase{4099, 0, 4099}, PathCase{4100, 0, 4100},
                          PathCase{5003, 0, 5003}, PathCase{5003, 17, 4000},
                          PathCase{16390, 0, 16390}, PathCase{16391, 0, 16391},
                          PathCase{(std::uint64_t{1} << 24) + 1, (std::uint64_t{1} << 23) - 2500,
                                   (std::uint64_t{1} << 23) + 2500},
                          PathCase{(std::uint64_t{1} << 52) + 3, (std::uint64_t{1} << 51) - 2500,
                                   (std::uint64_t{1} << 51) + 2500},
                          PathCase{kLargest, 0, 3000},
                          PathCase{kLargest, kLargest - 3000, kLargest},
                          PathCase{kLargest, kLargest / 2 - 1500, kLargest / 2 + 1500})));

TEST(Chebyshev, MassIsTheIntegralOfTheWeightFunction) {
    // Under x = cos t the weights of T, V and W integrate over [0, pi] to pi, as the cos t term
    // cancels; for U, sin(t)^2 gives half of that. Halving kPi changes only its exponent, so kPi /
    // 2 is exact to compare against.
    EXPECT_EQ(Bits(lenqua::ChebyshevT::mass()), Bits(kPi));
    EXPECT_EQ(Bits(lenqua::ChebyshevU::mass()), Bits(kPi / 2));
    EXPECT_EQ(Bits(lenqua::ChebyshevV::mass()), Bits(kPi));
    EXPECT_EQ(Bits(lenqua::ChebyshevW::mass()), Bits(kPi));
}

}  // namespace
