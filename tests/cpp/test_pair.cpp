// Single pairs: the tabulated rules up to order 100 and the asymptotic evaluation above.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "exact.hpp"
#include <lenqua/lenqua.hpp>

using lenqua::GLPair;
using lenqua_test::Bits;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::uint64_t kMaxOrder = std::numeric_limits<std::uint64_t>::max();

struct PairCase {
    std::uint64_t n;
    std::uint64_t k;
    double theta;
    double weight;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << "GLPair(" << c.n << ", " << c.k << ")"; }

class PairValues : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairValues, MatchBitForBit) {
    const PairCase& c = GetParam();
    const lenqua::QuadPair p = GLPair(c.n, c.k);
    EXPECT_EQ(Bits{p.theta}, Bits{c.theta});
    EXPECT_EQ(Bits{p.weight}, Bits{c.weight});
}

// Tabulated orders: stored angles, reflections done as pi - t in double, middle weights as
// 2 / (Cl[n] * Cl[n]).
INSTANTIATE_TEST_SUITE_P(
    Tabulated, PairValues,
    ::testing::Values(
        PairCase{1, 1, kHalfPi, 2.0},
        PairCase{2, 1, 0.9553166181245093, 1.0},
        PairCase{2, 2, kPi - 0.9553166181245093, 1.0},
        PairCase{3, 1, 0.684719203002283, 0.5555555555555556},
        PairCase{3, 2, kHalfPi, 2.0 / 2.25},
        PairCase{3, 3, kPi - 0.684719203002283, 0.5555555555555556},
        PairCase{4, 1, 0.533295680249127, 0.34785484513745385},
        PairCase{4, 2, 1.2238995864703726, 0.6521451548625461},
        PairCase{4, 3, kPi - 1.2238995864703726, 0.6521451548625461},
        PairCase{5, 1, 0.43663494922552215, 0.23692688505618908},
        PairCase{5, 2, 1.0021768036431216, 0.47862867049936647},
        PairCase{5, 3, kHalfPi, 2.0 / (1.875 * 1.875)},
        PairCase{99, 1, 0.02416899936118312, 0.0007494736467374053},
        PairCase{99, 49, 1.5392229300352103, 0.03155766036791123},
        PairCase{99, 50, kHalfPi, 2.0 / (-7.958923738717876 * -7.958923738717876)},
        PairCase{99, 51, kPi - 1.5392229300352103, 0.03155766036791123},
        PairCase{100, 1, 0.023928513799576872, 0.0007346344905056717},
        PairCase{100, 50, 1.5551667060340237, 0.031255423453863354},
        PairCase{100, 51, kPi - 1.5551667060340237, 0.031255423453863354},
        PairCase{100, 100, kPi - 0.023928513799576872, 0.0007346344905056717}));

// Asymptotic orders, with k = 20, 21, 22 around the switches from the Bessel tables to their
// series, the middle node of n = 101 and the largest order of all.
INSTANTIATE_TEST_SUITE_P(
    Asymptotic, PairValues,
    ::testing::Values(
        PairCase{101, 1, 0.02369276681165102, 0.0007202317064018636},
        PairCase{101, 20, 0.6113124311515366, 0.017763820455611815},
        PairCase{101, 21, 0.6422629911544193, 0.018539692682293357},
        PairCase{101, 22, 0.6732136378974871, 0.019297805217917633},
        PairCase{101, 51, 1.5707963267948966, 0.03095127623975655},
        PairCase{102, 51, 1.5554716669146738, 0.030645720850972814},
        PairCase{1000, 20, 0.062017457877856785, 0.0001946050908073345},
        PairCase{1000, 21, 0.06515738339420765, 0.0002044449021678837},
        PairCase{1000, 22, 0.06829731782576004, 0.0002142826978022177},
        PairCase{1000, 500, 1.5692263156698176, 0.003140018380182868},
        PairCase{1000000, 1, 2.4048243552834945e-06, 7.420753950655385e-12},
        PairCase{kMaxOrder, 1, 1.3036585470512109e-19, 2.1807657677258107e-38}));

// The far half of an asymptotic order is its mirror node reflected: pi - theta, same weight.
TEST(GLPair, FarHalfReflectsTheMirrorNode) {
    struct Case {
        std::uint64_t n, k;
    };
    const Case cases[] = {
        {101, 52}, {101, 101}, {102, 52}, {102, 102}, {1000, 501}, {1001, 1000},
        {(std::uint64_t{1} << 63) + 7, (std::uint64_t{1} << 63) + 1},
        {kMaxOrder, kMaxOrder}, {kMaxOrder, kMaxOrder - 20}, {kMaxOrder, (std::uint64_t{1} << 63) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " k=" << c.k);
        const lenqua::QuadPair far = GLPair(c.n, c.k);
        const lenqua::QuadPair near = GLPair(c.n, c.n + 1 - c.k);
        EXPECT_EQ(Bits{far.theta}, Bits{kPi - near.theta});
        EXPECT_EQ(Bits{far.weight}, Bits{near.weight});
        EXPECT_GE(far.theta, kHalfPi);
    }
}

TEST(GLPair, MirrorWeightsAreIdentical) {
    std::vector<std::uint64_t> orders;
    for (std::uint64_t n = 1; n <= 130; ++n) orders.push_back(n);
    for (std::uint64_t n : {1000u, 1001u, 4999u, 65536u}) orders.push_back(n);
    for (std::uint64_t n : orders) {
        for (std::uint64_t k = 1; k <= n; ++k) {
            ASSERT_EQ(Bits{GLPair(n, k).weight}, Bits{GLPair(n, n + 1 - k).weight})
                << "n=" << n << " k=" << k;
        }
    }
}

