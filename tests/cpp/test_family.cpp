// Properties every rule of the family shares, one test body each, parametrised over the rules:
// slots agree with pairs, pieces join to the whole rule, the same bits for any thread count,
// the rule's own symmetry, exactness on monomials, sane pairs at the largest orders, errors.
// Adding a rule is one more entry in families() (and its constructors' errors in the Errors
// table); a test below fails until every rule of lenqua/rule_list.hpp has its entry.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/fill.hpp"
#include "exact.hpp"
#include <lenqua/lenqua.hpp>
#include <lenqua/rule_list.hpp>

using lenqua_test::Bits;

namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr double kPi = 3.141592653589793;

// One rule of one order, whatever its class.
struct AnyRule {
    std::uint64_t n;
    double mass;
    std::function<lenqua::QuadPair(std::uint64_t)> pair;
    std::function<lenqua::Rule(std::uint64_t, std::uint64_t)> piece;
    std::function<lenqua::Rule(std::uint64_t, std::uint64_t)> angles;
    std::function<lenqua::Node(std::uint64_t)> node;
    std::function<void(std::uint64_t, std::uint64_t, double*, double*)> piece_into;
};

template <class R>
AnyRule erase(R r) {
    return {r.size(),
            r.mass(),
            [r](std::uint64_t k) { return r.pair(k); },
            [r](std::uint64_t a, std::uint64_t b) { return r.piece(a, b); },
            [r](std::uint64_t a, std::uint64_t b) { return r.angles(a, b); },
            [r](std::uint64_t i) { return r.node(i); },
            [r](std::uint64_t a, std::uint64_t b, double* x, double* w) {
                r.piece_into(a, b, x, w);
            }};
}

// A family of rules: how to make one, and what it promises.
struct Family {
    std::string name;
    std::uint64_t smallest;  // smallest order: 0 for the rules without a fixed node
    int degree_deficit;      // exact for polynomials of degree 2n - degree_deficit
    std::function<AnyRule(std::uint64_t)> make;
    // The x of node k as the rule defines it from its pairs (cos(theta), or the exact mirror of
    // a node computed from the other end).
    std::function<double(std::uint64_t n, std::uint64_t k)> x_of_node;
    // The rule whose slot n - 1 - s is slot s negated, with the same weight; none if empty.
    std::function<AnyRule(std::uint64_t)> mirror;
    // The integral of x^j against the rule's weight function; empty for weight 1.
    std::function<long double(std::uint64_t j)> moment = nullptr;
};

// Legendre and Lobatto: the near half is cos(theta) above the tables (n > 100; tabulated orders
// hold the node itself, so node k is the slot computed on its own), the middle of an odd order
// 0, the far half the negated near half.
template <class R>
double symmetric_x(std::uint64_t n, std::uint64_t k) {
    if (k - 1 == n - k) return 0.0;
    if (n <= 100 && k - 1 < n - k) return R(n).piece(n - k, n - k + 1).first[0];
    if (n <= 100) return -R(n).piece(k - 1, k).first[0];
    if (k - 1 < n - k) return std::cos(R(n).pair(k).theta);
    return -std::cos(R(n).pair(n + 1 - k).theta);
}

// Radau with the fixed node -1: tabulated orders hold the node itself (node k is the slot
// computed on its own); above them nodes nearer x = +1 are cos(theta), the others are computed
// from x = -1, where the rule with the fixed node +1 holds their angle.
double radau_minus_x(std::uint64_t n, std::uint64_t k) {
    if (n <= 100) return lenqua::Radau(n, -1).piece(n - k, n - k + 1).first[0];
    if (k <= n - k) return std::cos(lenqua::Radau(n, -1).pair(k).theta);
    return -std::cos(lenqua::Radau(n, 1).pair(n + 1 - k).theta);
}

// Chebyshev: x is evaluated in double-double, not from the rounded angle, so node k is the slot
// computed on its own.
template <class R>
double slot_alone(std::uint64_t n, std::uint64_t k) {
    return R(n).piece(n - k, n - k + 1).first[0];
}

// The integral of cos(t)^j over [0, pi]: pi C(j, j/2) / 2^j for even j, 0 for odd j. With
// x = cos(t) the Chebyshev weights are dt (T), sin(t)^2 dt (U), (1 + cos t) dt (V) and
// (1 - cos t) dt (W).
long double cosine_power_integral(std::uint64_t j) {
    if (j % 2 == 1) return 0.0L;
    long double c = 3.141592653589793238462643383279502884L;
    for (std::uint64_t i = 2; i <= j; i += 2) {
        c = c * static_cast<long double>(i - 1) / static_cast<long double>(i);
    }
    return c;
}

