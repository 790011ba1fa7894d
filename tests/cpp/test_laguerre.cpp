// Gauss-Laguerre rules: small orders and nodes of a large one against values pinned from mpmath, the three weight forms
// agreeing with one another, slots = nodes = pieces bit for bit on any number of threads, the
// sum of the weights, the significant range, extreme orders and parameters, and errors.
// Accuracy over many orders against mpmath: benchmarks/laguerre_accuracy.py.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "exact.hpp"
#include "laguerre/one_point.hpp"
#include <lenqua/lenqua.hpp>

using lenqua::WeightForm;
using lenqua_test::Bits;

namespace {

// Serves two purposes: the largest order tried in HugeOrders, and in Errors a slot index far past
// the end of a small rule.
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

// Distance in units in the last place of b.
// (The pinned values are for alpha as the double it is: -0.9 stands for the double nearest it.)
double ulps(double a, double b) { return std::fabs(a - b) / std::ldexp(DBL_EPSILON, std::ilogb(b)); }

// One expected node. Slots count from 0 in ascending order of x, scaled is weight times e^x, and
// log_weight is the natural logarithm of weight. For n=1, alpha=0 the node is 1 and the weight 1,
// so scaled is e and log_weight is 0.
struct Pinned {
    std::uint64_t n;
    double alpha;
    std::uint64_t slot;
    double x, weight, scaled, log_weight;  // the doubles nearest the exact values (mpmath)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Pinned. Without it a failing parameter is printed as raw bytes.
void PrintTo(const Pinned& p, std::ostream* os) {
    *os << "n=" << p.n << " alpha=" << p.alpha << " slot=" << p.slot;
}

// Hexadecimal literals give each double exactly, with no decimal rounding on the way in. One row
// can be checked by hand: for n=1, alpha=0.5 the node is alpha + 1 = 1.5 and the weight is
// Gamma(1.5), about 0.886.
const std::vector<Pinned> kPinned = {
    {1, 0, 0, 0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x1.5bf0a8b145769p+1, 0x0.0p+0},
    {2, 0, 0, 0x1.2bec333018867p-1, 0x1.b504f333f9de6p-1, 0x1.88880e0e5a726p+0, -0x1.444b873f60b00p-3},
    {2, 0, 1, 0x1.b504f333f9de6p+1, 0x1.2bec333018867p-3, 0x1.1cdc7c277cd9cp+2, -0x1.ebccd6ff89587p+0},
    {3, 0, 0, 0x1.a9c0ce2f93646p-2, 0x1.6c14620c1eb88p-1, 0x1.13e3ade1b38abp+0, -0x1.5d228838fb153p-2},
    {3, 0, 1, 0x1.25aafa95a0756p+1, 0x1.1d33c0b424cb1p-2, 0x1.618de68c1f37dp+1, -0x1.473cef64e89e0p+0},
    {3, 0, 2, 0x1.928e75d2368f1p+2, 0x1.546f6673b87e9p-7, 0x1.6678559782b3ep+2, -0x1.24497336aed7ep+2},
    {7, 0, 0, 0x1.8b5a7bac35fb6p-3, 0x1.a32481dcc288dp-2, 0x1.fc649f9285f8ap-2, -0x1.c95973dab3cbcp-1},
    {7, 0, 1, 0x1.06d382b56edf2p+0, 0x1.aff489db62475p-2, 0x1.2d7a0400c29b4p+0, -0x1.b9eec74bd1ed0p-1},
    {7, 0, 2, 0x1.48b02f67dc773p+1, 0x1.2d50943ee9394p-3, 0x1.eb126aedc9bb0p+0, -0x1.ea9d5ae10af74p+0},
    {7, 0, 3, 0x1.399f628b3936ep+2, 0x1.520f3b760f456p-6, 0x1.62cbefa50a20ap+1, -0x1.f0bf51cdd5aeep+1},
    {7, 0, 4, 0x1.05d43375e80a2p+3, 0x1.198b99c38bd32p-10, 0x1.ebae0d1e703d4p+1, -0x1.b586daa397876p+2},
    {7, 0, 5, 0x1.977e67aad4759p+3, 0x1.0a2da688040eep-16, 0x1.585d082154a9ap+2, -0x1.61a4ca06952b6p+3},
    {7, 0, 6, 0x1.3654e6bd2889ap+4, 0x1.1053f98327071p-25, 0x1.0cf94d8cf53c0p+3, -0x1.1445042104d3fp+4},
    {1, 0.5, 0, 0x1.8000000000000p+0, 0x1.c5bf891b4ef6bp-1, 0x1.fc63baf18bd1ep+1, -0x1.eeb95b094c191p-4},
    {2, 0.5, 0, 0x1.d674f8a4b495bp-1, 0x1.725ca36288ab3p-1, 0x1.d024d3c066fcap+0, -0x1.4b9dc8067dc1dp-2},
    {2, 0.5, 1, 0x1.053160eb696d5p+2, 0x1.4d8b96e3192dfp-3, 0x1.3498af2aec9f5p+3, -0x1.d099612336543p+0},
    {3, 0.5, 0, 0x1.5528ab5c1e4f1p-1, 0x1.22663d6420d29p-1, 0x1.1ab6c9fd521adp+0, -0x1.2256abc34d994p-1},
    {3, 0.5, 1, 0x1.667fcc068394ep+1, 0x1.38b360813c6a5p-2, 0x1.41a3d4eb864ebp+2, -0x1.2fac7697c4b40p+0},
    {3, 0.5, 2, 0x1.c21b04913a6bbp+2, 0x1.bfe6dda3fbbc1p-7, 0x1.efb70e3dbec72p+3, -0x1.12ba82805003dp+2},
    {7, 0.5, 0, 0x1.46f78824bb74bp-2, 0x1.0d7083406cc98p-2, 0x1.72cb58a7bce4ap-2, -0x1.55caf180b131bp+0},
    {7, 0.5, 1, 0x1.4a6f2838a3b9fp+0, 0x1.a2f616123b42cp-2, 0x1.7cc9b9752a142p+0, -0x1.c9922b89702e3p-1},
    {7, 0.5, 2, 0x1.7aac03a6b63f8p+1, 0x1.74fa243ae1161p-3, 0x1.c1202dcad94fap+1, -0x1.b3fe7cce37909p+0},
    {7, 0.5, 3, 0x1.5a2d92dd4c82dp+2, 0x1.ec64c740a4828p-6, 0x1.adb8317cb75f1p+2, -0x1.c09cb24f7bab1p+1},
    {7, 0.5, 4, 0x1.19bb05186454ap+3, 0x1.cd9b9a961214ap-10, 0x1.775bcedf0c6e0p+3, -0x1.95e23d5f4d038p+2},
    {7, 0.5, 5, 0x1.aefe3eabc8b59p+3, 0x1.dea525578b13ap-16, 0x1.42a507446ade4p+4, -0x1.4eddc80b086c8p+3},
    {7, 0.5, 6, 0x1.43ffa84da268dp+4, 0x1.08d3e766d07a6p-24, 0x1.334530e7dcb69p+5, -0x1.09a046f391601p+4},
    {1, -0.9, 0, 0x1.9999999999998p-4, 0x1.306ea7b280d89p+3, 0x1.50731d422a4dbp+3, 0x1.2058e35f3deeep+1},
    {2, -0.9, 0, 0x1.a35ba05e8547ep-5, 0x1.2959376f2b456p+3, 0x1.38f7698f009cap+3, 0x1.1d5568895eab7p+1},
    {2, -0.9, 1, 0x1.130c2b181f848p+1, 0x1.c55c10d564cb9p-3, 0x1.e5eca3e380c59p+0, -0x1.8207ea755023bp+0},
    {3, -0.9, 0, 0x1.19d5467a3332ap-5, 0x1.2247826cbcf89p+3, 0x1.2c70917e5c875p+3, 0x1.1a40f8bcd58edp+1},
    {3, -0.9, 1, 0x1.5f4358735d2c9p+0, 0x1.bb77f98e876cep-2, 0x1.b53a4aa304e21p+0, -0x1.ac76e84104cdbp-1},
    {3, -0.9, 2, 0x1.392eb2896781bp+2, 0x1.2d95e53e925d6p-7, 0x1.3a58ebb98dd79p+0, -0x1.2c0ab74c78cadp+2},
    {7, -0.9, 0, 0x1.e7ad0b63fea9fp-7, 0x1.1000c75c12a41p+3, 0x1.1414da0e2e3a8p+3, 0x1.11ee0df496651p+1},
    {7, -0.9, 1, 0x1.26cbb58562296p-1, 0x1.b430ab0e3c7d9p-1, 0x1.83e210d7bf7bfp+0, -0x1.482f49af5f1e7p-3},
    {7, -0.9, 2, 0x1.df7962512b13fp+0, 0x1.2d6201945c2bbp-3, 0x1.ea4ebd56d742ep-1, -0x1.ea8e8ce9f57f5p+0},
    {7, -0.9, 3, 0x1.fd6114c05eb19p+1, 0x1.c3235eefb2d4dp-7, 0x1.7910765bba1bep-1, -0x1.12448d361847ap+2},
    {7, -0.9, 4, 0x1.c2fa0a103a11fp+2, 0x1.1dbf2b8ee93e3p-11, 0x1.409596374b34dp-1, -0x1.e0f0b04e70f5cp+2},
    {7, -0.9, 5, 0x1.6c5f82630167dp+3, 0x1.b89b355bfbd37p-18, 0x1.2847f2840241dp-1, -0x1.7de0aa64ed733p+3},
    {7, -0.9, 6, 0x1.1d2de372ede24p+4, 0x1.7d4a2dd82715ep-27, 0x1.38c290280aea6p-1, -0x1.2510c2763b81cp+4},
    {1, 2.5, 0, 0x1.c000000000000p+1, 0x1.a96390899a074p+1, 0x1.b837926608ee1p+6, 0x1.3373018970a36p+0},
    {2, 2.5, 0, 0x1.3078933209327p+1, 0x1.38f5a7e49bc6cp+1, 0x1.a62128a38e399p+4, 0x1.c9c01ca7b8a38p-1},
    {2, 2.5, 1, 0x1.a7c3b666fb66dp+2, 0x1.c1b7a293f9021p-1, 0x1.49cb399ba9fc9p+9, -0x1.09a2fd18cb2eep-3},
    {3, 2.5, 0, 0x1.d32763ff4dd56p+0, 0x1.a3f743722a761p+0, 0x1.458fc583c784fp+3, 0x1.fae03bd05037ep-2},
    {3, 2.5, 1, 0x1.34146b0d80844p+2, 0x1.93904d15e81b5p+0, 0x1.8467d7c5b54b0p+7, 0x1.d214a2826f6e0p-2},
    {3, 2.5, 2, 0x1.3b90ddf956033p+3, 0x1.b3f908b217d14p-4, 0x1.fe46daaee9576p+10, -0x1.1ebe6d0511747p+1},
    {7, 2.5, 0, 0x1.ebd6a9ec22a03p-1, 0x1.9b825bbe68942p-2, 0x1.0cd9fbc81ef90p+0, -0x1.d2c287c170a08p-1},
    {7, 2.5, 1, 0x1.369d5af24ac7cp+1, 0x1.71ab877220e17p+0, 0x1.0591bc7f14897p+4, 0x1.784073dffe8a1p-2},
    {7, 2.5, 2, 0x1.233dee554977cp+2, 0x1.2866daece1ec1p+0, 0x1.b68e5d9f45277p+6, 0x1.2c1c59839e4c3p-3},
    {7, 2.5, 3, 0x1.dbacbb97e8706p+2, 0x1.2dfc21f6aed9bp-2, 0x1.f25c313c01c99p+8, -0x1.3899ab6a34235p+0},
    {7, 2.5, 4, 0x1.67d4660be5e2ap+3, 0x1.8cc78fd9de504p-6, 0x1.cefd34dafe120p+10, -0x1.dc3f3ba8e9d6bp+1},
    {7, 2.5, 5, 0x1.053bd73029c75p+4, 0x1.0f48941c6bf08p-11, 0x1.8e927f5155da6p+12, -0x1.e443b2d70e8dcp+2},
    {7, 2.5, 6, 0x1.78eceaa0ec5f5p+4, 0x1.7f5005ecf4808p-20, 0x1.7bd0f6da1b5e8p+14, -0x1.aeb2577eacb14p+3},
};

// Nodes from the expansion at a large order, next to where its corrections' terms change sign
// (a sum cut at the first small term lost 68 ulp there).
const std::vector<Pinned> kPinnedExpansion = {
    {1000000000, 2.5, 103, 0x1.c85df84394d26p-16, 0x1.2715085cad3fap-59, 0x1.2717166849d56p-59, -0x1.460763404ec9cp+5},
    {1000000000, 2.5, 110, 0x1.039fb72c7c286p-15, 0x1.b2a197743c65bp-59, 0x1.b2a50909059d7p-59, -0x1.42ee4fd4a6bd0p+5},
};

// Holds no state. It only carries the parameter, so that one test body can run over both tables of
// pinned values below.
class PinnedNode : public ::testing::TestWithParam<Pinned> {};

// Asks for a single slot three times, once per weight form, and compares each answer with its row.
// The bounds are in units in the last place of the pinned value, so they are relative and hold
// equally for a weight near 10 and one near 2^-59.
TEST_P(PinnedNode, WithinAnUlpOfTheExactRule) {
    const Pinned p = GetParam();
    const lenqua::Laguerre rule(p.n, p.alpha);
    const lenqua::Node plain = rule.node(p.slot);
    if (p.alpha == 0.0) {
        // The ordinary rule's small orders are tables of the nearest doubles.
        EXPECT_EQ(Bits(plain.x), Bits(p.x));
        // Comparing bits is stricter than comparing values, since it also tells 0.0 from -0.0.
        // That matters for the row whose log weight is 0.
        EXPECT_EQ(Bits(plain.weight), Bits(p.weight));
        EXPECT_EQ(Bits(rule.node(p.slot, WeightForm::scaled).weight), Bits(p.scaled));
        EXPECT_EQ(Bits(rule.node(p.slot, WeightForm::log).weight), Bits(p.log_weight));
    }
    // The pinned value is the double nearest the exact one, so a bound of 1 admits that double and
    // its direct neighbours. A NaN fails too, because it makes every comparison false.
    EXPECT_LE(ulps(plain.x, p.x), 1.0) << Bits(plain.x) << " vs " << Bits(p.x);
    EXPECT_LE(ulps(plain.weight, p.weight), 4.0) << Bits(plain.weight) << " vs " << Bits(p.weight);
    const double scaled = rule.node(p.slot, WeightForm::scaled).weight;
    EXPECT_LE(ulps(scaled, p.scaled), 4.0) << Bits(scaled) << " vs " << Bits(p.scaled);
    const double log_weight = rule.node(p.slot, WeightForm::log).weight;
    // ulps() cannot be used when the expected value is 0. ilogb(0) is a huge negative number, the
    // unit becomes 0, and an exact match would compute 0/0, a NaN that fails the check. The row
    // n=1, alpha=0, with weight 1, takes this branch and gets an absolute bound instead.
    if (p.log_weight == 0.0) {
        EXPECT_LE(std::fabs(log_weight), 1e-15);
    } else {
        EXPECT_LE(ulps(log_weight, p.log_weight), 4.0) << Bits(log_weight) << " vs " << Bits(p.log_weight);
    }
}

INSTANTIATE_TEST_SUITE_P(Small, PinnedNode, ::testing::ValuesIn(kPinned));
INSTANTIATE_TEST_SUITE_P(Expansion, PinnedNode, ::testing::ValuesIn(kPinnedExpansion));

// The unnamed namespace keeps this type apart from the three-field Params in test_jacobi.cpp, so
// both files can be linked into one program.
struct Params {
    std::uint64_t n;
    double alpha;
};

void PrintTo(const Params& p, std::ostream* os) { *os << "n=" << p.n << " alpha=" << p.alpha; }

// Every route: every zero from the recurrence, node by node (n <= 300, a little above for
// alpha up to 50, up to 3000 for large alpha), the zeros next to the ends from it and the
// expansion between (n <= 1000), tables near the ends from the march with the expansion between
// (also for large alpha above n = 3000), and orders far beyond the doubles' integers.
const std::vector<Params> kRules = {
    {1, 0.0},     {2, -0.5},     {5, 0.5},      {40, -0.99},   {100, 0.0},  {101, 0.0},
    {150, 2.5},   {333, 40.0},   {360, 30.0},   {500, -0.9},   {1000, -0.9}, {700, 60.0},
    {4097, 0.25}, {20000, 5.0}, {3001, 60.0},
};

class Forms : public ::testing::TestWithParam<Params> {};

// Runs f under the given OpenMP thread limit and hands back its result by value. The limit
// persists after a call, so it is put back; otherwise later tests would run with whatever count
// was set last.
template <class F>
auto with_threads(int threads, F f) {
    // omp_get_max_threads gives the limit for the next parallel region. omp_get_num_threads would
    // return 1 here, outside any region, and restoring that would leave the rest of the program on
    // one thread.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    // The result is stored before the limit is restored, so all of f's work happens under the
    // requested count.
    auto result = f();
    omp_set_num_threads(saved);
    return result;
}

// node(i) = piece = whole rule, bit for bit, in every form and on 1, 2 and 3 threads; nodes
// ascending in (0, inf), weights positive; the forms agree: scaled = w e^x, log = log w.
TEST_P(Forms, NodesPiecesAndWholeRulesAgree) {
    const Params p = GetParam();
    const lenqua::Laguerre rule(p.n, p.alpha);
    ASSERT_EQ(rule.size(), p.n);
    for (WeightForm form : {WeightForm::plain, WeightForm::scaled, WeightForm::log}) {
        const lenqua::Rule whole = with_threads(1, [&] { return rule.rule(form); });
        for (int threads : {2, 3}) {
            const lenqua::Rule many = with_threads(threads, [&] { return rule.rule(form); });
            for (std::uint64_t s = 0; s < p.n; ++s) {
                ASSERT_EQ(Bits(whole.first[s]), Bits(many.first[s])) << s;
                ASSERT_EQ(Bits(whole.second[s]), Bits(many.second[s])) << s;
            }
        }
        // A piece in the middle and one across the ends' tables.
        const std::uint64_t edge = std::min<std::uint64_t>(5, p.n / 2);
        for (auto [a, b] : {std::pair{p.n / 3, p.n - p.n / 4}, std::pair{edge, p.n - edge}}) {
            const lenqua::Rule piece = rule.piece(a, b, form);
            std::vector<double> xs(b - a), ws(b - a);
            rule.piece_into(a, b, xs.data(), ws.data(), form);
            for (std::uint64_t s = a; s < b; ++s) {
                ASSERT_EQ(Bits(piece.first[s - a]), Bits(whole.first[s]));
                ASSERT_EQ(Bits(piece.second[s - a]), Bits(whole.second[s]));
                ASSERT_EQ(Bits(xs[s - a]), Bits(whole.first[s]));
                ASSERT_EQ(Bits(ws[s - a]), Bits(whole.second[s]));
            }
        }
        for (std::uint64_t s = 0; s < p.n; s += 1 + p.n / 97) {
            const lenqua::Node node = rule.node(s, form);
            ASSERT_EQ(Bits(node.x), Bits(whole.first[s]));
            ASSERT_EQ(Bits(node.weight), Bits(whole.second[s]));
        }
    }
    const lenqua::Rule plain = rule.rule();
    const lenqua::Rule scaled = rule.rule(WeightForm::scaled);
    const lenqua::Rule logs = rule.rule(WeightForm::log);
    for (std::uint64_t s = 0; s < p.n; ++s) {
        const double x = plain.first[s];
        ASSERT_GT(x, s == 0 ? 0.0 : plain.first[s - 1]) << s;
        ASSERT_TRUE(std::isfinite(scaled.second[s]) && scaled.second[s] > 0.0) << s;
        ASSERT_TRUE(std::isfinite(logs.second[s])) << s;
        const double w = plain.second[s];
        ASSERT_GE(w, 0.0) << s;
        if (w > DBL_MIN) {
            // Each form within 1e-14 of the exact value: they agree to about 3e-14.
            EXPECT_NEAR(std::log(w), logs.second[s], 3e-14 * std::fmax(1.0, std::fabs(logs.second[s]))) << s;
            EXPECT_NEAR(std::log(scaled.second[s]) - x, std::log(w), 3e-14 * std::fmax(1.0, x)) << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, Forms, ::testing::ValuesIn(kRules));

// The weights sum to Gamma(alpha + 1) (the exact moment of order 0).
TEST(Sum, WeightsSumToTheMass) {
    for (double alpha : {0.0, 0.5, -0.9, 3.0}) {
        EXPECT_EQ(Bits(lenqua::Laguerre(3, alpha).mass()), Bits(std::tgamma(alpha + 1.0)));
        for (std::uint64_t n : {1, 2, 10, 100, 101, 1000, 100000}) {
            const lenqua::Laguerre rule(n, alpha);
            const lenqua::Rule r = rule.rule();
            long double sum = 0.0L;
            for (std::uint64_t s = 0; s < n; ++s) sum += r.second[s];
            EXPECT_NEAR(static_cast<double>(sum / rule.mass()), 1.0, 1e-14) << "n=" << n << " alpha=" << alpha;
        }
    }
    // Large alpha from the tables and the expansion: the orders above the recurrence's, one just
    // above them, and one where the expansion once began after a table of alpha^2 of phase.
    for (const Params p : {Params{3001, 170.0}, Params{57715, 170.0}, Params{5000, 51.0},
                           Params{20000, 100.0}}) {
        const lenqua::Laguerre rule(p.n, p.alpha);
        const lenqua::Rule r = rule.rule();
        long double sum = 0.0L;
        for (std::uint64_t s = 0; s < p.n; ++s) sum += r.second[s];
        EXPECT_NEAR(static_cast<double>(sum / rule.mass()), 1.0, 1e-14) << "n=" << p.n << " alpha=" << p.alpha;
    }
}

// The total weight without a rule: every rule's mass bit for bit, with the constructor's refusals.
TEST(Sum, MassOfIsEveryRulesMass) {
    for (double alpha : {-1.0 + 0x1p-53, -0.5, -0x1p-1074, 0x1p-1074, 0.3, 1.0 - 0x1p-53, 1.0,
                         6.999999999999999, 7.0, 30.0, 170.6243769563027}) {
        for (std::uint64_t n : {1, 5, 2000}) {
            EXPECT_EQ(Bits(lenqua::Laguerre::mass_of(alpha)),
                      Bits(lenqua::Laguerre(n, alpha).mass()))
                << "n=" << n << " alpha=" << alpha;
        }
    }
    for (double alpha : {-1.0, -2.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(lenqua::Laguerre::mass_of(alpha), std::invalid_argument) << alpha;
    }
    EXPECT_THROW(lenqua::Laguerre::mass_of(171.0), std::overflow_error);
}

// Gamma(x) for x = alpha + 1 below 32 two ways, the series about the table's centres and the
// logarithm's route: the same double wherever the series' rounding is certain, and it is certain
// for all but about 1% of arguments (seeded: near -1, near the integers, spread).
TEST(Sum, GammaSeriesAgreesWithTheLogarithm) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int uncertain = 0;
    int count = 0;
    for (int i = 0; i < 60000; ++i) {
        double alpha = -1.0 + 32.0 * unit(rng);
        if (i % 3 == 0) alpha = -1.0 + std::pow(10.0, -16.0 * unit(rng));
        if (i % 3 == 1) {
            const double k = static_cast<double>(rng() % 32) - 1.0;
            const int e = -20 - static_cast<int>(rng() % 33);
            alpha = k + (unit(rng) < 0.5 ? -1.0 : 1.0) * std::ldexp(1.0 + unit(rng), e);
        }
        if (!(alpha > -1.0 && alpha + 1.0 < lenqua::laguerre::kTableGammaTo)) continue;
        const auto x = lenqua::detail::two_sum(alpha, 1.0);
        double value = 0.0;
        ++count;
        if (!lenqua::laguerre::gamma_from_table(x, value)) {
            ++uncertain;
            continue;
        }
        ASSERT_EQ(Bits(value), Bits(lenqua::laguerre::gamma_one_point(x).value))
            << "alpha=" << alpha;
    }
    EXPECT_LT(uncertain, count / 50);
}

// Exact for polynomials of degree 2n - 1: the moments int x^j x^alpha e^-x = Gamma(alpha + j + 1).
TEST(Sum, MomentsUpToDegreeTwoNMinusOne) {
    for (double alpha : {0.0, 0.5, -0.9}) {
        for (std::uint64_t n : {1, 2, 5, 12}) {
            const lenqua::Rule r = lenqua::Laguerre(n, alpha).rule();
            // Covers the degrees 0 to 2n - 1 and stops there, as the next one is no longer exact.
            // For n=1, alpha=0.5 the node 1.5 has weight 0.886: degree 1 gives 1.329 = Gamma(2.5),
            // but degree 2 would give 1.994 against Gamma(3.5) = 3.323.
            for (std::uint64_t j = 0; j < 2 * n; ++j) {
                long double sum = 0.0L;
                for (std::uint64_t s = 0; s < n; ++s) {
                    sum += r.second[s] * std::pow(static_cast<long double>(r.first[s]), static_cast<long double>(j));
                }
                const double exact = std::tgamma(alpha + static_cast<double>(j) + 1.0);
                EXPECT_NEAR(static_cast<double>(sum) / exact, 1.0, 2e-14) << "n=" << n << " j=" << j;
            }
        }
    }
}

// significant(threshold): the slots whose weights exceed it, as a scan of the whole rule finds.
TEST(Significant, MatchesAScanOfTheWholeRule) {
    for (const Params p : {Params{1, 0.0}, Params{150, 0.5}, Params{2000, 0.0}, Params{20000, -0.5}}) {
        const lenqua::Laguerre rule(p.n, p.alpha);
        const lenqua::Rule r = rule.rule();
        // The last threshold lies above the total mass of each rule, so no slot qualifies and the
        // empty result is exercised.
        for (double threshold : {DBL_MIN, 1e-100, 1e-10, 0.5, 1e300}) {
            // start = n means nothing found yet, and stop is one past the last qualifying slot.
            // With the single weight 1 and threshold 0.5 the scan ends at [0, 1); with 1e300 it
            // leaves stop at 0.
            std::uint64_t start = p.n, stop = 0;
            for (std::uint64_t s = 0; s < p.n; ++s) {
                if (r.second[s] > threshold) {
                    if (start == p.n) start = s;
                    stop = s + 1;
                }
            }
            const auto range = rule.significant(threshold);
            // A found slot makes stop at least 1, so 0 can only mean none was found. An empty
            // range is then accepted wherever it lies.
            if (stop == 0) {
                EXPECT_EQ(range.first, range.second) << p.n << " " << threshold;
            } else {
                EXPECT_EQ(range.first, start) << p.n << " " << threshold;
                EXPECT_EQ(range.second, stop) << p.n << " " << threshold;
            }
        }
        const auto defaults = rule.significant();
        EXPECT_EQ(defaults, rule.significant(DBL_MIN));
    }
    // At this order the whole rule is not scanned. Only the edge is checked: the last slot inside
    // the range must exceed the threshold and the first one outside must not.
    const lenqua::Laguerre big(100000000, 0.0);
    const auto range = big.significant();
    // Must be fatal: a non-empty range guarantees range.second is at least 1, so the subtraction
    // below cannot wrap.
    ASSERT_LT(range.first, range.second);
    EXPECT_EQ(range.first, 0u);
    EXPECT_GT(big.node(range.second - 1).weight, DBL_MIN);
    EXPECT_LE(big.node(range.second).weight, DBL_MIN);
}

// Far beyond the integers of the doubles: finite, ascending, positive near both ends and in the
// middle; the smallest node of n is about j_(alpha,1)^2 / (4n).
TEST(Extreme, HugeOrders) {
    // From 2^53 on, neighbouring integers no longer all have their own double, so slot numbers and
    // orders cannot be converted without rounding.
    for (std::uint64_t n : {std::uint64_t{1000000007}, std::uint64_t{1} << 53, kLargest}) {
        for (double alpha : {0.0, -0.9, 7.5}) {
            const lenqua::Laguerre rule(n, alpha);
            // Three windows of eight slots: the start, the middle and the end. The last one ends
            // at exactly n, so a + 8 does not overflow even for the largest order.
            for (std::uint64_t a : {std::uint64_t{0}, n / 2 - 3, n - 8}) {
                // Uses the log and scaled forms because plain weights in the middle and at the end
                // underflow to 0 and would show nothing.
                const lenqua::Rule piece = rule.piece(a, a + 8, WeightForm::log);
                const lenqua::Rule scaled = rule.piece(a, a + 8, WeightForm::scaled);
                for (int i = 0; i < 8; ++i) {
                    ASSERT_TRUE(std::isfinite(piece.first[i]) && piece.first[i] > 0.0) << n << " " << a + i;
                    if (i > 0) {
                        // Equality is allowed here, unlike in Forms. Near 2^64 adjacent doubles
                        // are thousands apart, so neighbouring nodes can round to the same value.
                        ASSERT_GE(piece.first[i], piece.first[i - 1]) << n << " " << a + i;
                    }
                    ASSERT_TRUE(std::isfinite(piece.second[i])) << n << " " << a + i;
                    ASSERT_TRUE(std::isfinite(scaled.second[i]) && scaled.second[i] > 0.0) << n << " " << a + i;
                }
            }
        }
        const double x0 = lenqua::Laguerre(n, 0.0).node(0).x;
        // The + 2 matters at the smallest order: leaving it out at n = 1000000007 would shift the
        // product by about 2.9e-9, more than the tolerance of 1e-9.
        const double nu = 4.0 * static_cast<double>(n) + 2.0;
        EXPECT_NEAR(x0 * nu, 5.783185962946784, 1e-9);  // j_(0,1)^2
    }
}

TEST(Errors, ParametersOutsideTheirRange) {
    // -1 itself is excluded. NaN needs its own case because a test such as alpha <= -1 is false
    // for it.
    for (double alpha : {-1.0, -2.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(lenqua::Laguerre(5, alpha), std::invalid_argument) << alpha;
    }
    try {
        lenqua::Laguerre(5, -1.0);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "alpha must be finite and > -1 (got alpha=-1.0)");
    }
    // The mass is Gamma(alpha + 1). For alpha=170 it is 170!, about 7.3e306, which fits in a
    // double; for alpha=172 it is 172!, about 2e311, which does not.
    EXPECT_THROW(lenqua::Laguerre(5, 172.0), std::overflow_error);
    EXPECT_NO_THROW(lenqua::Laguerre(5, 170.0));
    const lenqua::Laguerre rule(10, 0.5);
    // Slots run from 0 to 9 here, so 10 is the first one refused. A bad slot raises out_of_range,
    // while a bad range below raises invalid_argument.
    EXPECT_THROW(rule.node(10), std::out_of_range);
    EXPECT_THROW(rule.node(kLargest, WeightForm::log), std::out_of_range);
    EXPECT_THROW(rule.piece(4, 3), std::invalid_argument);
    EXPECT_THROW(rule.piece(0, 11, WeightForm::scaled), std::invalid_argument);
    // The 7.0 marks show whether a refused call wrote anything. Slots 8 and 9 of the requested
    // range do exist, so a check made only while filling would already have overwritten two
    // entries.
    double x[4] = {7.0, 7.0, 7.0, 7.0};
    double w[4] = {7.0, 7.0, 7.0, 7.0};
    EXPECT_THROW(rule.piece_into(8, 12, x, w), std::invalid_argument);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x[i], 7.0);
        EXPECT_EQ(w[i], 7.0);
    }
    EXPECT_THROW(rule.significant(-1.0), std::invalid_argument);
    EXPECT_THROW(rule.significant(std::nan("")), std::invalid_argument);
    // Order 0 is valid and gives an empty rule and the range (0, 0), not an exception.
    const lenqua::Laguerre empty(0, 0.0);
    EXPECT_EQ(empty.rule().first.size(), 0u);
    EXPECT_EQ(empty.significant(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

}  // namespace
