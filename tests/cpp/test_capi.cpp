// The C interface (lenqua/lenqua.h): bit for bit the C++ classes for every rule, and a status,
// never a crash or a write, for every precondition that fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "exact.hpp"
#include <lenqua/lenqua.h>
#include <lenqua/lenqua.hpp>

using lenqua_test::Bits;

namespace {

using std::uint64_t;

// Every function of the C interface is noexcept when seen from C++.
static_assert(noexcept(lenqua_legendre_rule(0, nullptr, nullptr)));
static_assert(noexcept(lenqua_strerror(0)));

// One rule family with fixed parameters, seen through both interfaces: the C functions with
// the parameters bound, and the C++ class built from the same parameters.
struct Family {
    std::string name;
    uint64_t min_n;  // the smallest order the family has
    std::function<int(uint64_t n, uint64_t k, double*, double*)> c_pair;
    std::function<int(uint64_t n, double*, double*)> c_rule;
    std::function<int(uint64_t n, uint64_t start, uint64_t stop, double*, double*)> c_piece;
    std::function<int(uint64_t n, uint64_t start, uint64_t stop, double*, double*)> c_angles;
    std::function<lenqua::QuadPair(uint64_t n, uint64_t k)> cxx_pair;
    std::function<lenqua::Rule(uint64_t n, uint64_t start, uint64_t stop)> cxx_piece;
    std::function<lenqua::Rule(uint64_t n, uint64_t start, uint64_t stop)> cxx_angles;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

template <class R, class... P>
Family family(std::string name, uint64_t min_n, std::tuple<P...> params,
              int (*pair)(uint64_t, P..., uint64_t, double*, double*),
              int (*rule)(uint64_t, P..., double*, double*),
              int (*piece)(uint64_t, P..., uint64_t, uint64_t, double*, double*),
              int (*angles)(uint64_t, P..., uint64_t, uint64_t, double*, double*)) {
    auto make = [params](uint64_t n) {
        return std::apply([n](P... p) { return R(n, p...); }, params);
    };
    Family f;
    f.name = std::move(name);
    f.min_n = min_n;
    f.c_pair = [=](uint64_t n, uint64_t k, double* t, double* w) {
        return std::apply([&](P... p) { return pair(n, p..., k, t, w); }, params);
    };
    f.c_rule = [=](uint64_t n, double* x, double* w) {
        return std::apply([&](P... p) { return rule(n, p..., x, w); }, params);
    };
    f.c_piece = [=](uint64_t n, uint64_t start, uint64_t stop, double* x, double* w) {
        return std::apply([&](P... p) { return piece(n, p..., start, stop, x, w); }, params);
    };
    f.c_angles = [=](uint64_t n, uint64_t start, uint64_t stop, double* t, double* w) {
        return std::apply([&](P... p) { return angles(n, p..., start, stop, t, w); }, params);
    };
    f.cxx_pair = [=](uint64_t n, uint64_t k) { return make(n).pair(k); };
    f.cxx_piece = [=](uint64_t n, uint64_t start, uint64_t stop) {
        return make(n).piece(start, stop);
    };
    f.cxx_angles = [=](uint64_t n, uint64_t start, uint64_t stop) {
        return make(n).angles(start, stop);
    };
    return f;
}

// Every rule of the C interface, with parameters that take each family's different paths.
const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        family<lenqua::Legendre>("legendre", 0, std::tuple<>{}, lenqua_legendre_pair,
                                 lenqua_legendre_rule, lenqua_legendre_piece,
                                 lenqua_legendre_angles),
    };
    return all;
}

// A value no computation returns, to see which slots a call wrote.
constexpr double kUntouched = -1234.5;

struct Buffers {
    explicit Buffers(uint64_t count) : a(count, kUntouched), b(count, kUntouched) {}
    std::vector<double> a, b;
    bool untouched() const {
        for (const auto* v : {&a, &b}) {
            for (double d : *v) {
                if (Bits{d} != Bits{kUntouched}) return false;
            }
        }
        return true;
    }
};

std::vector<Bits> as_bits(const std::vector<double>& v) { return {v.begin(), v.end()}; }
std::vector<Bits> as_bits(const lenqua::Array& v) { return {v.begin(), v.end()}; }

class CInterface : public ::testing::TestWithParam<Family> {};

// Orders below, at and above the tables, and one large enough for the parallel loop.
constexpr uint64_t kOrders[] = {1, 2, 3, 7, 100, 101, 1500};

TEST_P(CInterface, WholeRulesMatchTheClassBitForBit) {
    const Family& f = GetParam();
    for (uint64_t n : kOrders) {
        if (n < f.min_n) continue;
        Buffers out(n);
        ASSERT_EQ(f.c_rule(n, out.a.data(), out.b.data()), LENQUA_OK) << "n=" << n;
        const lenqua::Rule expected = f.cxx_piece(n, 0, n);
        EXPECT_EQ(as_bits(out.a), as_bits(expected.first)) << "n=" << n;
        EXPECT_EQ(as_bits(out.b), as_bits(expected.second)) << "n=" << n;
    }
}

