// The Gauss-Hermite rules (weights exp(-x^2) and exp(-x^2/2)): small rules pinned to the doubles
// nearest their exact values, larger orders against a 40-digit mpmath reference
// (tests/python/hermite_reference.py: Newton's method on the three-term recurrence), the three
// weight forms, exact symmetry, slots against pieces and whole rules on any number of threads,
// the significant range, orders up to 2^64 - 1, and refusals.
#include <gtest/gtest.h>

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "exact.hpp"
#include <lenqua/lenqua.hpp>

using lenqua::HermiteKind;
using lenqua::WeightForm;
using lenqua_test::Bits;

namespace {

// 2^64 - 1 is odd, so n / 2 is its exact middle slot and the check for a 0.0 node applies to it.
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr WeightForm kForms[] = {WeightForm::plain, WeightForm::scaled, WeightForm::log};

// Picks between the two rule types at run time, so one test body can take the kind as a parameter.
// Both calls build a fresh rule object from n, so nothing is carried over from one call to the
// next.
struct Any {
    HermiteKind kind;
    std::uint64_t n;
    lenqua::Node node(std::uint64_t i, WeightForm f) const {
        return kind == HermiteKind::physicists ? lenqua::Hermite(n).node(i, f)
                                               : lenqua::HermiteE(n).node(i, f);
    }
    // Covers the half-open slots [a, b). Slot i of the rule sits at index i - a of the result,
    // with nodes in first and weights in second.
    lenqua::Rule piece(std::uint64_t a, std::uint64_t b, WeightForm f) const {
        return kind == HermiteKind::physicists ? lenqua::Hermite(n).piece(a, b, f)
                                               : lenqua::HermiteE(n).piece(a, b, f);
    }
};

// ---------------------------------------------------------------------------------------------
// Closed forms of the orders 1 to 3, each the nearest double.

struct Closed {
    HermiteKind kind;
    std::uint64_t n;
    // Nodes in ascending order, matching slots 0 to n - 1; w runs parallel to it, and both need
    // exactly n entries.
    std::vector<double> x;
    std::vector<double> w;
};

class ClosedForms : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedForms, AreTheNearestDoubles) {
    const Closed& c = GetParam();
    const lenqua::Rule r = Any{c.kind, c.n}.piece(0, c.n, WeightForm::plain);
    EXPECT_EQ(std::vector<Bits>(r.first.begin(), r.first.end()),
              std::vector<Bits>(c.x.begin(), c.x.end()));
    EXPECT_EQ(std::vector<Bits>(r.second.begin(), r.second.end()),
              std::vector<Bits>(c.w.begin(), c.w.end()));
}

// The weights of one order add up to the mass. For order 3 the outer and middle weights are 1/6
// and 2/3 of it, a ratio of 4, so their hex significands are the same and only the exponents
// differ, by 2 (p-2 against p+0).
INSTANTIATE_TEST_SUITE_P(
    Hermite, ClosedForms,
    ::testing::Values(
        // sqrt(pi); +-1/sqrt(2), sqrt(pi)/2; 0, +-sqrt(3/2), 2 sqrt(pi)/3 and sqrt(pi)/6
        Closed{HermiteKind::physicists, 1, {0.0}, {0x1.c5bf891b4ef6bp+0}},
        Closed{HermiteKind::physicists, 2, {-0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bcdp-1},
               {0x1.c5bf891b4ef6bp-1, 0x1.c5bf891b4ef6bp-1}},
        Closed{HermiteKind::physicists, 3, {-0x1.3988e1409212ep+0, 0.0, 0x1.3988e1409212ep+0},
               {0x1.2e7fb0bcdf4f2p-2, 0x1.2e7fb0bcdf4f2p+0, 0x1.2e7fb0bcdf4f2p-2}},
        // sqrt(2 pi); +-1, sqrt(2 pi)/2; 0, +-sqrt(3), 2 sqrt(2 pi)/3 and sqrt(2 pi)/6
        Closed{HermiteKind::probabilists, 1, {0.0}, {0x1.40d931ff62706p+1}},
        Closed{HermiteKind::probabilists, 2, {-1.0, 1.0}, {0x1.40d931ff62706p+0, 0x1.40d931ff62706p+0}},
        Closed{HermiteKind::probabilists, 3, {-0x1.bb67ae8584caap+0, 0.0, 0x1.bb67ae8584caap+0},
               {0x1.abcc42a9d895dp-2, 0x1.abcc42a9d895dp+0, 0x1.abcc42a9d895dp-2}}));

