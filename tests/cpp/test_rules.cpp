// Whole rules: the parallel pair evaluation and the Newton iteration.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "exact.hpp"
#include <lenqua/lenqua.hpp>

using lenqua_test::Bits;
using lenqua_test::ulps_from;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kCosHalfPi = 6.123233995736766e-17;

template <class Doubles>
std::vector<Bits> as_bits(const Doubles& v) { return {v.begin(), v.end()}; }
std::vector<Bits> as_bits(std::initializer_list<double> v) { return {v.begin(), v.end()}; }

struct Brute {
    std::vector<double> x, w;
};

Brute brute(int n) {
    Brute r{std::vector<double>(n), std::vector<double>(n)};
    lenqua::roots_legendre_brute(n, r.x.data(), r.w.data());
    return r;
}

// Runs `f` with the OpenMP default thread count set to `threads`, restoring it afterwards.
template <class F>
auto with_threads(int threads, F f) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    auto result = f();
    omp_set_num_threads(saved);
    return result;
}

struct RuleCase {
    std::uint64_t n;
    std::vector<double> x;
    std::vector<double> w;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << "n=" << c.n; }

class SmallRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SmallRules, MatchBitForBit) {
    const RuleCase& c = GetParam();
    const lenqua::Rule rule = lenqua::roots_legendre(c.n);
    EXPECT_EQ(as_bits(rule.first), as_bits(c.x));
    EXPECT_EQ(as_bits(rule.second), as_bits(c.w));
}

// Negative nodes are cos(pi - t), not -cos(t): the two ends of n = 3 differ in the last place.
INSTANTIATE_TEST_SUITE_P(
    Tabulated, SmallRules,
    ::testing::Values(
        RuleCase{0, {}, {}},
        RuleCase{1, {kCosHalfPi}, {2.0}},
        RuleCase{2, {std::cos(kPi - 0.9553166181245093), std::cos(0.9553166181245093)}, {1.0, 1.0}},
        RuleCase{3,
                 {std::cos(kPi - 0.684719203002283), kCosHalfPi, std::cos(0.684719203002283)},
                 {0.5555555555555556, 2.0 / 2.25, 0.5555555555555556}},
        RuleCase{4,
                 {std::cos(kPi - 0.533295680249127), std::cos(kPi - 1.2238995864703726),
                  std::cos(1.2238995864703726), std::cos(0.533295680249127)},
                 {0.34785484513745385, 0.6521451548625461, 0.6521451548625461,
                  0.34785484513745385}}));

TEST(RootsLegendre, EndsOfTheThreePointRuleAreNotExactNegatives) {
    const lenqua::Rule rule = lenqua::roots_legendre(3);
    EXPECT_NE(Bits{rule.first[0]}, Bits{-rule.first[2]});
    EXPECT_EQ(Bits{std::cos(1.5707963267948966)}, Bits{kCosHalfPi});
}

TEST(RootsLegendre, LastTabulatedAndFirstAsymptoticOrders) {
    const lenqua::Rule r100 = lenqua::roots_legendre(100);
    EXPECT_EQ(Bits{r100.first[0]}, Bits{std::cos(kPi - 0.023928513799576872)});
    EXPECT_EQ(Bits{r100.first[99]}, Bits{std::cos(0.023928513799576872)});
    EXPECT_EQ(Bits{r100.first[49]}, Bits{std::cos(kPi - 1.5551667060340237)});
    EXPECT_EQ(Bits{r100.first[50]}, Bits{std::cos(1.5551667060340237)});
    EXPECT_EQ(Bits{r100.second[0]}, Bits{0.0007346344905056717});
    EXPECT_EQ(Bits{r100.second[99]}, Bits{0.0007346344905056717});
    EXPECT_EQ(Bits{r100.second[49]}, Bits{0.031255423453863354});
    EXPECT_EQ(Bits{r100.second[50]}, Bits{0.031255423453863354});

    const lenqua::Rule r101 = lenqua::roots_legendre(101);
    EXPECT_EQ(Bits{r101.first[50]}, Bits{kCosHalfPi});
    EXPECT_EQ(Bits{r101.second[50]}, Bits{0.03095127623975655});
    EXPECT_EQ(Bits{r101.first[0]}, Bits{std::cos(kPi - 0.02369276681165102)});
    EXPECT_EQ(Bits{r101.first[100]}, Bits{std::cos(0.02369276681165102)});
    const double t50 = lenqua::GLPair(101, 50).theta;
    EXPECT_EQ(Bits{r101.first[49]}, Bits{std::cos(kPi - t50)});
    EXPECT_EQ(Bits{r101.first[51]}, Bits{std::cos(t50)});
    EXPECT_EQ(Bits{r101.second[49]}, Bits{r101.second[51]});

    // The middle angle of n = 103 is one unit below pi/2, so its node is a small positive cosine.
    const lenqua::Rule r103 = lenqua::roots_legendre(103);
    EXPECT_EQ(Bits{r103.first[51]}, Bits{std::cos(1.5707963267948963)});
    EXPECT_GT(r103.first[51], 2e-16);
}