// Angles rise strictly with k over the near half, across the switch points of the Bessel
// quantities; weights do too for moderate orders.
TEST(GLPair, AnglesAndWeightsIncreaseOverTheNearHalf) {
    for (std::uint64_t n : {2u, 3u, 50u, 99u, 100u, 101u, 102u, 103u, 257u, 1000u, 1001u, 5000u,
                            10000u, 100000u}) {
        double theta = -1.0;
        double weight = 0.0;
        for (std::uint64_t k = 1; 2 * k - 1 <= n; ++k) {
            const lenqua::QuadPair p = GLPair(n, k);
            ASSERT_GT(p.theta, theta) << "n=" << n << " k=" << k;
            ASSERT_GT(p.weight, weight) << "n=" << n << " k=" << k;
            theta = p.theta;
            weight = p.weight;
        }
        EXPECT_LE(theta, kHalfPi) << "n=" << n;
    }
}

// The middle node of an odd asymptotic order is within one unit in the last place of pi/2 and
// is not forced onto it.
TEST(GLPair, MiddleNodeOfOddAsymptoticOrders) {
    struct Case {
        std::uint64_t n;
        double theta;
    };
    const Case cases[] = {
        {101, kHalfPi},  {999, kHalfPi},  {1001, kHalfPi},           {4999, kHalfPi},
        {5001, kHalfPi}, {10001, kHalfPi}, {103, 1.5707963267948963}, {201, 1.5707963267948963},
        {105, 1.5707963267948968},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bits{GLPair(c.n, (c.n + 1) / 2).theta}, Bits{c.theta}) << "n=" << c.n;
    }
}

TEST(GLPair, MiddleNodeOfTabulatedOddOrdersIsHalfPi) {
    for (std::uint64_t n = 1; n <= 99; n += 2) {
        const lenqua::QuadPair p = GLPair(n, (n + 1) / 2);
        EXPECT_EQ(Bits{p.theta}, Bits{kHalfPi}) << "n=" << n;
        EXPECT_EQ(Bits{p.x()}, Bits{6.123233995736766e-17}) << "n=" << n;
    }
}

// Near-half weights doubled, plus the middle weight once for odd n, summed in order of k.
double weight_sum(std::uint64_t n) {
    double sum = 0.0;
    for (std::uint64_t k = 1; 2 * k - 1 <= n; ++k) {
        const double weight = GLPair(n, k).weight;
        sum = sum + (2 * k - 1 == n ? weight : weight + weight);
    }
    return sum;
}

TEST(GLPair, WeightsSumToTwo) {
    EXPECT_EQ(Bits{weight_sum(101)}, Bits{2.0});
    EXPECT_EQ(Bits{weight_sum(102)}, Bits{2.0});
    for (std::uint64_t n : {1000u, 1001u, 5000u}) EXPECT_LE(std::fabs(weight_sum(n) - 2.0), 9e-16) << n;
}

// Indexes beyond 32 bits: orders above 2^32 keep near-half nodes in order and in range. The
// node index is carried as 64 bits, so k = 2^31 and above do not wrap into the Bessel tables.
TEST(GLPair, IndexesBeyondThirtyTwoBits) {
    const std::uint64_t two31 = std::uint64_t{1} << 31;
    const std::uint64_t ks[] = {1, 2, 21, 22, two31 - 1, two31, two31 + 1, std::uint64_t{1} << 40,
                                std::uint64_t{1} << 62, (std::uint64_t{1} << 63) - (std::uint64_t{1} << 20),
                                std::uint64_t{1} << 63};
    for (std::uint64_t n : {std::uint64_t{1} << 33, kMaxOrder}) {
        double theta = 0.0;
        double weight = 0.0;
        for (std::uint64_t k : ks) {
            if (2 * (k - 1) >= n) continue;
            SCOPED_TRACE(::testing::Message() << "n=" << n << " k=" << k);
            const lenqua::QuadPair p = GLPair(n, k);
            ASSERT_TRUE(std::isfinite(p.theta) && std::isfinite(p.weight));
            EXPECT_GT(p.theta, theta);
            // Near the middle of such orders neighbouring weights differ by less than their
            // rounding, so only their order is asserted.
            EXPECT_GE(p.weight, weight);
            EXPECT_LE(p.theta, kHalfPi);
            // Far from the first zeros the angle is pi (k - 1/4) / (n + 1/2) to within a relative
            // 1/(8 beta^2), beta = pi (k - 1/4): far below rounding once k passes 2^31.
            if (k >= two31) {
                const double first = kPi * (static_cast<double>(k) - 0.25) / (static_cast<double>(n) + 0.5);
                EXPECT_NEAR(p.theta / first, 1.0, 4e-16);
            }
            theta = p.theta;
            weight = p.weight;
        }
    }
    // The middle node of the largest order: k = 2^63 is the node at pi/2 of n = 2^64 - 1.
    EXPECT_NEAR(GLPair(kMaxOrder, std::uint64_t{1} << 63).theta, kHalfPi, 1e-15);
}

TEST(QuadPair, XIsTheCosineOfTheAngle) {
    EXPECT_EQ(Bits{lenqua::QuadPair(0.5, 1.0).x()}, Bits{std::cos(0.5)});
    EXPECT_EQ(Bits{lenqua::QuadPair(kHalfPi, 1.0).x()}, Bits{6.123233995736766e-17});
    const lenqua::QuadPair empty;
    EXPECT_EQ(Bits{empty.theta}, Bits{0.0});
    EXPECT_EQ(Bits{empty.weight}, Bits{0.0});
}

}  // namespace