long double chebyshev_u_moment(std::uint64_t j) {
    return cosine_power_integral(j) - cosine_power_integral(j + 2);
}
long double chebyshev_v_moment(std::uint64_t j) {
    return cosine_power_integral(j) + cosine_power_integral(j + 1);
}
long double chebyshev_w_moment(std::uint64_t j) {
    return cosine_power_integral(j) - cosine_power_integral(j + 1);
}

template <class R>
Family chebyshev(std::string name, std::function<AnyRule(std::uint64_t)> mirror,
                 std::function<long double(std::uint64_t)> moment) {
    return {std::move(name), 0, 1, [](std::uint64_t n) { return erase(R(n)); }, slot_alone<R>,
            std::move(mirror), std::move(moment)};
}

// Jacobi (alpha, beta): nodes k <= split from x = +1 (tabulated nodes and those from the series
// near an end carry their x rounded once from double-double, the others cos(theta)), so node k
// is the slot computed on its own;
// the others are the exact mirror of the rule (beta, alpha); the middle of a symmetric odd order
// is 0. The split is the rule's: n/2 + min(|b - a|/4, n/4) rounded, from the end with the
// smaller exponent.
double jacobi_x(std::uint64_t n, std::uint64_t k, double a, double b) {
    const double shift = std::fmin(std::fabs(b - a) * 0.25, 0.25 * static_cast<double>(n));
    const std::uint64_t more =
        n / 2 +
        static_cast<std::uint64_t>(std::floor(shift + 0.5 * static_cast<double>(n % 2) + 0.5));
    const std::uint64_t split = a == b ? n / 2 : a < b ? more : n - more;
    if (a == b && n % 2 == 1 && k == n / 2 + 1) return 0.0;
    if (k <= split) return lenqua::Jacobi(n, a, b).piece(n - k, n - k + 1).first[0];
    return 0.0 - lenqua::Jacobi(n, b, a).piece(k - 1, k).first[0];
}

// The integral of x^j (1 - x)^a (1 + x)^b: m_0 the total mass, m_1 = (b - a) m_0 / (a + b + 2),
// m_(j+1) = (j m_(j-1) + (b - a) m_j) / (j + a + b + 2) (integration by parts).
long double jacobi_moment(std::uint64_t j, long double a, long double b) {
    long double prev = std::pow(2.0L, a + b + 1) * std::tgamma(a + 1) * std::tgamma(b + 1) /
                       std::tgamma(a + b + 2);
    long double cur = (b - a) * prev / (a + b + 2);
    if (j == 0) return prev;
    for (std::uint64_t i = 1; i < j; ++i) {
        const long double next = (static_cast<long double>(i) * prev + (b - a) * cur) /
                                 (static_cast<long double>(i) + a + b + 2);
        prev = cur;
        cur = next;
    }
    return cur;
}

Family jacobi(std::string name, double a, double b) {
    return {std::move(name), 0, 1,
            [a, b](std::uint64_t n) { return erase(lenqua::Jacobi(n, a, b)); },
            [a, b](std::uint64_t n, std::uint64_t k) { return jacobi_x(n, k, a, b); },
            [a, b](std::uint64_t n) { return erase(lenqua::Jacobi(n, b, a)); },
            [a, b](std::uint64_t j) { return jacobi_moment(j, a, b); }};
}

