// The C interface (lenqua/lenqua.h): bit for bit the C++ classes for every rule, and a status,
// never a crash or a write, for every precondition that fails.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "exact.hpp"
#include <lenqua/lenqua.h>
#include <lenqua/lenqua.hpp>
#include <lenqua/rule_list.hpp>

using lenqua_test::Bits;

namespace {

using std::uint64_t;

// Every function of the C interface is noexcept when seen from C++.
static_assert(noexcept(lenqua_legendre_rule(0, nullptr, nullptr)));
// The noexcept operator does not evaluate its operand, so these lines call nothing and the
// arguments need only have the right types.
static_assert(noexcept(lenqua_strerror(0)));
static_assert(noexcept(lenqua_release_cache()));

// One rule with fixed parameters, seen through both interfaces: the C functions with the
// parameters bound, and the C++ class built from the same parameters. The angle form's
// functions are empty for a rule without it.
struct Family {
    std::string name;
    uint64_t min_n;  // the smallest order the rule has
    bool angles;     // whether the rule has the angle form
    // The rule's own parameters are already bound inside these functions, so every family has the
    // same signatures and one test body serves them all. The int is the LENQUA_ status. Here i
    // counts slots from 0, while k in c_pair counts from 1.
    std::function<int(uint64_t n, uint64_t i, double*, double*)> c_node;
    std::function<int(uint64_t n, double*, double*)> c_rule;
    std::function<int(uint64_t n, uint64_t start, uint64_t stop, double*, double*)> c_piece;
    std::function<int(uint64_t n, uint64_t k, double*, double*)> c_pair;
    std::function<int(uint64_t n, uint64_t start, uint64_t stop, double*, double*)> c_angles;
    // The reference side: each call builds the class object and returns its result by value, to be
    // compared with what the C function wrote into the caller's buffers.
    std::function<lenqua::Rule(uint64_t n, uint64_t start, uint64_t stop)> cxx_piece;
    std::function<lenqua::QuadPair(uint64_t n, uint64_t k)> cxx_pair;
    std::function<lenqua::Rule(uint64_t n, uint64_t start, uint64_t stop)> cxx_angles;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a test fails,
// instead of a dump of the struct's bytes.
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// Parameters of each rule that take its different paths: (name suffix, parameters). A rule whose
// constructor takes parameters adds its overload; the others are tested as they are.
template <class... P>
using Samples = std::vector<std::pair<std::string, std::tuple<P...>>>;

// Fallback for rules without parameters: one sample with an empty suffix and an empty tuple, so
// the rule is tested once and its class is built from n alone. For the classes below, the
// non-template overload matches equally well and is preferred. The pointer argument just selects
// the overload and is never dereferenced.
template <class R>
Samples<> samples(const R*) {
    return {{"", {}}};
}
// Both ends are needed because the Radau kernel branches on the sign: -1 reads node k directly, +1
// reads node n + 1 - k and reflects it.
Samples<int> samples(const lenqua::Radau*) { return {{"_minus", {-1}}, {"_plus", {1}}}; }
// The two values differ in each sample, so a call that swapped alpha and beta would give other
// bits.
Samples<double, double> samples(const lenqua::Jacobi*) {
    return {{"", {0.5, -0.25}}, {"_large_alpha", {12.0, 3.5}}};
}
Samples<double> samples(const lenqua::Gegenbauer*) { return {{"", {0.75}}}; }
// The last sample lies just inside the domain, as kBadCalls expects alpha = -1 to be refused.
Samples<double> samples(const lenqua::Laguerre*) {
    return {{"", {0.0}}, {"_alpha_half", {0.5}}, {"_alpha_minus", {-0.9}}};
}

// The smallest order the rule has with these parameters: the first its constructor takes.
template <class Make>
uint64_t smallest_order(const Make& make) {
    // Counts up until the constructor stops throwing std::invalid_argument; any other exception
    // leaves the function. For Lobatto, whose constructor requires 2, orders 0 and 1 throw and 2
    // is returned. The loop has no other end, so the sample parameters must themselves be valid,
    // or every order would be refused.
    for (uint64_t n = 0;; ++n) {
        try {
            make(n);
            return n;
        } catch (const std::invalid_argument&) {
        }
    }
}

// The C functions take the order, then the parameters P..., then the index or range and the
// buffers.
template <class R, class... P, class Node, class Whole, class Piece, class... AngleForm>
Family family(std::string name, std::tuple<P...> params, Node node, Whole rule, Piece piece,
              AngleForm... angle_form) {
    // std::apply unpacks the tuple into constructor arguments after n: the Jacobi sample (0.5,
    // -0.25) becomes Jacobi(n, 0.5, -0.25). Each call makes a new object, so the reference values
    // carry nothing over from earlier calls.
    auto make = [params](uint64_t n) {
        return std::apply([n](P... p) { return R(n, p...); }, params);
    };
    Family f;
    f.name = std::move(name);
    f.min_n = smallest_order(make);
    // The outer lambda copies what it uses, since the std::function outlives this call of family.
    // The inner one may capture by reference because std::apply runs it at once. For the Radau
    // sample (-1) the call becomes node(n, -1, i, x, w).
    f.c_node = [=](uint64_t n, uint64_t i, double* x, double* w) {
        return std::apply([&](P... p) { return node(n, p..., i, x, w); }, params);
    };
    f.c_rule = [=](uint64_t n, double* x, double* w) {
        return std::apply([&](P... p) { return rule(n, p..., x, w); }, params);
    };
    f.c_piece = [=](uint64_t n, uint64_t start, uint64_t stop, double* x, double* w) {
        return std::apply([&](P... p) { return piece(n, p..., start, stop, x, w); }, params);
    };
    f.cxx_piece = [=](uint64_t n, uint64_t start, uint64_t stop) {
        return make(n).piece(start, stop);
    };
    // The trailing pack holds either the two functions pair and angles, in that order, or nothing.
    // The flag tells the tests whether c_pair, c_angles and their C++ counterparts may be called:
    // an empty std::function throws std::bad_function_call.
    f.angles = sizeof...(AngleForm) == 2;
    // The branch not taken is discarded at compile time, so a class without pair and angles still
    // compiles here. In either branch the static_assert ties the functions passed in to the
    // class's own trait, and a disagreement between the two stops the build.
    if constexpr (sizeof...(AngleForm) == 2) {
        static_assert(lenqua::has_angle_form_v<R>);
        // A parameter pack cannot be indexed, so it goes through a tuple to give each function a
        // name that the lambdas below can copy.
        const auto form = std::make_tuple(angle_form...);
        const auto pair = std::get<0>(form);
        const auto angles = std::get<1>(form);
        f.c_pair = [=](uint64_t n, uint64_t k, double* t, double* w) {
            return std::apply([&](P... p) { return pair(n, p..., k, t, w); }, params);
        };
        f.c_angles = [=](uint64_t n, uint64_t start, uint64_t stop, double* t, double* w) {
            return std::apply([&](P... p) { return angles(n, p..., start, stop, t, w); },
                              params);
        };
        f.cxx_pair = [=](uint64_t n, uint64_t k) { return make(n).pair(k); };
        f.cxx_angles = [=](uint64_t n, uint64_t start, uint64_t stop) {
            return make(n).angles(start, stop);
        };
    } else {
        static_assert(!lenqua::has_angle_form_v<R>);
    }
    return f;
}

// Every rule of the C interface, from the list of rules, with each rule's sample parameters.
const std::vector<Family>& families() {
    // Built on the first call and then kept, so the returned reference stays valid and the list
    // does not depend on the initialisation order of other static objects.
    static const std::vector<Family> all = [] {
        std::vector<Family> out;
// Expands once for each row of LENQUA_RULES, and c_name is pasted into the names of the C
// functions. The radau row loops over two samples and adds radau_minus and radau_plus, both bound
// to lenqua_radau_node, lenqua_radau_rule and so on. The empty argument after form supplies the
// comma before the two angle functions, so a row without them ends cleanly after the piece
// function.
#define LENQUA_FAMILY(c_name, Class, form, declared, passed, description)                        \
    for (const auto& [suffix, params] : samples(static_cast<const lenqua::Class*>(nullptr))) {    \
        out.push_back(family<lenqua::Class>(                                                      \
            #c_name + suffix, params, lenqua_##c_name##_node, lenqua_##c_name##_rule,             \
            lenqua_##c_name##_piece LENQUA_IF_ANGLES(form, , lenqua_##c_name##_pair,              \
                                                     lenqua_##c_name##_angles)));                 \
    }
        LENQUA_RULES(LENQUA_FAMILY)
#undef LENQUA_FAMILY
        return out;
    }();
    return all;
}

// A value no computation returns, to see which slots a call wrote.
constexpr double kUntouched = -1234.5;

// The two output arrays of one call, x or theta in a and the weights in b, prefilled with the
// marker. A count of 0 is allowed and gives empty arrays, which always pass untouched().
struct Buffers {
    explicit Buffers(uint64_t count) : a(count, kUntouched), b(count, kUntouched) {}
    std::vector<double> a, b;
    bool untouched() const {
        for (const auto* v : {&a, &b}) {
            for (double d : *v) {
                // Comparing bits makes any stored value other than the exact marker count as a
                // write.
                if (Bits{d} != Bits{kUntouched}) return false;
            }
        }
        return true;
    }
};

// Turns a result into Bits so that EXPECT_EQ on whole vectors compares bit patterns: +0.0 differs
// from -0.0, and a NaN equals a NaN with the same bits. The two overloads bring the test's
// std::vector<double> and the library's array type to one comparable type.
std::vector<Bits> as_bits(const std::vector<double>& v) { return {v.begin(), v.end()}; }
std::vector<Bits> as_bits(const lenqua::Array& v) { return {v.begin(), v.end()}; }

class CInterface : public ::testing::TestWithParam<Family> {};

// Orders below, at and above the tables, and one large enough for the parallel loop.
constexpr uint64_t kOrders[] = {1, 2, 3, 7, 100, 101, 1500};

// Compares the C whole rule with the class's piece over slots 0 to n, for each order the family
// has.
TEST_P(CInterface, WholeRulesMatchTheClassBitForBit) {
    const Family& f = GetParam();
    // The smallest order writes its slots; below it there is no rule, and nothing is written.
    if (f.min_n == 0) {
        // A rule that exists for n = 0 has no slots to write, so null buffers must be accepted.
        EXPECT_EQ(f.c_rule(0, nullptr, nullptr), LENQUA_OK);
    } else {
        // One slot more than the refused order has, so a mistaken write would land inside the
        // buffer and be seen. For Lobatto, min_n is 2 and order 1 is requested.
        Buffers none(f.min_n);
        EXPECT_EQ(f.c_rule(f.min_n - 1, none.a.data(), none.b.data()), LENQUA_BAD_ARGUMENT);
        EXPECT_TRUE(none.untouched());
    }
    for (uint64_t n : kOrders) {
        if (n < f.min_n) continue;
        Buffers out(n);
        // ASSERT ends the test on a failed status; otherwise the comparisons below would report
        // every unwritten slot as a mismatch.
        ASSERT_EQ(f.c_rule(n, out.a.data(), out.b.data()), LENQUA_OK) << "n=" << n;
        const lenqua::Rule expected = f.cxx_piece(n, 0, n);
        EXPECT_EQ(as_bits(out.a), as_bits(expected.first)) << "n=" << n;
        EXPECT_EQ(as_bits(out.b), as_bits(expected.second)) << "n=" << n;
    }
}

// The ranges cover an empty piece at either end, the first and the last slot alone, and two long
// pieces that start off the edge or cross the middle of the rule at slot 750. Values must land
// from index 0 of the buffer, not from index start.
TEST_P(CInterface, PiecesAndAnglesMatchTheClassBitForBit) {
    const Family& f = GetParam();
    const uint64_t n = 1500;
    const std::pair<uint64_t, uint64_t> ranges[] = {{0, 0}, {0, 1}, {3, 1030}, {700, 1500},
                                                    {1499, 1500}, {1500, 1500}};
    for (auto [start, stop] : ranges) {
        // Sized to the piece, not to the rule: the range 3 to 1030 gets 1027 slots. Both empty
        // ranges get 0, and the call must still return LENQUA_OK.
        Buffers piece(stop - start);
        ASSERT_EQ(f.c_piece(n, start, stop, piece.a.data(), piece.b.data()), LENQUA_OK);
        const lenqua::Rule expected = f.cxx_piece(n, start, stop);
        EXPECT_EQ(as_bits(piece.a), as_bits(expected.first)) << start << ".." << stop;
        EXPECT_EQ(as_bits(piece.b), as_bits(expected.second)) << start << ".." << stop;

        if (!f.angles) continue;
        Buffers angles(stop - start);
        ASSERT_EQ(f.c_angles(n, start, stop, angles.a.data(), angles.b.data()), LENQUA_OK);
        const lenqua::Rule expected_angles = f.cxx_angles(n, start, stop);
        EXPECT_EQ(as_bits(angles.a), as_bits(expected_angles.first)) << start << ".." << stop;
        EXPECT_EQ(as_bits(angles.b), as_bits(expected_angles.second)) << start << ".." << stop;
    }
}

// Uses the C whole rule as the reference. As that rule is itself compared with the class above, a
// node that matches it matches the class too.
TEST_P(CInterface, NodesAreTheWholeRulesSlotsBitForBit) {
    const Family& f = GetParam();
    for (uint64_t n : kOrders) {
        if (n < f.min_n) continue;
        Buffers whole(n);
        ASSERT_EQ(f.c_rule(n, whole.a.data(), whole.b.data()), LENQUA_OK) << "n=" << n;
        // First, middle and last slot: 0, 3 and 6 for n = 7, where slot 3 is the centre. For n = 1
        // all three are slot 0.
        for (uint64_t i : {uint64_t{0}, n / 2, n - 1}) {
            double x = kUntouched;
            double weight = kUntouched;
            ASSERT_EQ(f.c_node(n, i, &x, &weight), LENQUA_OK) << "n=" << n << " i=" << i;
            EXPECT_EQ(Bits{x}, Bits{whole.a[i]}) << "n=" << n << " i=" << i;
            EXPECT_EQ(Bits{weight}, Bits{whole.b[i]}) << "n=" << n << " i=" << i;
        }
    }
}

TEST_P(CInterface, PairsMatchTheClassBitForBit) {
    const Family& f = GetParam();
    // Without this skip the empty c_pair would throw. The skip shows in the report under the
    // family's name.
    if (!f.angles) GTEST_SKIP() << f.name << " has no angle form";
    for (uint64_t n : kOrders) {
        if (n < f.min_n) continue;
        // Pairs count from 1, so the middle is (n + 1) / 2: pairs 1, 4 and 7 for n = 7. For n =
        // 100 it is 50, the last pair of the first half.
        for (uint64_t k : {uint64_t{1}, (n + 1) / 2, n}) {
            double theta = kUntouched;
            double weight = kUntouched;
            ASSERT_EQ(f.c_pair(n, k, &theta, &weight), LENQUA_OK) << "n=" << n << " k=" << k;
            const lenqua::QuadPair expected = f.cxx_pair(n, k);
            EXPECT_EQ(Bits{theta}, Bits{expected.theta}) << "n=" << n << " k=" << k;
            EXPECT_EQ(Bits{weight}, Bits{expected.weight}) << "n=" << n << " k=" << k;
        }
    }
}

// All checks share n = 10, so valid slots are 0 to 9 and valid pairs 1 to 10. Each message is read
// before the next failing call replaces it.
TEST_P(CInterface, IndicesOutsideTheRuleWriteNothing) {
    const Family& f = GetParam();
    const uint64_t n = 10;
    double x = kUntouched;
    double weight = kUntouched;
    EXPECT_EQ(f.c_node(n, n, &x, &weight), LENQUA_OUT_OF_RANGE);
    EXPECT_STREQ(lenqua_last_message(), "i must satisfy 0 <= i < n (got n=10, i=10)");
    // The largest index catches a bound check that adds 1 first: the sum would wrap to 0 and look
    // valid.
    EXPECT_EQ(f.c_node(n, std::numeric_limits<uint64_t>::max(), &x, &weight),
              LENQUA_OUT_OF_RANGE);
    if (f.angles) {
        // Zero is a valid slot but not a valid pair, because k counts from 1.
        EXPECT_EQ(f.c_pair(n, 0, &x, &weight), LENQUA_OUT_OF_RANGE);
        EXPECT_EQ(f.c_pair(n, n + 1, &x, &weight), LENQUA_OUT_OF_RANGE);
        EXPECT_STREQ(lenqua_last_message(), "k must satisfy 1 <= k <= n (got n=10, k=11)");
        EXPECT_EQ(f.c_pair(n, std::numeric_limits<uint64_t>::max(), &x, &weight),
                  LENQUA_OUT_OF_RANGE);
    }
    EXPECT_EQ(Bits{x}, Bits{kUntouched});
    EXPECT_EQ(Bits{weight}, Bits{kUntouched});

    // In order: a stop one past the end, a reversed range, an empty range that starts beyond the
    // end, and a stop no rule of this order can reach. The third shows that being empty does not
    // excuse a range from the bounds. The last entry has to stay last, since the message check
    // after the loop quotes its numbers.
    const std::pair<uint64_t, uint64_t> bad[] = {{0, n + 1}, {5, 4}, {n + 1, n + 1},
                                                 {0, std::numeric_limits<uint64_t>::max()}};
    for (auto [start, stop] : bad) {
        // Has 11 slots for a rule of 10, so a piece from 0 to 11 written in error would stay
        // inside the buffer and show up in untouched().
        Buffers out(n + 1);
        EXPECT_EQ(f.c_piece(n, start, stop, out.a.data(), out.b.data()), LENQUA_OUT_OF_RANGE)
            << start << ".." << stop;
        if (f.angles) {
            EXPECT_EQ(f.c_angles(n, start, stop, out.a.data(), out.b.data()),
                      LENQUA_OUT_OF_RANGE)
                << start << ".." << stop;
        }
        EXPECT_TRUE(out.untouched());
    }
    EXPECT_STREQ(lenqua_last_message(),
                 "start and stop must satisfy 0 <= start <= stop <= n (got n=10, start=0, "
                 "stop=18446744073709551615)");
}

TEST_P(CInterface, NullBuffersGiveAStatusUnlessNothingIsWritten) {
    const Family& f = GetParam();
    // At least 4, so that slot 1 and the ranges 1 to 2 and 2 to 2 used below exist in every family
    // and a null pointer is the sole reason to refuse.
    const uint64_t n = std::max<uint64_t>(f.min_n, 4);
    Buffers out(n);
    double value = kUntouched;
    EXPECT_EQ(f.c_rule(n, nullptr, out.b.data()), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_rule(n, out.a.data(), nullptr), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_piece(n, 1, 2, nullptr, nullptr), LENQUA_NULL_POINTER);
    // The other pointer is valid here, and value must still hold the marker at the end: a call
    // with one null pointer may not fill the half it could.
    EXPECT_EQ(f.c_node(n, 1, nullptr, &value), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_node(n, 1, &value, nullptr), LENQUA_NULL_POINTER);
    if (f.angles) {
        EXPECT_EQ(f.c_angles(n, 0, n, out.a.data(), nullptr), LENQUA_NULL_POINTER);
        EXPECT_EQ(f.c_pair(n, 1, nullptr, &value), LENQUA_NULL_POINTER);
        EXPECT_EQ(f.c_pair(n, 1, &value, nullptr), LENQUA_NULL_POINTER);
    }
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(Bits{value}, Bits{kUntouched});
    // Empty pieces write nothing and accept NULL.
    EXPECT_EQ(f.c_piece(n, 2, 2, nullptr, nullptr), LENQUA_OK);
    if (f.angles) {
        // An empty range at the very end, start = stop = n, is still within bounds.
        EXPECT_EQ(f.c_angles(n, n, n, nullptr, nullptr), LENQUA_OK);
    }
}

// The order is 2^64 - 1, the largest a uint64_t holds. A single slot can be requested from such a
// rule, but no buffer could take all of it.
TEST_P(CInterface, MoreSlotsThanAnyBufferGiveOverflow) {
    const Family& f = GetParam();
    const uint64_t n = std::numeric_limits<uint64_t>::max();
    double x = kUntouched;
    double w = kUntouched;
    // A trial call that asks for one slot, so x and w are large enough. Families that refuse this
    // order are skipped, with the library's own reason in the report.
    if (f.c_piece(n, n - 1, n, &x, &w) != LENQUA_OK) {
        GTEST_SKIP() << "the family has no rule of order 2^64 - 1: " << lenqua_last_message();
    }
    // Orders this large exist (pieces of them can be made) but their whole rule cannot.
    x = w = kUntouched;
    EXPECT_EQ(f.c_rule(n, &x, &w), LENQUA_OVERFLOW);
    // One slot above the limit. Since x and w are single doubles, the count has to be refused
    // before anything is written.
    EXPECT_EQ(f.c_piece(n, 0, LENQUA_MAX_SLOTS + 1, &x, &w), LENQUA_OVERFLOW);
    EXPECT_EQ(Bits{x}, Bits{kUntouched});
    // The same order still works for one slot after the refusals, and it gives the class's bits
    // for the last slot.
    ASSERT_EQ(f.c_piece(n, n - 1, n, &x, &w), LENQUA_OK);
    const lenqua::Rule last = f.cxx_piece(n, n - 1, n);
    EXPECT_EQ(Bits{x}, Bits{last.first[0]});
    EXPECT_EQ(Bits{w}, Bits{last.second[0]});
}

// The generator turns each family's name into part of the test name. GoogleTest accepts only
// letters, digits and underscores there and requires the names to be unique, so every sample of a
// rule needs its own suffix.
INSTANTIATE_TEST_SUITE_P(EveryRule, CInterface, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return info.param.name;
                         });

// Parameters outside a family's domain: the status, the class's message, and nothing written.
struct BadCall {
    // Names the test case, so it follows the same character rules as a family name.
    const char* name;
    std::function<int(double* x, double* w)> call;  // writes at most 8 slots
    int status;
    // A substring is enough, so a case can pin down the parameter without fixing the whole
    // wording.
    const char* message_part;  // the class's message names the parameter
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class CInterfaceParameters : public ::testing::TestWithParam<BadCall> {};

// The message is read straight after the call, before another failure on this thread can replace
// it. The arrays have 8 slots while the calls use orders up to 5, so a mistaken write of a whole
// rule stays inside them.
TEST_P(CInterfaceParameters, GiveAStatusAndWriteNothing) {
    const BadCall& c = GetParam();
    Buffers out(8);
    EXPECT_EQ(c.call(out.a.data(), out.b.data()), c.status) << lenqua_last_message();
    EXPECT_NE(std::string(lenqua_last_message()).find(c.message_part), std::string::npos)
        << lenqua_last_message();
    EXPECT_TRUE(out.untouched());
}

// Every ordered comparison with NaN is false, so a test such as alpha <= -1 lets it through. The
// NaN cases check that it is refused all the same.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each entry fixes one bad parameter and keeps the others valid, going through rule, piece, pair,
// angles and node calls in turn. The two mass cases use finite parameters above -1 but expect
// LENQUA_OVERFLOW: for Laguerre with alpha = 200 the weights sum to Gamma(201) = 200!, about
// 7.9e374, beyond the largest double near 1.8e308.
const BadCall kBadCalls[] = {
    {"lobatto_n0", [](double* x, double* w) { return lenqua_lobatto_rule(0, x, w); },
     LENQUA_BAD_ARGUMENT, "n >= 2"},
    {"lobatto_n1", [](double* x, double* w) { return lenqua_lobatto_piece(1, 0, 1, x, w); },
     LENQUA_BAD_ARGUMENT, "n >= 2"},
    {"radau_n0", [](double* x, double* w) { return lenqua_radau_rule(0, -1, x, w); },
     LENQUA_BAD_ARGUMENT, "n >= 1"},
    {"radau_end0", [](double* x, double* w) { return lenqua_radau_rule(5, 0, x, w); },
     LENQUA_BAD_ARGUMENT, "end"},
    {"radau_end2", [](double* x, double* w) { return lenqua_radau_pair(5, 2, 1, x, w); },
     LENQUA_BAD_ARGUMENT, "end"},
    {"jacobi_alpha_minus1",
     [](double* x, double* w) { return lenqua_jacobi_rule(5, -1.0, 0.0, x, w); },
     LENQUA_BAD_ARGUMENT, "alpha="},
    {"jacobi_beta_nan",
     [](double* x, double* w) { return lenqua_jacobi_angles(5, 0.0, kNaN, 0, 5, x, w); },
     LENQUA_BAD_ARGUMENT, "beta=nan"},
    {"jacobi_alpha_inf",
     [](double* x, double* w) { return lenqua_jacobi_pair(5, kInf, 0.0, 1, x, w); },
     LENQUA_BAD_ARGUMENT, "alpha="},
    {"jacobi_mass_overflows",
     [](double* x, double* w) { return lenqua_jacobi_rule(5, 1100.0, 0.5, x, w); },
     LENQUA_OVERFLOW, "alpha"},
    {"gegenbauer_alpha_minus_half",
     [](double* x, double* w) { return lenqua_gegenbauer_rule(5, -0.5, x, w); },
     LENQUA_BAD_ARGUMENT, "alpha must be finite and > -0.5 (got alpha=-0.5)"},
    {"gegenbauer_alpha_nan",
     [](double* x, double* w) { return lenqua_gegenbauer_piece(5, kNaN, 0, 5, x, w); },
     LENQUA_BAD_ARGUMENT, "(got alpha=nan)"},
    {"laguerre_alpha_minus1",
     [](double* x, double* w) { return lenqua_laguerre_rule(5, -1.0, x, w); },
     LENQUA_BAD_ARGUMENT, "alpha"},
    {"laguerre_alpha_nan",
     [](double* x, double* w) {
         // The form argument sits between alpha and the range. It is a valid one here, so the
         // refusal comes from alpha.
         return lenqua_laguerre_piece_weights(5, kNaN, LENQUA_WEIGHTS_LOG, 0, 5, x, w);
     },
     LENQUA_BAD_ARGUMENT, "alpha"},
    {"laguerre_alpha_inf",
     [](double* x, double* w) { return lenqua_laguerre_node(5, kInf, 0, x, w); },
     LENQUA_BAD_ARGUMENT, "alpha"},
    {"laguerre_mass_overflows",
     [](double* x, double* w) { return lenqua_laguerre_rule(5, 200.0, x, w); },
     LENQUA_OVERFLOW, "alpha"},
};

INSTANTIATE_TEST_SUITE_P(EveryFamily, CInterfaceParameters, ::testing::ValuesIn(kBadCalls),
                         [](const ::testing::TestParamInfo<BadCall>& info) {
                             // The name is a C string, while the generator has to return a
                             // std::string.
                             return std::string(info.param.name);
                         });

// The rules with weight forms: every form through the C functions, bit for bit the class's.
struct WeightFamily {
    std::string name;
    // As in Family the rule's parameters are bound, but form stays open so that one test can run
    // through all the forms. It is a plain int, which also lets a test pass values that are no
    // form.
    std::function<int(uint64_t n, int form, uint64_t i, double*, double*)> c_node;
    std::function<int(uint64_t n, int form, double*, double*)> c_rule;
    std::function<int(uint64_t n, int form, uint64_t start, uint64_t stop, double*, double*)>
        c_piece;
    // Takes a threshold instead of a form and writes the two ends of a slot range through its
    // pointers; the class returns the same two numbers as a pair.
    std::function<int(uint64_t n, double threshold, uint64_t*, uint64_t*)> c_significant;
    std::function<lenqua::Rule(uint64_t n, uint64_t start, uint64_t stop, lenqua::WeightForm)>
        cxx_piece;
    std::function<std::pair<uint64_t, uint64_t>(uint64_t n, double threshold)> cxx_significant;
};

void PrintTo(const WeightFamily& f, std::ostream* os) { *os << f.name; }

// The counterpart of family() for functions that take a form. The C order of arguments is n, the
// parameters, the form, then the index or range: for Laguerre with alpha 0.5 the node call becomes
// node(n, 0.5, form, i, x, w).
template <class R, class... P, class Node, class Whole, class Piece, class Significant>
WeightFamily weight_family(std::string name, std::tuple<P...> params, Node node, Whole rule,
                           Piece piece, Significant significant) {
    auto make = [params](uint64_t n) {
        return std::apply([n](P... p) { return R(n, p...); }, params);
    };
    WeightFamily f;
    f.name = std::move(name);
    f.c_node = [=](uint64_t n, int form, uint64_t i, double* x, double* w) {
        return std::apply([&](P... p) { return node(n, p..., form, i, x, w); }, params);
    };
    f.c_rule = [=](uint64_t n, int form, double* x, double* w) {
        return std::apply([&](P... p) { return rule(n, p..., form, x, w); }, params);
    };
    f.c_piece = [=](uint64_t n, int form, uint64_t start, uint64_t stop, double* x, double* w) {
        return std::apply([&](P... p) { return piece(n, p..., form, start, stop, x, w); },
                          params);
    };
    f.c_significant = [=](uint64_t n, double threshold, uint64_t* start, uint64_t* stop) {
        return std::apply([&](P... p) { return significant(n, p..., threshold, start, stop); },
                          params);
    };
    // The class takes the form last, after the range, whereas the C function takes it before.
    f.cxx_piece = [=](uint64_t n, uint64_t start, uint64_t stop, lenqua::WeightForm form) {
        return make(n).piece(start, stop, form);
    };
    f.cxx_significant = [=](uint64_t n, double threshold) {
        return make(n).significant(threshold);
    };
    return f;
}

const std::vector<WeightFamily>& weight_families() {
    static const std::vector<WeightFamily> all = [] {
        std::vector<WeightFamily> out;
// LENQUA_IF_WEIGHTS keeps the loop for rows whose form has weight forms and drops it for the
// others, whose _weights functions are then never named. The comma in [suffix, params] is not
// inside parentheses, so the preprocessor splits the loop there, and that macro has to accept a
// variable number of arguments.
#define LENQUA_WEIGHT_FAMILY(c_name, Class, form, declared, passed, description)                 \
    LENQUA_IF_WEIGHTS(                                                                            \
        form,                                                                                     \
        for (const auto& [suffix, params] : samples(static_cast<const lenqua::Class*>(nullptr))) { \
            out.push_back(weight_family<lenqua::Class>(                                           \
                #c_name + suffix, params, lenqua_##c_name##_node_weights,                         \
                lenqua_##c_name##_rule_weights, lenqua_##c_name##_piece_weights,                  \
                lenqua_##c_name##_significant));                                                  \
        })
        LENQUA_RULES(LENQUA_WEIGHT_FAMILY)
#undef LENQUA_WEIGHT_FAMILY
        return out;
    }();
    return all;
}

struct FormCase {
    int c_form;
    lenqua::WeightForm form;
};
// Pairs each C constant with its C++ enumerator by name, so the tests do not rely on the two
// having equal numeric values.
constexpr FormCase kForms[] = {{LENQUA_WEIGHTS_PLAIN, lenqua::WeightForm::plain},
                               {LENQUA_WEIGHTS_SCALED, lenqua::WeightForm::scaled},
                               {LENQUA_WEIGHTS_LOG, lenqua::WeightForm::log}};

class CInterfaceWeights : public ::testing::TestWithParam<WeightFamily> {};

// Checks the whole rule against the class for each form, then checks a piece and single nodes
// against that whole rule.
TEST_P(CInterfaceWeights, EveryFormMatchesTheClassBitForBit) {
    const WeightFamily& f = GetParam();
    for (const FormCase& c : kForms) {
        for (uint64_t n : {uint64_t{1}, uint64_t{7}, uint64_t{101}, uint64_t{1500}}) {
            Buffers whole(n);
            ASSERT_EQ(f.c_rule(n, c.c_form, whole.a.data(), whole.b.data()), LENQUA_OK);
            const lenqua::Rule expected = f.cxx_piece(n, 0, n, c.form);
            EXPECT_EQ(as_bits(whole.a), as_bits(expected.first)) << n;
            EXPECT_EQ(as_bits(whole.b), as_bits(expected.second)) << n;
            // An inner range that is never empty: 0 to 1 for n = 1, 2 to 6 for n = 7, 33 to 76 for
            // n = 101 and 500 to 1125 for n = 1500.
            const uint64_t start = n / 3;
            const uint64_t stop = n - n / 4;
            Buffers piece(stop - start);
            ASSERT_EQ(f.c_piece(n, c.c_form, start, stop, piece.a.data(), piece.b.data()),
                      LENQUA_OK);
            EXPECT_EQ(as_bits(piece.a),
                      std::vector<Bits>(whole.a.begin() + start, whole.a.begin() + stop));
            EXPECT_EQ(as_bits(piece.b),
                      std::vector<Bits>(whole.b.begin() + start, whole.b.begin() + stop));
            for (uint64_t i : {uint64_t{0}, n / 2, n - 1}) {
                double x = kUntouched;
                double weight = kUntouched;
                ASSERT_EQ(f.c_node(n, c.c_form, i, &x, &weight), LENQUA_OK);
                EXPECT_EQ(Bits{x}, Bits{whole.a[i]}) << n << " " << i;
                EXPECT_EQ(Bits{weight}, Bits{whole.b[i]}) << n << " " << i;
            }
        }
    }
}

// Besides agreeing with the class, each range must satisfy start <= stop <= n, so n = 0 can give
// only 0 and 0. At n = 2^40 the nodes and weights of a whole rule would fill 16 TiB, so the call
// cannot depend on storing them.
TEST_P(CInterfaceWeights, SignificantRangeIsTheClasss) {
    const WeightFamily& f = GetParam();
    for (uint64_t n : {uint64_t{0}, uint64_t{5}, uint64_t{1000}, uint64_t{1} << 40}) {
        for (double threshold : {0.0, DBL_MIN, 1e-100, 1e-3, 1e300}) {
            // Starting from 7 exposes a call that returns LENQUA_OK without writing when n is 0 or
            // 5, as stop would then exceed n.
            uint64_t start = 7;
            uint64_t stop = 7;
            ASSERT_EQ(f.c_significant(n, threshold, &start, &stop), LENQUA_OK);
            const auto expected = f.cxx_significant(n, threshold);
            EXPECT_EQ(start, expected.first) << n << " " << threshold;
            EXPECT_EQ(stop, expected.second) << n << " " << threshold;
            EXPECT_LE(start, stop);
            EXPECT_LE(stop, n);
        }
    }
}

TEST_P(CInterfaceWeights, RefusedCallsWriteNothing) {
    const WeightFamily& f = GetParam();
    const uint64_t n = 10;
    Buffers out(n);
    // The valid forms are 0, 1 and 2, so -1 and 3 are the nearest bad values on either side. 1000
    // has to stay last because the message checked after the loop quotes it.
    for (int form : {-1, 3, 1000}) {
        EXPECT_EQ(f.c_rule(n, form, out.a.data(), out.b.data()), LENQUA_BAD_ARGUMENT);
        EXPECT_EQ(f.c_piece(n, form, 0, 2, out.a.data(), out.b.data()), LENQUA_BAD_ARGUMENT);
        EXPECT_EQ(f.c_node(n, form, 0, out.a.data(), out.b.data()), LENQUA_BAD_ARGUMENT);
    }
    EXPECT_STREQ(lenqua_last_message(),
                 "form must be LENQUA_WEIGHTS_PLAIN (0), LENQUA_WEIGHTS_SCALED (1) or "
                 "LENQUA_WEIGHTS_LOG (2) (got 1000)");
    // From here on the form is valid, so the range, the index or the null pointer has to be what
    // causes the refusal.
    EXPECT_EQ(f.c_piece(n, LENQUA_WEIGHTS_LOG, 3, 11, out.a.data(), out.b.data()),
              LENQUA_OUT_OF_RANGE);
    EXPECT_EQ(f.c_node(n, LENQUA_WEIGHTS_SCALED, n, out.a.data(), out.b.data()),
              LENQUA_OUT_OF_RANGE);
    EXPECT_EQ(f.c_rule(n, LENQUA_WEIGHTS_SCALED, nullptr, out.b.data()), LENQUA_NULL_POINTER);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(f.c_piece(n, LENQUA_WEIGHTS_LOG, 4, 4, nullptr, nullptr), LENQUA_OK);

    uint64_t start = 7;
    uint64_t stop = 7;
    // -DBL_MIN is a tiny negative value, refused although a threshold of 0.0 is accepted in the
    // test above. NaN must be refused too, though it is neither below nor above zero.
    for (double threshold : {-1.0, -DBL_MIN, kNaN}) {
        EXPECT_EQ(f.c_significant(n, threshold, &start, &stop), LENQUA_BAD_ARGUMENT);
    }
    EXPECT_NE(std::string(lenqua_last_message()).find("threshold"), std::string::npos);
    EXPECT_EQ(f.c_significant(n, 1.0, nullptr, &stop), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_significant(n, 1.0, &start, nullptr), LENQUA_NULL_POINTER);
    // Neither the bad thresholds nor the calls with one null pointer may change the ends that
    // could have been written.
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(stop, 7u);
}

INSTANTIATE_TEST_SUITE_P(EveryRule, CInterfaceWeights, ::testing::ValuesIn(weight_families()),
                         [](const ::testing::TestParamInfo<WeightFamily>& info) {
                             return info.param.name;
                         });

// Calls that switch between parameters, fail in between, or follow lenqua_release_cache (which
// frees nothing now), and calls from several threads at once, all give the class's bits.
struct JacobiCall {
    uint64_t n;
    double alpha;
    double beta;
};

// Makes the same request through the C function and through a fresh class object, and compares
// both numbers bit for bit. A failed status counts as a mismatch, so k must lie within 1 to c.n.
bool jacobi_call_matches(const JacobiCall& c, uint64_t k) {
    double theta = kUntouched;
    double weight = kUntouched;
    if (lenqua_jacobi_pair(c.n, c.alpha, c.beta, k, &theta, &weight) != LENQUA_OK) return false;
    const lenqua::QuadPair p = lenqua::Jacobi(c.n, c.alpha, c.beta).pair(k);
    return Bits{theta} == Bits{p.theta} && Bits{weight} == Bits{p.weight};
}

TEST(CInterfaceJacobi, SwitchingParametersGivesEachRulesBits) {
    // Neighbouring entries differ in one respect: alpha and beta swapped, another order, a return
    // to the first set, and zeros that differ only in sign. A result kept from an earlier call
    // under too coarse a key would show up here. No order may exceed 8, the size of the buffers in
    // the loop.
    const JacobiCall calls[] = {{7, 0.5, 0.25}, {7, 0.25, 0.5}, {8, 0.5, 0.25},
                                {7, 0.5, 0.25}, {7, -0.0, 0.0}, {7, 0.0, 0.0}};
    for (const JacobiCall& c : calls) {
        EXPECT_TRUE(jacobi_call_matches(c, 2)) << c.n << " " << c.alpha << " " << c.beta;
        double x[8];
        double w[8];
        // A refused call between two good ones: alpha = -2 is out of range, and the next call must
        // still give the right bits for c.
        EXPECT_EQ(lenqua_jacobi_rule(c.n, -2.0, c.beta, x, w), LENQUA_BAD_ARGUMENT);
        EXPECT_TRUE(jacobi_call_matches(c, c.n));
        lenqua_release_cache();
        EXPECT_TRUE(jacobi_call_matches(c, 1));
    }
    double theta = 0;
    double weight = 0;
    // Two Gegenbauer calls that differ only in alpha check the same switching for a rule with one
    // parameter.
    ASSERT_EQ(lenqua_gegenbauer_pair(9, 0.75, 3, &theta, &weight), LENQUA_OK);
    EXPECT_EQ(Bits{theta}, Bits{lenqua::Gegenbauer(9, 0.75).pair(3).theta});
    ASSERT_EQ(lenqua_gegenbauer_pair(9, 1.75, 3, &theta, &weight), LENQUA_OK);
    EXPECT_EQ(Bits{weight}, Bits{lenqua::Gegenbauer(9, 1.75).pair(3).weight});
}

TEST(CInterfaceJacobi, ThreadsGetEachRulesBits) {
    const JacobiCall calls[] = {{150, 0.5, 0.25}, {150, 3.0, -0.5}, {40, 0.5, 0.25},
                                {2000, -0.75, 1.5}};
    // Worked out on this thread before any other starts, so the workers only read it. The pairs
    // asked for are c.n / 3: 50, 50, 13 and 666.
    std::vector<lenqua::QuadPair> expected;
    for (const JacobiCall& c : calls) {
        expected.push_back(lenqua::Jacobi(c.n, c.alpha, c.beta).pair(c.n / 3));
    }
    // Each thread adds only to its own element, so no lock is needed.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; the objects
        // captured by reference outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 4; ++i) {
                    // Each thread starts at a different entry: thread 0 takes 0, 1, 2, 3 and
                    // thread 1 takes 1, 2, 3, 0. Threads running in step therefore use different
                    // parameters at the same moment.
                    const int j = (t + i) % 4;
                    const JacobiCall& c = calls[j];
                    double theta = kUntouched;
                    double weight = kUntouched;
                    const int status =
                        lenqua_jacobi_pair(c.n, c.alpha, c.beta, c.n / 3, &theta, &weight);
                    const bool same = status == LENQUA_OK &&
                                      Bits{theta} == Bits{expected[j].theta} &&
                                      Bits{weight} == Bits{expected[j].weight};
                    mismatches[t] += same ? 0 : 1;
                }
            }
        });
    }
    // The counts may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(CInterfaceStatus, EveryStatusHasItsOwnMessage) {
    const int statuses[] = {LENQUA_OK,        LENQUA_BAD_ARGUMENT, LENQUA_OUT_OF_RANGE,
                            LENQUA_NULL_POINTER, LENQUA_OVERFLOW, LENQUA_NO_MEMORY,
                            LENQUA_INTERNAL_ERROR};
    std::set<std::string> messages;
    for (int status : statuses) {
        const char* message = lenqua_strerror(status);
        ASSERT_NE(message, nullptr);
        EXPECT_GT(std::strlen(message), 0u);
        messages.insert(message);
    }
    // The set drops duplicates, so its size equals the number of statuses only if no two share a
    // message.
    EXPECT_EQ(messages.size(), std::size(statuses));
    EXPECT_STREQ(lenqua_strerror(LENQUA_OK), "success");
    // Includes both extremes of int, so a lookup by status has to check its lower and its upper
    // bound.
    for (int other : {-1, 7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        EXPECT_STREQ(lenqua_strerror(other), "unknown status");
    }
}

TEST(CInterfaceStatus, TheLastMessageBelongsToTheCallingThread) {
    double x = 0;
    double w = 0;
    // Pair 6 of a 5-point rule fails and leaves a message on the main thread, which the rest of
    // the test expects to find unchanged.
    ASSERT_EQ(lenqua_legendre_pair(5, 6, &x, &w), LENQUA_OUT_OF_RANGE);
    std::string other;
    // The new thread reads its message before any call of its own has failed, so it must be empty.
    // It then fails in a different way, which must not replace the main thread's message. Joining
    // at once makes other safe to read afterwards.
    std::thread([&] {
        other = lenqua_last_message();
        EXPECT_EQ(lenqua_legendre_rule(3, nullptr, nullptr), LENQUA_NULL_POINTER);
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_STREQ(lenqua_last_message(), "k must satisfy 1 <= k <= n (got n=5, k=6)");
    // A successful call leaves the message of the last failure in place, as errno does.
    ASSERT_EQ(lenqua_legendre_pair(5, 5, &x, &w), LENQUA_OK);
    EXPECT_STREQ(lenqua_last_message(), "k must satisfy 1 <= k <= n (got n=5, k=6)");
}

// The same status is returned for a whole rule of order 2^64 - 1 and for a 5-point Jacobi rule
// whose weights overflow, so its text has to mention both slots and weights and must not blame the
// slot count alone.
TEST(CInterfaceStatus, OverflowCoversSlotsAndWeights) {
    const std::string message = lenqua_strerror(LENQUA_OVERFLOW);
    EXPECT_EQ(message.find("too many slots"), std::string::npos) << message;
    EXPECT_NE(message.find("slots"), std::string::npos) << message;
    EXPECT_NE(message.find("weights"), std::string::npos) << message;
}

TEST(CInterfaceStatus, VersionIsTheProjects) {
    // Compares the version the library reports at run time with the one compiled into the test as
    // a macro.
    EXPECT_STREQ(lenqua_version(), LENQUA_EXPECTED_VERSION);
}

}  // namespace
