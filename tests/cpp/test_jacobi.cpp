// Gauss-Jacobi and Gauss-Gegenbauer rules: exact symmetry and mirror images, Gegenbauer as
// Jacobi, errors, finite, ordered results at extreme parameters and orders, and the same bits on
// every vector path of the fill. Accuracy against a high-precision reference is checked in
// tests/python/test_jacobi_accuracy.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <omp.h>

#include "common/fill.hpp"
#include "exact.hpp"
#include "jacobi/kernel.hpp"
#include <lenqua/lenqua.hpp>

using lenqua_test::Bits;

namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr double kPi = 3.141592653589793;

struct Params {
    std::uint64_t n;
    double alpha;
    double beta;
};

void PrintTo(const Params& p, std::ostream* os) {
    *os << "n=" << p.n << " alpha=" << p.alpha << " beta=" << p.beta;
}

// Both routes (the whole rule tabulated; tables near the ends and the expansion between), near
// -1, at the tiers' largest parameters and beyond.
const std::vector<Params> kMirrorCases = {
    {1, 0.3, -0.4},    {2, 0.3, -0.4},     {7, -0.9, 30.0},   {64, 2.5, 0.5},
    {101, 0.3, -0.4},  {1000, -0.9, 30.0}, {1001, 5.0, -0.99}, {4097, 0.25, 0.75},
    {3000, 20.0, 3.0}, {333, 100.0, 0.0},
};

class Mirror : public ::testing::TestWithParam<Params> {};

// Jacobi (beta, alpha) is Jacobi (alpha, beta) with x -> -x and the weights reversed.
TEST_P(Mirror, SwappedParametersGiveTheMirrorImage) {
    const Params p = GetParam();
    const lenqua::Jacobi rule(p.n, p.alpha, p.beta);
    const lenqua::Jacobi mirror(p.n, p.beta, p.alpha);
    const lenqua::Rule a = rule.rule();
    const lenqua::Rule b = mirror.rule();
    for (std::uint64_t s = 0; s < p.n; ++s) {
        ASSERT_EQ(Bits(a.first[s]), Bits(0.0 - b.first[p.n - 1 - s])) << "slot " << s;
        ASSERT_EQ(Bits(a.second[s]), Bits(b.second[p.n - 1 - s])) << "slot " << s;
    }
    for (std::uint64_t k = 1; k <= p.n; k += 1 + p.n / 50) {
        ASSERT_EQ(Bits(rule.pair(k).weight), Bits(mirror.pair(p.n + 1 - k).weight)) << k;
    }
    EXPECT_EQ(Bits(rule.mass()), Bits(mirror.mass()));
}

INSTANTIATE_TEST_SUITE_P(Parameters, Mirror, ::testing::ValuesIn(kMirrorCases));

class Symmetric : public ::testing::TestWithParam<Params> {};