// The class Legendre is the exactly symmetric rule: its upper half (x >= 0) and every weight are
// roots_legendre's, its lower half the exact negatives, its middle node of an odd order +0.0.
class LegendreClass : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(LegendreClass, ExactlySymmetricWithAZeroMiddleOtherwiseTheFrozenRule) {
    const std::uint64_t n = GetParam();
    const lenqua::Rule rule = lenqua::Legendre(n).rule();
    const lenqua::Rule frozen = lenqua::roots_legendre(n);
    for (std::uint64_t s = 0; s < n; ++s) {
        const std::uint64_t mirror = n - 1 - s;
        ASSERT_EQ(Bits{rule.second[s]}, Bits{frozen.second[s]}) << "n=" << n << " slot " << s;
        if (s == mirror) {
            ASSERT_EQ(Bits{rule.first[s]}, Bits{0.0}) << "n=" << n;
        } else if (s > mirror) {
            ASSERT_EQ(Bits{rule.first[s]}, Bits{frozen.first[s]}) << "n=" << n << " slot " << s;
            ASSERT_EQ(Bits{rule.first[mirror]}, Bits{-rule.first[s]}) << "n=" << n << " slot " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LegendreClass,
                         ::testing::Values(1, 2, 3, 5, 99, 100, 101, 103, 1001, 4096, 100001));

TEST(LegendreClass, MiddleOfFiveIsZeroWhereRootsLegendreKeepsTheCosine) {
    EXPECT_EQ(Bits{lenqua::Legendre(5).node(2).x}, Bits{0.0});
    EXPECT_EQ(Bits{lenqua::Legendre(5).rule().first[2]}, Bits{0.0});
    EXPECT_EQ(Bits{lenqua::roots_legendre(5).first[2]}, Bits{0x1.1a62633145c07p-54});
    EXPECT_EQ(Bits{lenqua::Legendre(5).node(0).x}, Bits{-0x1.cff6ce0533a69p-1});
    EXPECT_EQ(Bits{lenqua::Legendre(5).node(4).x}, Bits{0x1.cff6ce0533a69p-1});
    EXPECT_EQ(Bits{lenqua::roots_legendre(5).first[0]}, Bits{-0x1.cff6ce0533a6ap-1});
}

// Every slot equals the cosine of the angle of GLPair's node n - s and carries its weight.
void expect_matches_pairs(std::uint64_t n) {
    const lenqua::Rule rule = lenqua::roots_legendre(n);
    ASSERT_EQ(rule.first.size(), n);
    ASSERT_EQ(rule.second.size(), n);
    for (std::uint64_t s = 0; s < n; ++s) {
        const lenqua::QuadPair p = lenqua::GLPair(n, n - s);
        ASSERT_EQ(Bits{rule.first[s]}, Bits{p.x()}) << "n=" << n << " slot " << s;
        ASSERT_EQ(Bits{rule.second[s]}, Bits{p.weight}) << "n=" << n << " slot " << s;
        ASSERT_EQ(Bits{rule.second[s]}, Bits{rule.second[n - 1 - s]}) << "n=" << n << " slot " << s;
    }
    for (std::uint64_t s = 1; s < n; ++s) {
        if (n <= 100) ASSERT_LT(rule.first[s - 1], rule.first[s]) << "n=" << n << " slot " << s;
        else ASSERT_LE(rule.first[s - 1], rule.first[s]) << "n=" << n << " slot " << s;
    }
}

TEST(RootsLegendre, SlotsMatchGLPairUpTo300) {
    for (std::uint64_t n = 1; n <= 300; ++n) expect_matches_pairs(n);
}

TEST(RootsLegendre, SlotsMatchGLPairForSampledLargerOrders) {
    for (std::uint64_t n : {301u, 1000u, 1001u, 4097u, 65535u, 1000000u}) expect_matches_pairs(n);
}

TEST(RootsLegendre, SameBitsForAnyThreadCount) {
    for (std::uint64_t n : {7u, 100u, 101u, 1001u, 100003u}) {
        const lenqua::Rule one = with_threads(1, [&] { return lenqua::roots_legendre(n); });
        for (int threads : {2, 3, 8}) {
            const lenqua::Rule many = with_threads(threads, [&] { return lenqua::roots_legendre(n); });
            EXPECT_EQ(as_bits(many.first), as_bits(one.first)) << "n=" << n << " threads=" << threads;
            EXPECT_EQ(as_bits(many.second), as_bits(one.second)) << "n=" << n << " threads=" << threads;
        }
    }
}

TEST(RootsLegendre, LengthErrorBeyondTheLargestVector) {
    const std::uint64_t too_long = std::uint64_t{1} << 60;
    for (std::uint64_t n : {too_long, too_long + 1, std::numeric_limits<std::uint64_t>::max()}) {
        try {
            lenqua::roots_legendre(n);
            ADD_FAILURE() << "no length error for n=" << n;
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "cannot create std::vector larger than max_size()");
        }
    }
}

TEST(RootsLegendre, LargestLengthFailsForLackOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer aborts on an impossible operator new instead of throwing";
#endif
    EXPECT_THROW(lenqua::roots_legendre((std::uint64_t{1} << 60) - 1), std::bad_alloc);
}

TEST(RootsLegendreBrute, NonPositiveOrdersTouchNothing) {
    for (int n : {0, -1, -2, -1000, std::numeric_limits<int>::min()}) {
        lenqua::roots_legendre_brute(n, nullptr, nullptr);
        double x[2] = {7.0, 7.0};
        double w[2] = {7.0, 7.0};
        lenqua::roots_legendre_brute(n, x, w);
        EXPECT_EQ(x[0], 7.0);
        EXPECT_EQ(x[1], 7.0);
        EXPECT_EQ(w[0], 7.0);
        EXPECT_EQ(w[1], 7.0);
    }
}

TEST(RootsLegendreBrute, FirstOrders) {
    const Brute r1 = brute(1);
    EXPECT_EQ(as_bits(r1.x), as_bits({0.0}));
    EXPECT_EQ(as_bits(r1.w), as_bits({2.0}));

    // The weights are what the iteration gives, not corrected to the exact 1.
    const Brute r2 = brute(2);
    EXPECT_EQ(as_bits(r2.w), as_bits({0x1.0000000000001p+0, 0x1.0000000000001p+0}));
    const double third = 1.0 / std::sqrt(3.0);
    EXPECT_LE(std::fabs(r2.x[1] - third), std::nextafter(third, 1.0) - third);
    EXPECT_EQ(Bits{r2.x[0]}, Bits{-r2.x[1]});

    // The weight comes from the derivative at the iterate before the last.
    const Brute r3 = brute(3);
    const double outer = ulps_from(0.5555555555555556, 26, 0.0);
    EXPECT_EQ(as_bits(r3.w), as_bits({outer, 0.8888888888888888, outer}));
    EXPECT_EQ(Bits{r3.x[1]}, Bits{0.0});
    const double root = std::sqrt(0.6);
    EXPECT_LE(std::fabs(r3.x[2] - root), std::nextafter(root, 1.0) - root);
    EXPECT_EQ(Bits{r3.x[0]}, Bits{-r3.x[2]});
}

TEST(RootsLegendreBrute, ExactlySymmetricAndCloseToTheAsymptoticRule) {
    double worst_node = 0.0;
    double worst_weight = 0.0;
    for (int n = 1; n <= 400; n += (n < 120 ? 1 : 37)) {
        SCOPED_TRACE(::testing::Message() << "n=" << n);
        const Brute b = brute(n);
        const lenqua::Rule r = lenqua::roots_legendre(static_cast<std::uint64_t>(n));
        for (int s = 0; s < n; ++s) {
            const int mirror = n - 1 - s;
            if (s != mirror) {
                ASSERT_EQ(Bits{b.x[mirror]}, Bits{-b.x[s]});
                ASSERT_EQ(Bits{b.w[mirror]}, Bits{b.w[s]});
            }
            worst_weight = std::max(worst_weight, std::fabs(b.w[s] - r.second[s]) / r.second[s]);
            worst_node = std::max(worst_node, std::fabs(b.x[s] - r.first[s]));
        }
    }
    // The Newton weight takes its derivative from the iterate before the last, which costs it
    // digits near +-1; the nodes agree to a few units in the last place.
    EXPECT_LE(worst_node, 1e-15);
    EXPECT_LE(worst_weight, 5e-12);
}

TEST(RootsLegendreBrute, SameBitsForAnyThreadCount) {
    for (int n : {1, 2, 9, 100, 257}) {
        const Brute one = with_threads(1, [&] { return brute(n); });
        for (int threads : {2, 3, 8}) {
            const Brute many = with_threads(threads, [&] { return brute(n); });
            EXPECT_EQ(as_bits(many.x), as_bits(one.x)) << "n=" << n << " threads=" << threads;
            EXPECT_EQ(as_bits(many.w), as_bits(one.w)) << "n=" << n << " threads=" << threads;
        }
    }
}

}  // namespace