TEST_P(CInterface, PiecesAndAnglesMatchTheClassBitForBit) {
    const Family& f = GetParam();
    const uint64_t n = 1500;
    const std::pair<uint64_t, uint64_t> ranges[] = {{0, 0}, {0, 1}, {3, 1030}, {700, 1500},
                                                    {1499, 1500}, {1500, 1500}};
    for (auto [start, stop] : ranges) {
        Buffers piece(stop - start);
        ASSERT_EQ(f.c_piece(n, start, stop, piece.a.data(), piece.b.data()), LENQUA_OK);
        const lenqua::Rule expected = f.cxx_piece(n, start, stop);
        EXPECT_EQ(as_bits(piece.a), as_bits(expected.first)) << start << ".." << stop;
        EXPECT_EQ(as_bits(piece.b), as_bits(expected.second)) << start << ".." << stop;

        Buffers angles(stop - start);
        ASSERT_EQ(f.c_angles(n, start, stop, angles.a.data(), angles.b.data()), LENQUA_OK);
        const lenqua::Rule expected_angles = f.cxx_angles(n, start, stop);
        EXPECT_EQ(as_bits(angles.a), as_bits(expected_angles.first)) << start << ".." << stop;
        EXPECT_EQ(as_bits(angles.b), as_bits(expected_angles.second)) << start << ".." << stop;
    }
}

TEST_P(CInterface, PairsMatchTheClassBitForBit) {
    const Family& f = GetParam();
    for (uint64_t n : kOrders) {
        if (n < f.min_n) continue;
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

TEST_P(CInterface, IndicesOutsideTheRuleWriteNothing) {
    const Family& f = GetParam();
    const uint64_t n = 10;
    double theta = kUntouched;
    double weight = kUntouched;
    EXPECT_EQ(f.c_pair(n, 0, &theta, &weight), LENQUA_OUT_OF_RANGE);
    EXPECT_EQ(f.c_pair(n, n + 1, &theta, &weight), LENQUA_OUT_OF_RANGE);
    EXPECT_STREQ(lenqua_last_message(), "k must satisfy 1 <= k <= n (got n=10, k=11)");
    EXPECT_EQ(f.c_pair(n, std::numeric_limits<uint64_t>::max(), &theta, &weight),
              LENQUA_OUT_OF_RANGE);
    EXPECT_EQ(Bits{theta}, Bits{kUntouched});
    EXPECT_EQ(Bits{weight}, Bits{kUntouched});

    const std::pair<uint64_t, uint64_t> bad[] = {{0, n + 1}, {5, 4}, {n + 1, n + 1},
                                                 {0, std::numeric_limits<uint64_t>::max()}};
    for (auto [start, stop] : bad) {
        Buffers out(n + 1);
        EXPECT_EQ(f.c_piece(n, start, stop, out.a.data(), out.b.data()), LENQUA_OUT_OF_RANGE)
            << start << ".." << stop;
        EXPECT_EQ(f.c_angles(n, start, stop, out.a.data(), out.b.data()), LENQUA_OUT_OF_RANGE)
            << start << ".." << stop;
        EXPECT_TRUE(out.untouched());
    }
    EXPECT_STREQ(lenqua_last_message(),
                 "start and stop must satisfy 0 <= start <= stop <= n (got n=10, start=0, "
                 "stop=18446744073709551615)");
}

TEST_P(CInterface, NullBuffersGiveAStatusUnlessNothingIsWritten) {
    const Family& f = GetParam();
    const uint64_t n = std::max<uint64_t>(f.min_n, 4);
    Buffers out(n);
    double value = kUntouched;
    EXPECT_EQ(f.c_rule(n, nullptr, out.b.data()), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_rule(n, out.a.data(), nullptr), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_piece(n, 1, 2, nullptr, nullptr), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_angles(n, 0, n, out.a.data(), nullptr), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_pair(n, 1, nullptr, &value), LENQUA_NULL_POINTER);
    EXPECT_EQ(f.c_pair(n, 1, &value, nullptr), LENQUA_NULL_POINTER);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(Bits{value}, Bits{kUntouched});
    // Empty pieces write nothing and accept NULL.
    EXPECT_EQ(f.c_piece(n, 2, 2, nullptr, nullptr), LENQUA_OK);
    EXPECT_EQ(f.c_angles(n, n, n, nullptr, nullptr), LENQUA_OK);
}

TEST_P(CInterface, MoreSlotsThanAnyBufferGiveOverflow) {
    const Family& f = GetParam();
    const uint64_t n = std::numeric_limits<uint64_t>::max();
    double x = kUntouched;
    double w = kUntouched;
    // Orders this large exist (pieces of them can be made) but their whole rule cannot.
    EXPECT_EQ(f.c_rule(n, &x, &w), LENQUA_OVERFLOW);
    EXPECT_EQ(f.c_piece(n, 0, LENQUA_MAX_SLOTS + 1, &x, &w), LENQUA_OVERFLOW);
    EXPECT_EQ(Bits{x}, Bits{kUntouched});
    ASSERT_EQ(f.c_piece(n, n - 1, n, &x, &w), LENQUA_OK);
    const lenqua::Rule last = f.cxx_piece(n, n - 1, n);
    EXPECT_EQ(Bits{x}, Bits{last.first[0]});
    EXPECT_EQ(Bits{w}, Bits{last.second[0]});
}

INSTANTIATE_TEST_SUITE_P(EveryRule, CInterface, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return info.param.name;
                         });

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
    EXPECT_EQ(messages.size(), std::size(statuses));
    EXPECT_STREQ(lenqua_strerror(LENQUA_OK), "success");
    for (int other : {-1, 7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        EXPECT_STREQ(lenqua_strerror(other), "unknown status");
    }
}

TEST(CInterfaceStatus, TheLastMessageBelongsToTheCallingThread) {
    double x = 0;
    double w = 0;
    ASSERT_EQ(lenqua_legendre_pair(5, 6, &x, &w), LENQUA_OUT_OF_RANGE);
    std::string other;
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

TEST(CInterfaceStatus, VersionIsTheProjects) {
    EXPECT_STREQ(lenqua_version(), LENQUA_EXPECTED_VERSION);
}

}  // namespace