const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"Legendre", 0, 1, [](std::uint64_t n) { return erase(lenqua::Legendre(n)); },
         symmetric_x<lenqua::Legendre>,
         [](std::uint64_t n) { return erase(lenqua::Legendre(n)); }},
        {"Lobatto", 2, 3, [](std::uint64_t n) { return erase(lenqua::Lobatto(n)); },
         symmetric_x<lenqua::Lobatto>, [](std::uint64_t n) { return erase(lenqua::Lobatto(n)); }},
        {"RadauMinus", 1, 2, [](std::uint64_t n) { return erase(lenqua::Radau(n, -1)); },
         radau_minus_x, [](std::uint64_t n) { return erase(lenqua::Radau(n, 1)); }},
        {"RadauPlus", 1, 2, [](std::uint64_t n) { return erase(lenqua::Radau(n, 1)); },
         [](std::uint64_t n, std::uint64_t k) { return -radau_minus_x(n, n + 1 - k); },
         [](std::uint64_t n) { return erase(lenqua::Radau(n, -1)); }},
        chebyshev<lenqua::ChebyshevT>(
            "ChebyshevT", [](std::uint64_t n) { return erase(lenqua::ChebyshevT(n)); },
            cosine_power_integral),
        chebyshev<lenqua::ChebyshevU>(
            "ChebyshevU", [](std::uint64_t n) { return erase(lenqua::ChebyshevU(n)); },
            chebyshev_u_moment),
        chebyshev<lenqua::ChebyshevV>(
            "ChebyshevV", [](std::uint64_t n) { return erase(lenqua::ChebyshevW(n)); },
            chebyshev_v_moment),
        chebyshev<lenqua::ChebyshevW>(
            "ChebyshevW", [](std::uint64_t n) { return erase(lenqua::ChebyshevV(n)); },
            chebyshev_w_moment),
        jacobi("Jacobi", 0.3, -0.4),
        jacobi("JacobiMirror", -0.4, 0.3),
        jacobi("JacobiSkewed", -0.75, 1.5),
        {"Gegenbauer", 0, 1, [](std::uint64_t n) { return erase(lenqua::Gegenbauer(n, 1.25)); },
         [](std::uint64_t n, std::uint64_t k) { return jacobi_x(n, k, 0.75, 0.75); },
         [](std::uint64_t n) { return erase(lenqua::Gegenbauer(n, 1.25)); },
         [](std::uint64_t j) { return jacobi_moment(j, 0.75L, 0.75L); }},
    };
    return all;
}

// The angle form exactly where the list of rules says, checked at compile time; and the
// kernel contract's trait tells a kernel with pair(k) from one without.
#define LENQUA_CHECK_FORM(c_name, Class, form, declared, passed, description)                   \
    static_assert(lenqua::has_angle_form_v<lenqua::Class> ==                                    \
                      (false LENQUA_IF_ANGLES(form, || true)),                                  \
                  #Class " has the angle form exactly when the list says so");
LENQUA_RULES(LENQUA_CHECK_FORM)
#undef LENQUA_CHECK_FORM

struct NodesOnlyKernel {
    std::uint64_t size() const { return 1; }
    lenqua::Node slot(std::uint64_t) const { return {0.0, 2.0}; }
};
struct AngleKernel : NodesOnlyKernel {
    lenqua::QuadPair pair(std::uint64_t) const { return {0.0, 2.0}; }
};
struct NodesOnlyRule {
    lenqua::Node node(std::uint64_t) const;
    lenqua::Rule piece(std::uint64_t, std::uint64_t) const;
};
static_assert(!lenqua::detail::has_angles<NodesOnlyKernel>::value);
static_assert(lenqua::detail::has_angles<AngleKernel>::value);
static_assert(!lenqua::has_angle_form_v<NodesOnlyRule>);

// The generic fill serves a kernel without angles.
TEST(KernelContract, NodeFormNeedsOnlySizeAndSlot) {
    const lenqua::Rule r = lenqua::detail::fill_slots(NodesOnlyKernel{}, 0, 1);
    EXPECT_EQ(Bits(r.first[0]), Bits(0.0));
    EXPECT_EQ(Bits(r.second[0]), Bits(2.0));
    EXPECT_EQ(Bits(lenqua::detail::checked_node(NodesOnlyKernel{}, 0).weight), Bits(2.0));
    EXPECT_THROW(lenqua::detail::checked_node(NodesOnlyKernel{}, 1), std::out_of_range);
}

// A kernel that declares its mirror symmetry: every piece is its slots one by one, whichever
// of them the fill computes once for two.
struct MirrorKernel {
    static constexpr bool kMirrorSymmetric = true;
    std::uint64_t n;
    std::uint64_t size() const { return n; }
    lenqua::Node slot(std::uint64_t s) const {
        const double x = 2.0 * static_cast<double>(s) - static_cast<double>(n - 1);
        return {x, 1.0 + static_cast<double>(std::min(s, n - 1 - s))};
    }
};
static_assert(lenqua::detail::MirrorSymmetric<MirrorKernel>::value);
static_assert(!lenqua::detail::MirrorSymmetric<NodesOnlyKernel>::value);

TEST(KernelContract, MirrorSymmetricPiecesAreTheirSlots) {
    for (std::uint64_t n = 0; n <= 9; ++n) {
        const MirrorKernel kernel{n};
        for (std::uint64_t start = 0; start <= n; ++start) {
            for (std::uint64_t stop = start; stop <= n; ++stop) {
                const lenqua::Rule r = lenqua::detail::fill_slots(kernel, start, stop);
                for (std::uint64_t s = start; s < stop; ++s) {
                    ASSERT_EQ(Bits(r.first[s - start]), Bits(kernel.slot(s).x))
                        << "n=" << n << " piece " << start << ":" << stop << " slot " << s;
                    ASSERT_EQ(Bits(r.second[s - start]), Bits(kernel.slot(s).weight))
                        << "n=" << n << " piece " << start << ":" << stop << " slot " << s;
                }
            }
        }
    }
}

struct Case {
    std::size_t family;
    std::uint64_t n;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << families()[c.family].name << " n=" << c.n;
}

// Every family at the given orders (those at or above its smallest).
std::vector<Case> cases(std::initializer_list<std::uint64_t> orders) {
    std::vector<Case> out;
    for (std::size_t f = 0; f < families().size(); ++f) {
        for (std::uint64_t n : orders) {
            if (n >= families()[f].smallest) out.push_back({f, n});
        }
    }
    return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return families()[info.param.family].name + "_" + std::to_string(info.param.n);
}

template <class F>
auto with_threads(int threads, F f) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    auto result = f();
    omp_set_num_threads(saved);
    return result;
}