namespace {

// The whole-rule arrays get memory that reads as zero without a pass over it: from calloc when
// small, from fresh pages aligned for transparent huge pages when large. Freed memory that comes
// back from the heap must read as zero again, and the parallel loop must write every slot.
struct ZeroedCase {
    std::size_t n;
    bool mapped;
};

void PrintTo(const ZeroedCase& c, std::ostream* os) { *os << "n=" << c.n; }

class ZeroFilledArrays : public ::testing::TestWithParam<ZeroedCase> {};

TEST_P(ZeroFilledArrays, ReadZeroEvenAfterReuse) {
    const ZeroedCase& c = GetParam();
    for (int round = 0; round < 2; ++round) {
        lenqua::Array v(c.n);
        ASSERT_EQ(v.size(), c.n);
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % (std::uintptr_t{2} << 20), 0u);
        }
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](double d) { return Bits{d} == Bits{0.0}; }));
        std::fill(v.begin(), v.end(), -1.0);
    }
}

TEST_P(ZeroFilledArrays, EverySlotOfTheRuleIsWritten) {
    const std::uint64_t n = GetParam().n;
    const lenqua::Rule rule = lenqua::roots_legendre(n);
    for (std::uint64_t s = 0; s < n; ++s) {
        ASSERT_GT(rule.second[s], 0.0) << "slot " << s;
        ASSERT_NE(rule.first[s], 0.0) << "slot " << s;
    }
    EXPECT_EQ(Bits{rule.first[n - 1]}, Bits{lenqua::GLPair(n, 1).x()});
    EXPECT_EQ(Bits{rule.second[n - 1]}, Bits{lenqua::GLPair(n, 1).weight});
}