// The mass is the integral of the weight function, which does not depend on the order, so it is
// read from the type without building a rule. It equals the single weight of order 1 above.
TEST(HermiteMass, IsTheNearestDouble) {
    EXPECT_EQ(Bits(lenqua::Hermite::mass()), Bits(0x1.c5bf891b4ef6bp+0));
    EXPECT_EQ(Bits(lenqua::HermiteE::mass()), Bits(0x1.40d931ff62706p+1));
}

// ---------------------------------------------------------------------------------------------
// Against the reference: node k from the largest of order n in slot n - k, each value the double
// nearest the 40-digit reference (plain weight 0 where the exact weight is below DBL_MIN).

struct Reference {
    std::uint64_t n;
    std::uint64_t slot;
    // Values for the physicists' rule only. The test derives the probabilists' values from them by
    // factors of sqrt(2).
    double x;
    double plain;
    // The plain weight times exp(x^2), which stays in range where the plain weight underflows.
    double scaled;
    // Natural log of the plain weight. For order 1000, slot 999, x is about 44.21 and x^2 about
    // 1954.4; the log of the scaled weight 0.456 is about -0.8, which gives about -1955.2, far
    // below what a plain double can hold.
    double log;
};

// Each row is a positive node from the upper half of its rule. The lower half is tied to the upper
// by the symmetry checks in RuleShape. New rows must keep x positive and nonzero, because the ulp
// and the relative errors are taken from the row itself.
const Reference kReference[] = {
    {101, 100, 0x1.af4cf9ebb3e13p+3, 0x1.45f1d0caf78d3p-263, 0x1.58ac977b4d11cp-1, -0x1.6c1cc0cf7dc9bp+7},
    {101, 99, 0x1.9caff6c5409a7p+3, 0x1.12c0529178cccp-241, 0x1.090097c6bfe68p-1, -0x1.4df49fd044444p+7},
    {101, 90, 0x1.3376016bf166ep+3, 0x1.0d01a19170871p-135, 0x1.31c2af3760090p-2, -0x1.7619eb53183fep+6},
    {101, 89, 0x1.2a064278453bdp+3, 0x1.0fb5620fbee4ep-127, 0x1.2a560d789b9a0p-2, -0x1.5fe16c3e0141dp+6},
    {101, 88, 0x1.20ce4f114d0a3p+3, 0x1.98e1e44abe12ap-120, 0x1.23c868c8d0839p-2, -0x1.4ad66ffb691c8p+6},
    {101, 76, 0x1.7a07a12e50ffbp+2, 0x1.898134864ba67p-53, 0x1.f038ea5c09979p-3, -0x1.2274801d22028p+5},
    {101, 51, 0x1.c3979f9e003d9p-3, 0x1.ae31ce137ed22p-3, 0x1.c3a0dad2fd98cp-3, -0x1.8f752865fd9e5p+0},
    {150, 149, 0x1.0a12788801d0bp+4, 0x1.4a23cbcc90a37p-400, 0x1.41f197b20ff51p-1, -0x1.15012919837f1p+8},
    {150, 132, 0x1.6866d8444adc0p+3, 0x1.e7ec53ddbbc70p-186, 0x1.e787d8543c187p-3, -0x1.008f8ff27c653p+7},
    {150, 131, 0x1.60d75479c7e6ap+3, 0x1.6bab8f3ba34d3p-178, 0x1.e052e1e3b5a9bp-3, -0x1.ec1dd3cee8b0fp+6},
    {150, 75, 0x1.72d9655f4607cp-4, 0x1.6fd331c405741p-3, 0x1.72da420059fdap-3, -0x1.b78e153d8cfa7p+0},
    {1000, 999, 0x1.61ac5825162b8p+5, 0x0p+0, 0x1.d2bc5a8ae4826p-2, -0x1.e8cf08295003dp+10},
    {1000, 987, 0x1.4a345f19a72adp+5, 0x0p+0, 0x1.751daa5f888e0p-3, -0x1.aa58096bea702p+10},
    {1000, 986, 0x1.48c3d05ef57f3p+5, 0x0p+0, 0x1.6c26a931d5d9ap-3, -0x1.a6a4e3b87c7a7p+10},
    {1000, 876, 0x1.c82eaf0152d46p+4, 0x0p+0, 0x1.755251df1df9fp-4, -0x1.97a5c60712beap+9},
    {1000, 875, 0x1.c6b9c4c95859ap+4, 0x0p+0, 0x1.748287a0c8966p-4, -0x1.950e97c192163p+9},
    {1000, 874, 0x1.c545a920f1c4fp+4, 0x0p+0, 0x1.73b530c39e13dp-4, -0x1.927af5c1554cfp+9},
    {1000, 600, 0x1.c5a0e8fbe7206p+2, 0x1.a1e991cb23f20p-77, 0x1.23585a20cd926p-4, -0x1.a70ed31606429p+5},
    {1000, 500, 0x1.1faa1db596660p-5, 0x1.1f4f6154d4df9p-4, 0x1.1faa2194f20c1p-4, -0x1.541f43bcd1f78p+1},
    {10001, 10000, 0x1.1a26c0eea6fa0p+7, 0x0p+0, 0x1.3d6a8fc0118f8p-2, -0x1.36fe1649d360ep+14},
    {10001, 9987, 0x1.15f0aaa183708p+7, 0x0p+0, 0x1.e9bdd73e1077dp-4, -0x1.2dcb325e7c3a7p+14},
    {10001, 8751, 0x1.671ed09a45270p+6, 0x0p+0, 0x1.d7002da208ad5p-6, -0x1.f8003a4d2d01bp+12},
    {10001, 8750, 0x1.67016167cd6d9p+6, 0x0p+0, 0x1.d6e622a6057a8p-6, -0x1.f7ada99c7bd45p+12},
    {10001, 6001, 0x1.653fbba9a1c9ap+4, 0x1.371d1a1afa5c0p-725, 0x1.708e33d76be6dp-6, -0x1.f656339ba6f31p+8},
    {10001, 5001, 0x1.6bef057e1b413p-6, 0x1.6bc1107abcd03p-6, 0x1.6bef05b04f3e5p-6, -0x1.e75edb2b35295p+1},
    {100000, 99999, 0x1.bef8d6fe6685bp+8, 0x0p+0, 0x1.b058821d185acp-3, -0x1.8634c696f8e60p+17},
    {100000, 99998, 0x1.beca56f0b5b72p+8, 0x0p+0, 0x1.499e722f8e9e8p-3, -0x1.85e3bd3eba7b0p+17},
    {100000, 99986, 0x1.bd8a292ba4906p+8, 0x0p+0, 0x1.4cbfda0469566p-4, -0x1.83b6102d15e08p+17},
    {100000, 99985, 0x1.bd759b9965bc2p+8, 0x0p+0, 0x1.45111b39c9d9cp-4, -0x1.83924ecee349cp+17},
    {100000, 87500, 0x1.1bda218553e8ep+8, 0x0p+0, 0x1.29e1e7e690b13p-7, -0x1.3ac0b34e6e199p+16},
    {100000, 87499, 0x1.1bd7cdc329e32p+8, 0x0p+0, 0x1.29e04221466f3p-7, -0x1.3abb8a2eb7661p+16},
    {100000, 50010, 0x1.2e1f5ab81de22p-4, 0x1.c9e112a2e0598p-8, 0x1.cc608a832ac54p-8, -0x1.3dae1272bec29p+2},
    {100000, 50000, 0x1.cc608a1a30f64p-9, 0x1.cc5f15e248170p-8, 0x1.cc608a1a599e4p-8, -0x1.3d5522c089ee2p+2},
};