template <class Doubles>
std::vector<Bits> as_bits(const Doubles& v) {
    return {v.begin(), v.end()};
}

class WholeRules : public ::testing::TestWithParam<Case> {
protected:
    const Family& family() const { return families()[GetParam().family]; }
    std::uint64_t n() const { return GetParam().n; }
};

TEST_P(WholeRules, SlotsAreThePairsAsTheRuleDefinesThem) {
    const AnyRule r = family().make(n());
    const lenqua::Rule rule = r.piece(0, n());
    for (std::uint64_t s = 0; s < n(); ++s) {
        const std::uint64_t k = n() - s;
        ASSERT_EQ(Bits(rule.first[s]), Bits(family().x_of_node(n(), k))) << "slot " << s;
        ASSERT_EQ(Bits(rule.second[s]), Bits(r.pair(k).weight)) << "slot " << s;
    }
}

TEST_P(WholeRules, PiecesJoinToTheWholeRuleAndAnglesArePairs) {
    const AnyRule r = family().make(n());
    const lenqua::Rule whole = r.piece(0, n());
    std::vector<std::uint64_t> cuts = {0, n() / 3, std::min(n() / 3 + 1, n()), n() - 1, n()};
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> x, w;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const lenqua::Rule part = r.piece(cuts[i], cuts[i + 1]);
        x.insert(x.end(), part.first.begin(), part.first.end());
        w.insert(w.end(), part.second.begin(), part.second.end());
    }
    EXPECT_EQ(as_bits(x), as_bits(whole.first));
    EXPECT_EQ(as_bits(w), as_bits(whole.second));
    const lenqua::Rule angles = r.angles(0, n());
    for (std::uint64_t k = 1; k <= n(); ++k) {
        ASSERT_EQ(Bits(angles.first[k - 1]), Bits(r.pair(k).theta)) << "k=" << k;
        ASSERT_EQ(Bits(angles.second[k - 1]), Bits(r.pair(k).weight)) << "k=" << k;
    }
}

// node(i) and piece_into are element i and the slice of the whole rule, bit for bit; piece_into
// writes exactly stop - start slots, nothing around them.
TEST_P(WholeRules, NodesAndFilledBuffersAreTheWholeRule) {
    const AnyRule r = family().make(n());
    const lenqua::Rule whole = r.piece(0, n());
    for (std::uint64_t i = 0; i < n(); ++i) {
        const lenqua::Node p = r.node(i);
        ASSERT_EQ(Bits(p.x), Bits(whole.first[i])) << "slot " << i;
        ASSERT_EQ(Bits(p.weight), Bits(whole.second[i])) << "slot " << i;
    }
    const double guard = -7.0;
    for (const auto& [start, stop] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, n()}, {n() / 3, n() - n() / 3}, {n() - 1, n()}, {n(), n()}}) {
        std::vector<double> x(stop - start + 2, guard);
        std::vector<double> w(stop - start + 2, guard);
        r.piece_into(start, stop, x.data() + 1, w.data() + 1);
        EXPECT_EQ(Bits(x.front()), Bits(guard));
        EXPECT_EQ(Bits(x.back()), Bits(guard));
        EXPECT_EQ(Bits(w.front()), Bits(guard));
        EXPECT_EQ(Bits(w.back()), Bits(guard));
        for (std::uint64_t i = start; i < stop; ++i) {
            ASSERT_EQ(Bits(x[i - start + 1]), Bits(whole.first[i])) << start << ":" << stop;
            ASSERT_EQ(Bits(w[i - start + 1]), Bits(whole.second[i])) << start << ":" << stop;
        }
    }
}