// Byte counts below 1.5 MiB come from calloc; from there on the buffer is mapped, ending on a
// whole huge page when that wastes at most 512 KiB (196608 and 1000000 doubles) and on a small
// page otherwise (262145 doubles).
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroFilledArrays,
                         ::testing::Values(ZeroedCase{101, false}, ZeroedCase{4097, false},
                                           ZeroedCase{196607, false}, ZeroedCase{196608, true},
                                           ZeroedCase{262145, true}, ZeroedCase{1000000, true}));

// Arrays behave as values: a copy is deep and independent, a move empties its source, and an
// array never shows values that an earlier array left in the same memory.
TEST(Array, HasValueSemantics) {
    lenqua::Rule rule = lenqua::roots_legendre(300000);
    const lenqua::Array copy = rule.first;
    ASSERT_EQ(copy.size(), rule.first.size());
    EXPECT_NE(copy.data(), rule.first.data());
    EXPECT_TRUE(copy == rule.first);
    rule.first[7] = 5.0;
    EXPECT_NE(Bits{copy[7]}, Bits{5.0});
    EXPECT_TRUE(copy != rule.first);

    lenqua::Array moved = std::move(rule.second);
    EXPECT_EQ(moved.size(), 300000u);
    EXPECT_TRUE(rule.second.empty());
    EXPECT_EQ(rule.second.data(), nullptr);

    lenqua::Array assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    assigned = lenqua::Array(3);
    EXPECT_EQ(assigned.size(), 3u);
    for (double v : assigned) EXPECT_EQ(Bits{v}, Bits{0.0});
    EXPECT_EQ(lenqua::Array(0).data(), nullptr);
}

TEST(Array, RefusesImpossibleSizesBeforeAllocating) {
    EXPECT_THROW(lenqua::Array(std::size_t{1} << 60), std::length_error);
    EXPECT_THROW(lenqua::Array(static_cast<std::size_t>(-1)), std::length_error);
}

}  // namespace