class AgainstReference : public ::testing::TestWithParam<Reference> {};

// The reference goes second, since it is the divisor. A zero reference gives infinity or NaN, and
// either one fails an upper-bound check, so callers must branch on zero first.
double relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST_P(AgainstReference, NodesWithin4UlpWeightsWithin1e14) {
    const Reference& c = GetParam();
    const lenqua::Hermite h(c.n);
    const lenqua::Node plain = h.node(c.slot);
    // The gap to the next double above c.x; HUGE_VAL only gives the direction.
    const double ulp = std::nextafter(c.x, HUGE_VAL) - c.x;
    EXPECT_LE(std::fabs(plain.x - c.x), 4 * ulp) << Bits(plain.x) << " vs " << Bits(c.x);
    EXPECT_LE(relative(h.node(c.slot, WeightForm::scaled).weight, c.scaled), 1e-14);
    EXPECT_LE(relative(h.node(c.slot, WeightForm::log).weight, c.log), 1e-14);
    // A zero in the table means the exact weight is below DBL_MIN, where a relative error would
    // divide by zero. The other branch accepts either 0 or a subnormal result.
    if (c.plain != 0.0) {
        EXPECT_LE(relative(plain.weight, c.plain), 1e-14);
    } else {
        EXPECT_GE(plain.weight, 0.0);
        EXPECT_LT(plain.weight, DBL_MIN);
    }
    // The probabilists' rule: sqrt(2) x, sqrt(2) w.
    const lenqua::HermiteE e(c.n);
    // The tolerance below is 6 units of the ulp of c.x, not of xe, and xe carries rounding of its
    // own. Where sqrt(2) x crosses a power of two, the ulp doubles: x = 13.48 becomes 19.06, so 6
    // ulps of x are only 3 ulps of xe.
    const double xe = std::sqrt(2.0) * c.x;
    EXPECT_LE(std::fabs(e.node(c.slot).x - xe), 6 * ulp);
    // With xe = sqrt(2) x, the exponent xe^2 / 2 equals x^2, so the scaling factors of both rules
    // are the same and only the sqrt(2) remains.
    EXPECT_LE(relative(e.node(c.slot, WeightForm::scaled).weight, std::sqrt(2.0) * c.scaled), 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Hermite, AgainstReference, ::testing::ValuesIn(kReference));

// ---------------------------------------------------------------------------------------------
// Shape: slots, pieces and whole rules agree bit for bit in every form and on 1 or 2 threads;
// the rule is exactly symmetric with 0.0 in the middle; the forms agree with each other.

struct Shape {
    HermiteKind kind;
    std::uint64_t n;
};

class RuleShape : public ::testing::TestWithParam<Shape> {};

TEST_P(RuleShape, SlotsPiecesThreadsAndSymmetry) {
    const Any r{GetParam().kind, GetParam().n};
    const std::uint64_t n = r.n;
    for (WeightForm f : kForms) {
        // Set again for each form, because the previous pass leaves the limit at 2.
        omp_set_num_threads(1);
        const lenqua::Rule one = r.piece(0, n, f);
        omp_set_num_threads(2);
        const lenqua::Rule two = r.piece(0, n, f);
        ASSERT_EQ(one, two);
        // An inner piece that starts off zero and still contains the middle: n = 7 gives [2, 6)
        // around slot 3, and n = 100 gives [33, 75). For n = 1 it is the whole rule [0, 1), so the
        // piece is never empty.
        const std::uint64_t a = n / 3, b = n - n / 4;
        const lenqua::Rule part = r.piece(a, b, f);
        for (std::uint64_t i = a; i < b; ++i) {
            ASSERT_EQ(Bits(part.first[i - a]), Bits(one.first[i]));
            ASSERT_EQ(Bits(part.second[i - a]), Bits(one.second[i]));
        }
        // First, middle and last slot; for n = 1 all three are slot 0.
        for (std::uint64_t i : {std::uint64_t{0}, n / 2, n - 1}) {
            const lenqua::Node p = r.node(i, f);
            EXPECT_EQ(Bits(p.x), Bits(one.first[i]));
            EXPECT_EQ(Bits(p.weight), Bits(one.second[i]));
        }
        for (std::uint64_t i = 0; i < n; ++i) {
            // The middle slot of an odd order is its own mirror (n = 7, i = 3). Negating its 0.0
            // gives -0.0, which has different bits, so it is left out here and checked on its own
            // below.
            if (2 * i + 1 != n) {
                ASSERT_EQ(Bits(one.first[i]), Bits(-one.first[n - 1 - i])) << i;
            }
            ASSERT_EQ(Bits(one.second[i]), Bits(one.second[n - 1 - i])) << i;
            if (i > 0) {
                ASSERT_LT(one.first[i - 1], one.first[i]);
            }
        }
        if (n % 2 == 1) {
            EXPECT_EQ(Bits(one.first[n / 2]), Bits(0.0));
        }
    }
    const lenqua::Rule plain = r.piece(0, n, WeightForm::plain);
    const lenqua::Rule scaled = r.piece(0, n, WeightForm::scaled);
    const lenqua::Rule log = r.piece(0, n, WeightForm::log);
    // The coefficient of x^2 in the exponent of the weight function.
    const double c = r.kind == HermiteKind::physicists ? 1.0 : 0.5;
    for (std::uint64_t i = 0; i < n; ++i) {
        ASSERT_EQ(Bits(plain.first[i]), Bits(scaled.first[i]));
        ASSERT_EQ(Bits(plain.first[i]), Bits(log.first[i]));
        const double x2 = c * plain.first[i] * plain.first[i];
        ASSERT_GE(plain.second[i], 0.0);
        ASSERT_GT(scaled.second[i], 0.0);
        // The log form must equal log(scaled) - c x^2. The allowance grows with x2, as the
        // rounding of that subtraction does, and the 1.0 keeps it above zero at a middle node of
        // 0.
        ASSERT_LE(std::fabs(log.second[i] - (std::log(scaled.second[i]) - x2)),
                  1e-13 * (1.0 + x2));
        // exp(-700) is about 1e-304, still above DBL_MIN; further down the plain weight turns
        // subnormal or zero and has no useful relative error. Near -700 one ulp of the log is
        // about 1.1e-13, which exp turns into a relative error of that size, hence the looser
        // 1e-12.
        if (log.second[i] > -700.0) {
            ASSERT_LE(relative(plain.second[i], std::exp(log.second[i])), 1e-12);
        }
    }
}

// Even and odd orders of both kinds. The large ones also reach plain weights that underflow: for n
// = 5000 the outermost node is near sqrt(10000) = 100, and exp(-10000) is far out of range.
INSTANTIATE_TEST_SUITE_P(
    Hermite, RuleShape,
    ::testing::Values(Shape{HermiteKind::physicists, 1}, Shape{HermiteKind::physicists, 2},
                      Shape{HermiteKind::physicists, 7}, Shape{HermiteKind::physicists, 100},
                      Shape{HermiteKind::physicists, 101}, Shape{HermiteKind::physicists, 102},
                      Shape{HermiteKind::physicists, 1001}, Shape{HermiteKind::physicists, 5000},
                      Shape{HermiteKind::probabilists, 3}, Shape{HermiteKind::probabilists, 100},
                      Shape{HermiteKind::probabilists, 101}, Shape{HermiteKind::probabilists, 2048}));

// The weights sum to the mass, with a compensated sum.
TEST(HermiteSum, WithinTolerance) {
    for (std::uint64_t n : {101u, 1000u, 100000u}) {
        const lenqua::Rule r = lenqua::Hermite(n).rule();
        // Where long double is wider than double, this keeps the rounding of 100000 additions from
        // using up the 1e-14 allowance.
        long double sum = 0.0L;
        for (double w : r.second) sum += w;
        EXPECT_LE(std::fabs(static_cast<double>(sum) / lenqua::Hermite::mass() - 1.0), 1e-14) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// The significant range: weights inside above the threshold, outside not.

TEST(HermiteSignificant, SplitsAtTheThreshold) {
    for (std::uint64_t n : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{1000},
                            std::uint64_t{100001}, std::uint64_t{100000000}}) {
        for (double threshold : {DBL_MIN, 1e-100, 0.0}) {
            const lenqua::Hermite h(n);
            const auto [a, b] = h.significant(threshold);
            ASSERT_LE(a, b);
            // a + b = n makes the range symmetric, so probing the left edge is enough: slot b
            // mirrors slot a - 1, and slot b - 1 mirrors slot a. With a threshold of 0.0, the
            // weight just outside must be exactly zero.
            ASSERT_EQ(a + b, n) << n;
            if (a > 0) {
                EXPECT_LE(h.node(a - 1).weight, threshold);
            }
            if (a < b) {
                EXPECT_GT(h.node(a).weight, threshold);
            }
        }
    }
    const auto [a, b] = lenqua::Hermite(100000000).significant();
    // These bounds fit this order only. A cut at DBL_MIN falls near |x| = 26.5, and nodes there
    // are about pi / sqrt(2n) = 2.2e-4 apart, which makes roughly 238000 slots.
    EXPECT_LT(b - a, std::uint64_t{300000});  // grows like sqrt(n)
    EXPECT_GT(b - a, std::uint64_t{100000});
}

// ---------------------------------------------------------------------------------------------
// Orders up to 2^64 - 1: finite, ordered, symmetric, middle 0.

TEST(HermiteHuge, FiniteOrderedSymmetric) {
    // 2^53 + 1 is the first integer a double cannot hold; it would round to the even 2^53, so slot
    // or parity arithmetic done in doubles would show up as a wrong middle node.
    for (std::uint64_t n : {std::uint64_t{1} << 53, (std::uint64_t{1} << 53) + 1, kLargest}) {
        const lenqua::Hermite h(n);
        for (WeightForm f : kForms) {
            // Only single slots are asked for, as a whole rule of these orders would not fit in
            // memory.
            const lenqua::Node first = h.node(0, f), second = h.node(1, f), last = h.node(n - 1, f);
            EXPECT_TRUE(std::isfinite(first.x) && std::isfinite(first.weight));
            EXPECT_LT(first.x, second.x);
            EXPECT_EQ(Bits(first.x), Bits(-last.x));
            EXPECT_EQ(Bits(first.weight), Bits(last.weight));
            const lenqua::Node mid = h.node(n / 2, f);
            EXPECT_TRUE(std::isfinite(mid.weight));
            if (n % 2 == 1) {
                EXPECT_EQ(Bits(mid.x), Bits(0.0));
            }
        }
        // The largest node near sqrt(2n + 1), the scaled weights positive.
        EXPECT_LT(relative(-h.node(0).x, std::sqrt(2.0 * static_cast<double>(n))), 1e-5);
        // At this node x^2 is near 2n, so the plain weight underflows; the scaled form has to stay
        // above zero.
        EXPECT_GT(h.node(0, WeightForm::scaled).weight, 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Refusals: a message naming the bounds, nothing written.

TEST(HermiteErrors, RefusedWithNothingWritten) {
    const lenqua::Hermite h(10);
    EXPECT_THROW(h.node(10), std::out_of_range);
    EXPECT_THROW(h.piece(3, 2), std::invalid_argument);
    EXPECT_THROW(h.piece(0, 11), std::invalid_argument);
    // Sentinels. Slot 9 is valid and slot 10 is not, so filling the arrays before checking the
    // whole range would overwrite x[0].
    double x[2] = {7.0, 7.0}, w[2] = {7.0, 7.0};
    EXPECT_THROW(h.piece_into(9, 11, x, w), std::invalid_argument);
    EXPECT_EQ(x[0], 7.0);
    EXPECT_EQ(w[1], 7.0);
    EXPECT_THROW(h.significant(-1.0), std::invalid_argument);
    // NaN compares false with everything, so a bare threshold < 0 test would let it through.
    EXPECT_THROW(h.significant(std::nan("")), std::invalid_argument);
    // EXPECT_THROW cannot look at the message, so it is caught by hand. FAIL() ends the test if
    // nothing is thrown; the exact text, with the values of n and i, is pinned.
    try {
        h.node(12);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "i must satisfy 0 <= i < n (got n=10, i=12)");
    }
    // Order 0 is not refused: it gives an empty rule.
    EXPECT_EQ(lenqua::Hermite(0).rule().first.size(), 0u);
}

}  // namespace