TEST_P(WholeRules, SameBitsForOneTwoAndThreeThreads) {
    const AnyRule r = family().make(n());
    const lenqua::Rule one = with_threads(1, [&] { return r.piece(0, n()); });
    const lenqua::Rule one_angles = with_threads(1, [&] { return r.angles(0, n()); });
    for (int threads : {2, 3}) {
        const lenqua::Rule many = with_threads(threads, [&] { return r.piece(0, n()); });
        const lenqua::Rule many_angles = with_threads(threads, [&] { return r.angles(0, n()); });
        EXPECT_EQ(as_bits(many.first), as_bits(one.first)) << threads << " threads";
        EXPECT_EQ(as_bits(many.second), as_bits(one.second)) << threads << " threads";
        EXPECT_EQ(as_bits(many_angles.first), as_bits(one_angles.first)) << threads << " threads";
        EXPECT_EQ(as_bits(many_angles.second), as_bits(one_angles.second)) << threads << " threads";
    }
}

// x -> -x, where a node at 0 stays +0.0: 0.0 - x.
TEST_P(WholeRules, MirrorImageBitForBit) {
    if (!family().mirror) GTEST_SKIP() << family().name << " has no exact mirror image";
    const lenqua::Rule rule = family().make(n()).piece(0, n());
    const lenqua::Rule mirror = family().mirror(n()).piece(0, n());
    for (std::uint64_t s = 0; s < n(); ++s) {
        ASSERT_EQ(Bits(rule.first[s]), Bits(0.0 - mirror.first[n() - 1 - s])) << "slot " << s;
        ASSERT_EQ(Bits(rule.second[s]), Bits(mirror.second[n() - 1 - s])) << "slot " << s;
    }
}