// alpha = beta: x -> -x leaves the rule unchanged, and the middle node of an odd order is 0.
TEST_P(Symmetric, ExactlySymmetric) {
    const Params p = GetParam();
    const lenqua::Jacobi rule(p.n, p.alpha, p.alpha);
    const lenqua::Rule r = rule.rule();
    for (std::uint64_t s = 0; s < p.n; ++s) {
        ASSERT_EQ(Bits(r.first[s]), Bits(0.0 - r.first[p.n - 1 - s])) << "slot " << s;
        ASSERT_EQ(Bits(r.second[s]), Bits(r.second[p.n - 1 - s])) << "slot " << s;
    }
    if (p.n % 2 == 1) {
        EXPECT_EQ(Bits(r.first[p.n / 2]), Bits(0.0));
        EXPECT_EQ(Bits(rule.pair(p.n / 2 + 1).theta), Bits(kPi / 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, Symmetric,
                         ::testing::Values(Params{1, -0.9, 0}, Params{2, 0.5, 0},
                                           Params{7, -0.5, 0}, Params{64, 2.5, 0},
                                           Params{101, 0.0, 0}, Params{1000, -0.999, 0},
                                           Params{1001, 5.0, 0}, Params{4097, 30.0, 0},
                                           Params{301, 200.0, 0}));

// Gegenbauer(n, a) is Jacobi(n, a - 1/2, a - 1/2), bit for bit.
TEST(Gegenbauer, IsJacobiWithBothExponentsAlphaMinusHalf) {
    for (double a : {-0.25, 0.0, 0.5, 1.0, 3.75}) {
        for (std::uint64_t n : {1u, 5u, 100u, 1001u}) {
            const lenqua::Gegenbauer g(n, a);
            const lenqua::Jacobi j(n, a - 0.5, a - 0.5);
            const lenqua::Rule rg = g.rule();
            const lenqua::Rule rj = j.rule();
            ASSERT_EQ(std::vector<Bits>(rg.first.begin(), rg.first.end()),
                      std::vector<Bits>(rj.first.begin(), rj.first.end()))
                << "a=" << a << " n=" << n;
            ASSERT_EQ(std::vector<Bits>(rg.second.begin(), rg.second.end()),
                      std::vector<Bits>(rj.second.begin(), rj.second.end()))
                << "a=" << a << " n=" << n;
            EXPECT_EQ(g.alpha(), a);
            EXPECT_EQ(Bits(g.mass()), Bits(j.mass()));
        }
    }
}

// Masses with closed forms, to the nearest double or one unit from it.
TEST(Mass, ClosedForms) {
    EXPECT_EQ(lenqua::Jacobi(3, 0.0, 0.0).mass(), 2.0);
    EXPECT_EQ(lenqua::Jacobi(3, 1.0, 1.0).mass(), 4.0 / 3.0);
    EXPECT_EQ(lenqua::Jacobi(3, -0.5, -0.5).mass(), kPi);
    EXPECT_EQ(lenqua::Jacobi(3, 0.5, 0.5).mass(), kPi / 2);
    EXPECT_EQ(lenqua::Jacobi(3, 2.0, 0.0).mass(), 8.0 / 3.0);
    EXPECT_EQ(lenqua::Gegenbauer(3, 1.0).mass(), kPi / 2);
    EXPECT_EQ(lenqua::Jacobi(0, 0.3, -0.4).size(), 0u);
    EXPECT_EQ(lenqua::Jacobi(0, 0.3, -0.4).rule().first.size(), 0u);
}

// Bad parameters: std::invalid_argument saying what is allowed.
TEST(Errors, ParametersOutsideTheirRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        double alpha, beta;
        std::string message;  // the parameter refused first, written as Python writes it
    };
    const std::string alpha = "alpha must be finite and > -1 (got alpha=";
    const std::string beta = "beta must be finite and > -1 (got beta=";
    for (const Bad& c : {Bad{-1.0, 0.0, alpha + "-1.0)"}, Bad{0.0, -1.5, beta + "-1.5)"},
                         Bad{nan, 0.0, alpha + "nan)"}, Bad{0.0, inf, beta + "inf)"},
                         Bad{-inf, -2.0, alpha + "-inf)"}, Bad{-1e300, 0.0, alpha + "-1e+300)"},
                         Bad{0.5, -1.0000000000000002, beta + "-1.0000000000000002)"},
                         Bad{-12345678901234567.0, 0.0, alpha + "-1.2345678901234568e+16)"},
                         Bad{-1234567890123456.0, 0.0, alpha + "-1234567890123456.0)"},
                         Bad{0.0, -1.00001e5, beta + "-100001.0)"},
                         Bad{0.0, -2.5e-5 - 1.0, beta + "-1.000025)"}}) {
        try {
            lenqua::Jacobi(5, c.alpha, c.beta);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    for (double a : {-0.5, -2.0, nan}) {
        EXPECT_THROW(lenqua::Gegenbauer(5, a), std::invalid_argument) << a;
    }
    try {
        lenqua::Gegenbauer(5, -0.5);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "alpha must be finite and > -0.5 (got alpha=-0.5)");
    }
    // The double next above -1/2 has alpha - 1/2 rounding to -1: refused as a Gegenbauer
    // parameter, not with the Jacobi message about -1. The next one up is the smallest taken.
    try {
        lenqua::Gegenbauer(5, -0x1.fffffffffffffp-2);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "alpha must be at least -1/2 + 2^-53 (-0.4999999999999999), so that "
                  "alpha - 1/2 is a double above -1 (got alpha=-0.49999999999999994)");
    }
    EXPECT_EQ(lenqua::Gegenbauer(5, -0x1.ffffffffffffep-2).size(), 5u);
    const lenqua::Jacobi r(5, 0.3, -0.4);
    EXPECT_THROW(r.pair(0), std::out_of_range);
    EXPECT_THROW(r.pair(6), std::out_of_range);
    EXPECT_THROW(r.piece(0, 6), std::invalid_argument);
}

// The total mass overflows from about alpha = 1038 with beta = 1/2: std::overflow_error. Just
// below, the rule is made, and every weight is finite.
TEST(Errors, OverflowingMass) {
    for (const Params& p : {Params{5, 1038.0, 0.5}, Params{5, 0.5, 1038.0},
                            Params{1000, 2000.0, -0.5}, Params{0, 1100.0, 0.0}}) {
        try {
            lenqua::Jacobi(p.n, p.alpha, p.beta);
            ADD_FAILURE() << p.alpha << ", " << p.beta;
        } catch (const std::overflow_error& e) {
            EXPECT_NE(std::string(e.what()).find("exceeds the largest double"), std::string::npos);
        }
    }
    const lenqua::Jacobi r(5, 1037.0, 0.5);
    EXPECT_TRUE(std::isfinite(r.mass()));
    const lenqua::Rule rule = r.rule();
    for (double w : rule.second) EXPECT_TRUE(std::isfinite(w) && w > 0.0);
}

// Parameters above 30 are taken up to n = 400 only: larger orders are refused at once, saying
// what is supported (their tables would take seconds to minutes).
TEST(Errors, LargeParametersAtLargeOrders) {
    for (const Params& p : {Params{401, 30.5, 0.0}, Params{401, 0.0, 31.0},
                            Params{3000, 1e10, 1e10}, Params{1000000, 1e6, 1e6},
                            Params{kLargest, 40.0, 40.0}}) {
        try {
            lenqua::Jacobi(p.n, p.alpha, p.beta);
            ADD_FAILURE() << p.n << " " << p.alpha << " " << p.beta;
        } catch (const std::domain_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("alpha and beta above 30 are supported up to n=400 (got n=" +
                                                  std::to_string(p.n) + ", alpha=", 0),
                      0u)
                << e.what();
        }
    }
    for (const Params& p : {Params{400, 30.5, 0.0}, Params{400, 1e6, 1e6}, Params{100000, 30.0, 30.0}}) {
        EXPECT_EQ(lenqua::Jacobi(p.n, p.alpha, p.beta).size(), p.n);
    }
}

// Extreme parameters and orders: every sampled pair and slot is finite, inside the interval, in
// order, with a weight that is finite and not negative (weights below the smallest double are 0).
class Extreme : public ::testing::TestWithParam<Params> {};

TEST_P(Extreme, NoNaNAndInOrder) {
    const Params p = GetParam();
    const lenqua::Jacobi r(p.n, p.alpha, p.beta);
    ASSERT_TRUE(std::isfinite(r.mass()));
    std::vector<std::uint64_t> starts = {0, p.n / 3, p.n / 2 > 3 ? p.n / 2 - 3 : 0};
    if (p.n > 6) starts.push_back(p.n - 6);
    for (std::uint64_t start : starts) {
        const std::uint64_t stop = std::min(start + 6, p.n);
        const lenqua::Rule piece = r.piece(start, stop);
        const lenqua::Rule angles = r.angles(start, stop);
        for (std::uint64_t i = 0; i < stop - start; ++i) {
            const double x = piece.first[i];
            const double theta = angles.first[i];
            ASSERT_TRUE(std::isfinite(x) && -1.0 <= x && x <= 1.0) << start + i;
            ASSERT_TRUE(std::isfinite(theta) && 0.0 <= theta && theta <= kPi) << start + i;
            ASSERT_TRUE(std::isfinite(piece.second[i]) && piece.second[i] >= 0.0) << start + i;
            ASSERT_TRUE(std::isfinite(angles.second[i]) && angles.second[i] >= 0.0) << start + i;
            if (i > 0) {
                ASSERT_LE(piece.first[i - 1], x) << start + i;
                ASSERT_LE(angles.first[i - 1], theta) << start + i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, Extreme,
    ::testing::Values(Params{400, 1000.0, -0.999}, Params{10000000, -0.999, -0.999},
                      Params{10000000, 30.0, 30.0}, Params{kLargest, 0.3, -0.4},
                      Params{kLargest, -0.999, 5.0}, Params{std::uint64_t{1} << 40, 30.0, -0.9},
                      Params{20, 1000.0, 1000.0}, Params{3, 1e12, 1e12},
                      Params{50, 1e6, 1e6}, Params{5, -0.999999, -0.999999}));

// Whole rules at extreme parameters: every node and weight finite, nodes ascending and
// distinct, weights summing to the mass.
TEST(Extreme, WholeRulesSumToTheMass) {
    for (const Params& p : {Params{200, 1000.0, -0.999}, Params{3000, -0.999, -0.999},
                            Params{400, 60.0, 300.0}, Params{100000, 0.3, -0.4}}) {
        const lenqua::Jacobi r(p.n, p.alpha, p.beta);
        const lenqua::Rule rule = r.rule();
        long double total = 0.0L;
        for (std::uint64_t s = 0; s < p.n; ++s) {
            ASSERT_TRUE(std::isfinite(rule.first[s]) && std::isfinite(rule.second[s]));
            if (s > 0) {
                ASSERT_LT(rule.first[s - 1], rule.first[s]) << s;
            }
            total += rule.second[s];
        }
        EXPECT_NEAR(static_cast<double>(total / r.mass()), 1.0, 1e-13)
            << p.n << " " << p.alpha << " " << p.beta;
    }
}

struct PathCase {
    std::uint64_t n;
    double alpha, beta;
    std::uint64_t start, stop;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "n=" << c.n << " alpha=" << c.alpha << " beta=" << c.beta << " [" << c.start << ", "
        << c.stop << ")";
}

class VectorPaths : public ::testing::TestWithParam<PathCase> {};

// The zeros from the recurrence run many at once on the wider paths: every path and thread
// count gives the bits of the baseline on one thread, which are those of each node(i).
TEST_P(VectorPaths, SameBitsAsTheBaselineAndAsEachNode) {
    using lenqua::detail::VectorIsa;
    const PathCase c = GetParam();
    const lenqua::jacobi::Kernel kernel{
        std::make_shared<const lenqua::jacobi::JacobiData>(c.n, c.alpha, c.beta)};
    const lenqua::Jacobi rule(c.n, c.alpha, c.beta);
    const std::size_t count = c.stop - c.start;
    std::vector<double> x0(count), w0(count);
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(1);
    lenqua::detail::fill_slots_into(kernel, c.start, c.stop, x0.data(), w0.data(),
                                    VectorIsa::baseline);
    for (std::size_t i = 0; i < count; ++i) {
        const lenqua::Node p = rule.node(c.start + i);
        ASSERT_EQ(Bits(x0[i]), Bits(p.x)) << "slot " << c.start + i;
        ASSERT_EQ(Bits(w0[i]), Bits(p.weight)) << "slot " << c.start + i;
    }
    for (VectorIsa isa : {VectorIsa::baseline, VectorIsa::avx2, VectorIsa::avx512}) {
        if (!lenqua::detail::vector_isa_available(isa)) continue;
        for (int threads : {1, 2, 3}) {
            omp_set_num_threads(threads);
            std::vector<double> x(count), w(count);
            lenqua::detail::fill_slots_into(kernel, c.start, c.stop, x.data(), w.data(), isa);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(Bits(x[i]), Bits(x0[i]))
                    << "slot " << c.start + i << ", path " << static_cast<int>(isa) << ", "
                    << threads << " threads";
                ASSERT_EQ(Bits(w[i]), Bits(w0[i]))
                    << "slot " << c.start + i << ", path " << static_cast<int>(isa) << ", "
                    << threads << " threads";
            }
        }
    }
    omp_set_num_threads(threads_before);
}

// Whole rules and pieces whose zeros come from the recurrence (all of them up to n = 100 or
// with an exponent above sqrt(30) up to n = 2048, those next to the ends otherwise), blocks cut
// at odd places, a = b (where x - c_j needs no sums), the middle node of odd orders, and
// exponents near -1 and far above 30.
INSTANTIATE_TEST_SUITE_P(
    Rules, VectorPaths,
    ::testing::Values(PathCase{1, 0.3, -0.4, 0, 1}, PathCase{2, 30.0, 30.0, 0, 2},
                      PathCase{17, 0.5, -0.5, 0, 17}, PathCase{33, -0.99, 30.0, 0, 33},
                      PathCase{100, 3.0, 3.0, 0, 100}, PathCase{101, 3.0, 3.0, 0, 101},
                      PathCase{1000, 30.0, 30.0, 0, 1000}, PathCase{1001, 29.5, 29.5, 0, 1001},
                      PathCase{1000, 30.0, 0.1, 0, 1000}, PathCase{999, -0.99, 30.0, 3, 990},
                      PathCase{2048, 30.0, 30.0, 0, 2048}, PathCase{2048, 0.1, 30.0, 5, 2043},
                      PathCase{400, 100.0, 0.0, 0, 400}, PathCase{300, 1e6, 1e6, 0, 300},
                      PathCase{64, -0.999999, 1e3, 0, 64}));

}  // namespace

struct RecurrenceCase {
    int n;
    double a, b;
};

void PrintTo(const RecurrenceCase& c, std::ostream* os) {
    *os << "n=" << c.n << " a=" << c.a << " b=" << c.b;
}

class RecurrencePaths : public ::testing::TestWithParam<RecurrenceCase> {};

// The recurrence's coefficients and its product h take fused multiply-adds on the wider paths:
// every path gives the baseline's bits, also where (b - a)(b + a) is tiny or 0 and for
// exponents far apart in size.
TEST_P(RecurrencePaths, SameCoefficientsAndProductOnEveryPath) {
    using lenqua::detail::VectorIsa;
    const RecurrenceCase c = GetParam();
    const lenqua::detail::DD mass{0.75, 0x1p-60};
    const double at = std::cos(0.3);
    const lenqua::jacobi::Recurrence base(c.n, c.a, c.b, mass, 3, VectorIsa::baseline, at);
    ASSERT_EQ(base.count_above, base.sturm(at).above);
    for (VectorIsa isa : {VectorIsa::avx2, VectorIsa::avx512}) {
        if (!lenqua::detail::vector_isa_available(isa)) continue;
        const lenqua::jacobi::Recurrence r(c.n, c.a, c.b, mass, 3, isa, at);
        for (int j = 0; j < c.n; ++j) {
            ASSERT_EQ(Bits(r.c2[j].hi), Bits(base.c2[j].hi)) << "j=" << j;
            ASSERT_EQ(Bits(r.c2[j].lo), Bits(base.c2[j].lo)) << "j=" << j;
            ASSERT_EQ(Bits(r.e[j].hi), Bits(base.e[j].hi)) << "j=" << j;
            ASSERT_EQ(Bits(r.e[j].lo), Bits(base.e[j].lo)) << "j=" << j;
        }
        EXPECT_EQ(Bits(r.h.hi), Bits(base.h.hi));
        EXPECT_EQ(Bits(r.h.lo), Bits(base.h.lo));
        EXPECT_EQ(r.h_exp, base.h_exp);
        EXPECT_EQ(r.count_above, base.count_above);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, RecurrencePaths,
    ::testing::Values(RecurrenceCase{2048, 6.0, 0.0}, RecurrenceCase{2048, 30.0, 30.0},
                      RecurrenceCase{2047, 0.1, 30.0}, RecurrenceCase{1000, -0.999, 0.5},
                      RecurrenceCase{5, 1e-170, 2e-170}, RecurrenceCase{300, 1e-300, -1e-300},
                      RecurrenceCase{300, 0.5, -0.5 + 0x1p-54}, RecurrenceCase{400, 1e15, -0.99},
                      RecurrenceCase{400, 1e15, 1e15}, RecurrenceCase{3, -0.5, -0.5},
                      RecurrenceCase{1, 2.0, 3.0}));

// Where the expansion takes over, the zeros next to an end with a large exponent come from the
// recurrence up to rho theta = max(30, a^2): their count, from the phase wherever the edge lies
// well between two zeros, is the Sturm count at the edge.
TEST(RecurrenceCount, PhaseCountIsTheSturmCount) {
    int checked = 0;
    for (std::uint64_t n = 101; n <= 2048; n += 13) {
        for (double a : {5.9, 6.0, 7.25, 10.0, 13.7, 20.0, 29.5, 30.0}) {
            for (double b : {-0.9, 0.0, 0.1, 3.3, 6.5, 30.0}) {
                if (b == a) continue;
                const lenqua::jacobi::JacobiData d(n, a, b);
                if (!d.expansion) continue;
                for (const lenqua::jacobi::End* e : {&d.plus, &d.minus}) {
                    if (!e->recurrence) continue;
                    const double reach = std::fmax(30.0, e->a * e->a);
                    const std::uint64_t own = e == &d.plus ? d.split_plus : d.split_minus;
                    const auto above = static_cast<std::uint64_t>(
                        e->recurrence->sturm(std::cos(reach / d.rho_d)).above);
                    ASSERT_EQ(e->recurrence_count, std::min(own, above))
                        << "n=" << n << " a=" << a << " b=" << b;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}