TEST_P(WholeRules, AscendingInsideTheIntervalWithPositiveWeights) {
    const lenqua::Rule rule = family().make(n()).piece(0, n());
    long double total = 0.0L;
    for (std::uint64_t s = 0; s < n(); ++s) {
        ASSERT_GE(rule.first[s], -1.0) << "slot " << s;
        ASSERT_LE(rule.first[s], 1.0) << "slot " << s;
        if (s > 0) {
            ASSERT_LT(rule.first[s - 1], rule.first[s]) << "slot " << s;
        }
        ASSERT_GT(rule.second[s], 0.0) << "slot " << s;
        total += rule.second[s];
    }
    EXPECT_NEAR(static_cast<double>(total), family().make(n()).mass, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Orders, WholeRules,
                         ::testing::ValuesIn(cases({1, 2, 3, 4, 7, 100, 101, 102, 257, 1000,
                                                    4097})),
                         case_name);

// Exactness on monomials: sum w x^j against the integral of x^j over [-1, 1] for every degree
// the rule promises, summed in long double. A node rounded to a double carries a relative error
// of 2^-53, which x^j multiplies by j: the tolerance is (j + 8) 2^-52 sum |w x^j|, plus 2^-52 for
// terms that should cancel exactly.
class Monomials : public ::testing::TestWithParam<Case> {};

TEST_P(Monomials, IntegratedToTheRulesDegree) {
    const Family& family = families()[GetParam().family];
    const std::uint64_t n = GetParam().n;
    const lenqua::Rule rule = family.make(n).piece(0, n);
    const std::uint64_t degree = 2 * n - family.degree_deficit;
    for (std::uint64_t j = 0; j <= degree; ++j) {
        long double sum = 0.0L;
        long double size = 0.0L;
        for (std::uint64_t s = 0; s < n; ++s) {
            const long double x = rule.first[s];
            const long double term = rule.second[s] * std::pow(x, static_cast<long double>(j));
            sum += term;
            size += std::fabs(term);
        }
        const long double exact = family.moment ? family.moment(j)
                                  : j % 2 == 0  ? 2.0L / static_cast<long double>(j + 1)
                                                : 0.0L;
        const long double epsilon = std::ldexp(1.0L, -52);
        const long double tolerance = static_cast<long double>(j + 8) * epsilon * size + epsilon;
        EXPECT_LE(std::fabs(sum - exact), tolerance) << "x^" << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, Monomials,
                         ::testing::ValuesIn(cases({1, 2, 3, 4, 5, 8, 13, 50, 100, 101, 150})),
                         case_name);

// Orders far beyond any whole rule: the first and last few pairs and slots are finite, ordered,
// inside the interval, with positive weights.
class LargeOrders : public ::testing::TestWithParam<Case> {};

TEST_P(LargeOrders, EndsAreSane) {
    const Family& family = families()[GetParam().family];
    const std::uint64_t n = GetParam().n;
    const AnyRule r = family.make(n);
    for (std::uint64_t start : {std::uint64_t{0}, n / 2 - 3, n - 6}) {
        const lenqua::Rule angles = r.angles(start, start + 6);
        const lenqua::Rule piece = r.piece(start, start + 6);
        for (int i = 0; i < 6; ++i) {
            const double theta = angles.first[i];
            const double x = piece.first[i];
            ASSERT_TRUE(std::isfinite(theta) && 0.0 <= theta && theta <= kPi) << start + i;
            ASSERT_TRUE(std::isfinite(x) && -1.0 <= x && x <= 1.0) << start + i;
            ASSERT_TRUE(std::isfinite(angles.second[i]) && angles.second[i] > 0.0) << start + i;
            ASSERT_GT(piece.second[i], 0.0) << start + i;
            if (i > 0) {
                // Only near theta = 0 are the angles of such orders apart by more than an ulp.
                if (start == 0) {
                    ASSERT_LT(angles.first[i - 1], theta) << start + i;
                }
                ASSERT_LE(angles.first[i - 1], theta) << start + i;
                ASSERT_LE(piece.first[i - 1], x) << start + i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LargeOrders,
                         ::testing::ValuesIn(cases({1000000007, std::uint64_t{1} << 32,
                                                    std::uint64_t{1} << 53, kLargest - 1,
                                                    kLargest})),
                         case_name);

// The nodes that every order has: the fixed ends and their weights, pinned for one order of
// each path (the tables and the asymptotic kernels).
TEST(FixedNodes, LobattoEnds) {
    for (std::uint64_t n : {2u, 3u, 100u, 101u, 1000u}) {
        const lenqua::Lobatto r(n);
        const double w = 2.0 / (static_cast<double>(n) * static_cast<double>(n - 1));
        EXPECT_EQ(Bits(r.pair(1).theta), Bits(0.0)) << n;
        EXPECT_EQ(Bits(r.pair(n).theta), Bits(kPi)) << n;
        const lenqua::Rule rule = r.rule();
        EXPECT_EQ(Bits(rule.first[0]), Bits(-1.0)) << n;
        EXPECT_EQ(Bits(rule.first[n - 1]), Bits(1.0)) << n;
        EXPECT_EQ(Bits(rule.second[0]), Bits(w)) << n;
        EXPECT_EQ(Bits(rule.second[n - 1]), Bits(w)) << n;
        if (n % 2 == 1) {
            EXPECT_EQ(Bits(rule.first[n / 2]), Bits(0.0)) << n;
        }
    }
}

TEST(FixedNodes, RadauEnd) {
    for (std::uint64_t n : {1u, 2u, 100u, 101u, 1000u}) {
        const double w = 2.0 / (static_cast<double>(n) * static_cast<double>(n));
        const lenqua::Rule minus = lenqua::Radau(n, -1).rule();
        const lenqua::Rule plus = lenqua::Radau(n, 1).rule();
        EXPECT_EQ(Bits(minus.first[0]), Bits(-1.0)) << n;
        EXPECT_EQ(Bits(minus.second[0]), Bits(w)) << n;
        EXPECT_EQ(Bits(plus.first[n - 1]), Bits(1.0)) << n;
        EXPECT_EQ(Bits(plus.second[n - 1]), Bits(w)) << n;
        EXPECT_EQ(Bits(lenqua::Radau(n, 1).pair(1).theta), Bits(0.0)) << n;
        EXPECT_EQ(Bits(lenqua::Radau(n, -1).pair(n).theta), Bits(kPi)) << n;
    }
    EXPECT_EQ(lenqua::Radau(7).end(), -1);
    EXPECT_EQ(lenqua::Radau(7, 1).end(), 1);
}

// Pairs of the asymptotic kernels pinned to the bit, so that a build with other flags
// (-march=native) or another compiler that changes a single bit fails here. Their accuracy is
// checked against mpmath in tests/python/test_family_accuracy.py. The cases straddle the
// switches from the Bessel tables to their series (index 20 to 21), the middle of the rules,
// both ends of the Radau rules and the largest order.
struct PinnedPair {
    std::string family;
    std::uint64_t n;
    std::uint64_t k;
    double theta;
    double weight;
};

void PrintTo(const PinnedPair& c, std::ostream* os) {
    *os << c.family << " n=" << c.n << " k=" << c.k;
}

class PinnedPairs : public ::testing::TestWithParam<PinnedPair> {};

TEST_P(PinnedPairs, MatchBitForBit) {
    const PinnedPair& c = GetParam();
    for (const Family& family : families()) {
        if (family.name != c.family) continue;
        const lenqua::QuadPair p = family.make(c.n).pair(c.k);
        EXPECT_EQ(Bits(p.theta), Bits(c.theta));
        EXPECT_EQ(Bits(p.weight), Bits(c.weight));
        return;
    }
    FAIL() << "no family " << c.family;
}

INSTANTIATE_TEST_SUITE_P(
    Asymptotic, PinnedPairs,
    ::testing::Values(
        PinnedPair{"Lobatto", 101, 2, 0.038126899468794856, 0.0012204276494756055},
        PinnedPair{"Lobatto", 101, 21, 0.6329568738829086, 0.01849301390009373},
        PinnedPair{"Lobatto", 101, 22, 0.6642196840747054, 0.01927172099742122},
        PinnedPair{"Lobatto", 101, 51, kPi / 2, 0.03126078900215411},
        PinnedPair{"Lobatto", 101, 100, 3.1034657541209985, 0.0012204276494756055},
        PinnedPair{"Lobatto", 102, 51, 1.5553199375495408, 0.030949071861139644},
        PinnedPair{"Lobatto", 102, 52, 1.5862727160402523, 0.030949071861139644},
        PinnedPair{"Lobatto", 1000, 21, 0.06364318625313636, 0.00019992451838945002},
        PinnedPair{"Lobatto", 1000, 22, 0.06678662840329025, 0.00020978299485553358},
        PinnedPair{"Lobatto", 1000, 500, 1.5692247440871092, 0.0031431615339691417},
        PinnedPair{"Lobatto", 1000, 979, 3.074806025186503, 0.00020978299485553358},
        PinnedPair{"Lobatto", 1000000, 2, 3.831707886061934e-06, 1.2329318416874155e-11},
        PinnedPair{"Lobatto", kLargest, 2, 2.0771719686123313e-19, 3.6232574138790194e-38},
        PinnedPair{"Lobatto", kLargest, 3, 3.8031571543372196e-19, 6.525487588609556e-38},
        PinnedPair{"Lobatto", kLargest, kLargest - 1, kPi, 3.6232574138790194e-38},
        PinnedPair{"RadauMinus", 101, 1, 0.02381034855392109, 0.0007273974567116283},
        PinnedPair{"RadauMinus", 101, 50, 1.547491896427685, 0.031096795140891604},
        PinnedPair{"RadauMinus", 101, 51, 1.5785971494676467, 0.03110431844908323},
        PinnedPair{"RadauMinus", 101, 100, 3.103654970727604, 0.0012083470990178428},
        PinnedPair{"RadauMinus", 101, 101, kPi, 0.00019605920988138416},
        PinnedPair{"RadauMinus", 1000, 20, 0.06204847436275818, 0.00019479966829786386},
        PinnedPair{"RadauMinus", 1000, 21, 0.0651899702348208, 0.00020464930444338115},
        PinnedPair{"RadauMinus", 1000, 979, 3.0748394268563146, 0.00020957336766667923},
        PinnedPair{"RadauMinus", 1000, 980, 3.0779812968918483, 0.00019972472870302511},
        PinnedPair{"RadauMinus", 1000, 981, 3.0811231957449063, 0.00018987411846975934},
        PinnedPair{"RadauMinus", kLargest, 1, 1.3036585470512109e-19, 2.1807657677258107e-38},
        PinnedPair{"RadauMinus", kLargest, kLargest - 1, kPi, 3.6232574138790194e-38},
        PinnedPair{"RadauPlus", 101, 1, 0.0, 0.00019605920988138416},
        PinnedPair{"RadauPlus", 101, 2, 0.037937682862188946, 0.0012083470990178428},
        PinnedPair{"RadauPlus", 101, 101, 3.117782305035872, 0.0007273974567116283},
        PinnedPair{"RadauPlus", 1000, 21, 0.06361135669794472, 0.00019972472870302511},
        PinnedPair{"RadauPlus", 1000, 1000, 3.139187827831695, 7.420755455606334e-06}));

// Errors: what was wrong and what is allowed.
struct BadArguments {
    std::string rule;
    std::function<void()> make;
    std::string message;
};

void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.rule; }

class Errors : public ::testing::TestWithParam<BadArguments> {};

TEST_P(Errors, ConstructorRefusesWithItsMessage) {
    try {
        GetParam().make();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Constructors, Errors,
    ::testing::Values(
        BadArguments{"Lobatto(0)", [] { lenqua::Lobatto(0); },
                     "n must satisfy n >= 2 for a Lobatto rule (got n=0)"},
        BadArguments{"Lobatto(1)", [] { lenqua::Lobatto(1); },
                     "n must satisfy n >= 2 for a Lobatto rule (got n=1)"},
        BadArguments{"Radau(0)", [] { lenqua::Radau(0); },
                     "n must satisfy n >= 1 for a Radau rule (got n=0)"},
        BadArguments{"Radau(0, 1)", [] { lenqua::Radau(0, 1); },
                     "n must satisfy n >= 1 for a Radau rule (got n=0)"},
        BadArguments{"Radau(5, 0)", [] { lenqua::Radau(5, 0); },
                     "end must be -1 or 1 (got end=0)"},
        BadArguments{"Radau(5, 2)", [] { lenqua::Radau(5, 2); },
                     "end must be -1 or 1 (got end=2)"},
        BadArguments{"Radau(5, -2)", [] { lenqua::Radau(5, -2); },
                     "end must be -1 or 1 (got end=-2)"}));

// The rules without a fixed node take n = 0: the empty rule, which has no node to ask for.
class EmptyRules : public ::testing::TestWithParam<Case> {};

TEST_P(EmptyRules, OrderZeroIsTheEmptyRule) {
    const AnyRule r = families()[GetParam().family].make(0);
    EXPECT_EQ(r.n, 0u);
    const lenqua::Rule whole = r.piece(0, 0);
    EXPECT_EQ(whole.first.size(), 0u);
    EXPECT_EQ(whole.second.size(), 0u);
    EXPECT_EQ(r.angles(0, 0).first.size(), 0u);
    r.piece_into(0, 0, nullptr, nullptr);
    EXPECT_THROW(r.node(0), std::out_of_range);
    EXPECT_THROW(r.pair(1), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Orders, EmptyRules, ::testing::ValuesIn(cases({0})), case_name);

// Every rule with the angle form (the rules on unbounded intervals have tests of their own).
TEST(Families, EveryRuleOfTheListHasAnEntry) {
    const char* classes[] = {
#define LENQUA_CLASS_NAME(c_name, Class, form, declared, passed, description) \
    LENQUA_IF_ANGLES(form, #Class, )
        LENQUA_RULES(LENQUA_CLASS_NAME)
#undef LENQUA_CLASS_NAME
    };
    for (const std::string name : classes) {
        bool found = false;
        for (const Family& f : families()) found = found || f.name.rfind(name, 0) == 0;
        EXPECT_TRUE(found) << name << " has no entry in families()";
    }
}

class IndexErrors : public ::testing::TestWithParam<Case> {};

TEST_P(IndexErrors, PairsAndPiecesOutsideTheRule) {
    const std::uint64_t n = GetParam().n;
    const AnyRule r = families()[GetParam().family].make(n);
    const std::string k_message = "k must satisfy 1 <= k <= n (got n=" + std::to_string(n);
    for (std::uint64_t k : {std::uint64_t{0}, n + 1}) {
        try {
            r.pair(k);
            ADD_FAILURE() << "no exception for k=" << k;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), k_message + ", k=" + std::to_string(k) + ")");
        }
    }
    const std::string i_message = "i must satisfy 0 <= i < n (got n=" + std::to_string(n);
    for (std::uint64_t i : {n, n + 1, kLargest}) {
        try {
            r.node(i);
            ADD_FAILURE() << "no exception for i=" << i;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), i_message + ", i=" + std::to_string(i) + ")");
        }
    }
    double x[2] = {-7.0, -7.0};
    double w[2] = {-7.0, -7.0};
    EXPECT_THROW(r.piece_into(2, 1, x, w), std::invalid_argument);
    EXPECT_THROW(r.piece_into(n - 1, n + 1, x, w), std::invalid_argument);
    EXPECT_EQ(Bits(x[0]), Bits(-7.0));
    EXPECT_EQ(Bits(w[0]), Bits(-7.0));
    EXPECT_THROW(r.piece(2, 1), std::invalid_argument);
    EXPECT_THROW(r.piece(0, n + 1), std::invalid_argument);
    EXPECT_THROW(r.angles(n, n + 1), std::invalid_argument);
    EXPECT_EQ(r.piece(n, n).first.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, IndexErrors, ::testing::ValuesIn(cases({5, 101})), case_name);

TEST(LargeRules, LengthErrorBeyondTheLargestArray) {
    const std::uint64_t too_long = std::uint64_t{1} << 60;
    EXPECT_THROW(lenqua::Lobatto(too_long).rule(), std::length_error);
    EXPECT_THROW(lenqua::Radau(kLargest, 1).rule(), std::length_error);
}

}  // namespace
