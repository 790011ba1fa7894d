// libFuzzer harness over the C interface (lenqua/lenqua.h): every lenqua_* function, called
// with orders, indices, parameters (NaN, infinities, -1, subnormals, 1e15 and beyond, raw bits),
// weight forms and thresholds (any int, any double), buffer sizes and NULL buffers decoded from
// the input. Each call must return the status that
// the header's preconditions give, in their order, or a documented status where the header
// leaves room (a Jacobi rule whose weights overflow); on failure it must have written nothing,
// and on success exactly its slots, each finite and in order. A broken rule prints the call and
// aborts, so libFuzzer saves the input that caused it.
//
// Built with clang -fsanitize=fuzzer,address,undefined by tools/reliability, like fuzz_core.cpp.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <lenqua/lenqua.h>

namespace {

using std::uint64_t;

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();

// Most slots written per call here, so that an input runs in about a millisecond; requests
// beyond it are made with NULL buffers, which must then be refused.
constexpr uint64_t kMaxSlots = 2048;
// Guard slots on each side of a buffer: they must keep their bits whatever the call returns.
constexpr uint64_t kGuard = 8;
// A signalling NaN that no result may take: finite values never match it.
constexpr uint64_t kSentinelBits = 0x7ff4dead0badf00dULL;
// The largest parameter the Jacobi rules take, and the largest for which every order is
// promised to succeed here (above it the set-up refuses orders above 400, and the weights may
// overflow).
constexpr double kMaxParameter = 1e15;
constexpr double kSafeParameter = 30.0;
// The Jacobi set-up marches over about a^2 / (4 pi) zeros per end for a parameter a above 30,
// so its time grows like a^2: valid parameters above this are brought down to it (by their
// square root, repeatedly), to keep every input within milliseconds. Invalid ones (above
// 1e15, NaN, infinite, -1 and below) and the weights' overflow stay covered.
constexpr double kLargestMarched = 64.0;

// kLaguerre: alpha > -1 on [0, inf); the rules of kind kLaguerre and kReal (Hermite) have no
// angle form and nodes beyond [-1, 1].
enum class Kind { kPlain, kEnd, kAlpha, kAlphaBeta, kReal, kLaguerre };

struct Params {
    int end;
    double alpha;
    double beta;
};

using PairFn = int (*)(uint64_t, const Params&, uint64_t, double*, double*);
using NodeFn = PairFn;
using RuleFn = int (*)(uint64_t, const Params&, double*, double*);
using SlotsFn = int (*)(uint64_t, const Params&, uint64_t, uint64_t, double*, double*);
// The weight forms of the rules on unbounded intervals: the same with a form first.
using FormNodeFn = int (*)(uint64_t, const Params&, int, uint64_t, double*, double*);
using FormRuleFn = int (*)(uint64_t, const Params&, int, double*, double*);
using FormSlotsFn = int (*)(uint64_t, const Params&, int, uint64_t, uint64_t, double*, double*);
using SignificantFn = int (*)(uint64_t, const Params&, double, uint64_t*, uint64_t*);

struct Family {
    const char* name;
    Kind kind;
    uint64_t min_order;
    double mass;  // the weights' sum, for the rules without parameters
    PairFn pair;
    NodeFn node;
    RuleFn rule;
    SlotsFn piece;
    SlotsFn angles;
    FormNodeFn node_weights = nullptr;
    FormRuleFn rule_weights = nullptr;
    FormSlotsFn piece_weights = nullptr;
    SignificantFn significant = nullptr;
};

#define LENQUA_FUZZ_PLAIN(name, min, mass)                                                    \
    Family {                                                                                  \
        #name, Kind::kPlain, min, mass,                                                       \
            [](uint64_t n, const Params&, uint64_t k, double* t, double* w) {                 \
                return lenqua_##name##_pair(n, k, t, w);                                      \
            },                                                                                \
            [](uint64_t n, const Params&, uint64_t i, double* x, double* w) {                 \
                return lenqua_##name##_node(n, i, x, w);                                      \
            },                                                                                \
            [](uint64_t n, const Params&, double* x, double* w) {                             \
                return lenqua_##name##_rule(n, x, w);                                         \
            },                                                                                \
            [](uint64_t n, const Params&, uint64_t a, uint64_t b, double* x, double* w) {     \
                return lenqua_##name##_piece(n, a, b, x, w);                                  \
            },                                                                                \
            [](uint64_t n, const Params&, uint64_t a, uint64_t b, double* t, double* w) {     \
                return lenqua_##name##_angles(n, a, b, t, w);                                 \
            }                                                                                 \
    }

#define LENQUA_FUZZ_WITH(name, kind, min, ...)                                                \
    Family {                                                                                  \
        #name, kind, min, 0.0,                                                                \
            [](uint64_t n, const Params& p, uint64_t k, double* t, double* w) {               \
                return lenqua_##name##_pair(n, __VA_ARGS__, k, t, w);                         \
            },                                                                                \
            [](uint64_t n, const Params& p, uint64_t i, double* x, double* w) {               \
                return lenqua_##name##_node(n, __VA_ARGS__, i, x, w);                         \
            },                                                                                \
            [](uint64_t n, const Params& p, double* x, double* w) {                           \
                return lenqua_##name##_rule(n, __VA_ARGS__, x, w);                            \
            },                                                                                \
            [](uint64_t n, const Params& p, uint64_t a, uint64_t b, double* x, double* w) {   \
                return lenqua_##name##_piece(n, __VA_ARGS__, a, b, x, w);                     \
            },                                                                                \
            [](uint64_t n, const Params& p, uint64_t a, uint64_t b, double* t, double* w) {   \
                return lenqua_##name##_angles(n, __VA_ARGS__, a, b, t, w);                    \
            }                                                                                 \
    }

#define LENQUA_FUZZ_NODES(name, kind, mass, ...)                                              \
    Family {                                                                                  \
        #name, kind, 0, mass, nullptr,                                                        \
            [](uint64_t n, const Params& p, uint64_t i, double* x, double* w) {               \
                (void)p;                                                                      \
                return lenqua_##name##_node(n __VA_ARGS__, i, x, w);                          \
            },                                                                                \
            [](uint64_t n, const Params& p, double* x, double* w) {                           \
                (void)p;                                                                      \
                return lenqua_##name##_rule(n __VA_ARGS__, x, w);                             \
            },                                                                                \
            [](uint64_t n, const Params& p, uint64_t a, uint64_t b, double* x, double* w) {   \
                (void)p;                                                                      \
                return lenqua_##name##_piece(n __VA_ARGS__, a, b, x, w);                      \
            },                                                                                \
            nullptr,                                                                          \
            [](uint64_t n, const Params& p, int f, uint64_t i, double* x, double* w) {        \
                (void)p;                                                                      \
                return lenqua_##name##_node_weights(n __VA_ARGS__, f, i, x, w);               \
            },                                                                                \
            [](uint64_t n, const Params& p, int f, double* x, double* w) {                    \
                (void)p;                                                                      \
                return lenqua_##name##_rule_weights(n __VA_ARGS__, f, x, w);                  \
            },                                                                                \
            [](uint64_t n, const Params& p, int f, uint64_t a, uint64_t b, double* x,         \
               double* w) {                                                                   \
                (void)p;                                                                      \
                return lenqua_##name##_piece_weights(n __VA_ARGS__, f, a, b, x, w);           \
            },                                                                                \
            [](uint64_t n, const Params& p, double t, uint64_t* a, uint64_t* b) {             \
                (void)p;                                                                      \
                return lenqua_##name##_significant(n __VA_ARGS__, t, a, b);                   \
            }                                                                                 \
    }

const Family kFamilies[] = {
    LENQUA_FUZZ_PLAIN(legendre, 0, 2.0),
    LENQUA_FUZZ_PLAIN(lobatto, 2, 2.0),
    LENQUA_FUZZ_WITH(radau, Kind::kEnd, 1, p.end),
    LENQUA_FUZZ_PLAIN(chebyshev_t, 0, kPi),
    LENQUA_FUZZ_PLAIN(chebyshev_u, 0, kPi / 2),
    LENQUA_FUZZ_PLAIN(chebyshev_v, 0, kPi),
    LENQUA_FUZZ_PLAIN(chebyshev_w, 0, kPi),
    LENQUA_FUZZ_WITH(jacobi, Kind::kAlphaBeta, 0, p.alpha, p.beta),
    LENQUA_FUZZ_WITH(gegenbauer, Kind::kAlpha, 0, p.alpha),
    LENQUA_FUZZ_NODES(hermite, Kind::kReal, 1.7724538509055159, ),
    LENQUA_FUZZ_NODES(hermite_e, Kind::kReal, 2.5066282746310002, ),
    LENQUA_FUZZ_NODES(laguerre, Kind::kLaguerre, 0.0, , p.alpha),
};
constexpr int kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

enum class Op { kPair, kRule, kPiece, kAngles, kNode, kNodeWeights, kRuleWeights, kPieceWeights,
                kSignificant };
const char* const kOpNames[] = {"pair", "rule", "piece", "angles", "node", "node_weights",
                                "rule_weights", "piece_weights", "significant"};
constexpr int kOpCount = 9;

struct Call {
    const Family* family;
    Op op;
    uint64_t n;
    Params params;
    uint64_t a;  // k for pairs, i for nodes, start for pieces and angles
    uint64_t b;  // stop
    bool null_first;
    bool null_second;
    int form;          // of the _weights functions
    double threshold;  // of _significant
};

// The node-form call that a weight-form call mirrors (its x bit for bit, and its w too when the
// form is plain).
Op base_op(Op op) {
    switch (op) {
        case Op::kNodeWeights: return Op::kNode;
        case Op::kRuleWeights: return Op::kRule;
        case Op::kPieceWeights: return Op::kPiece;
        default: return op;
    }
}

bool is_weights_op(Op op) {
    return op == Op::kNodeWeights || op == Op::kRuleWeights || op == Op::kPieceWeights;
}

[[noreturn]] void fail(const char* what, const Call& c, int status, uint64_t slot) {
    std::fprintf(stderr,
                 "broken: %s\n  in lenqua_%s_%s(n=%llu, end=%d, alpha=%a, beta=%a, form=%d, "
                 "threshold=%a, a=%llu, b=%llu, first=%s, second=%s): status %d (%s), message "
                 "\"%s\", slot %llu\n",
                 what, c.family->name, kOpNames[static_cast<int>(c.op)],
                 static_cast<unsigned long long>(c.n), c.params.end, c.params.alpha,
                 c.params.beta, c.form, c.threshold, static_cast<unsigned long long>(c.a),
                 static_cast<unsigned long long>(c.b), c.null_first ? "NULL" : "buffer",
                 c.null_second ? "NULL" : "buffer", status, lenqua_strerror(status),
                 lenqua_last_message(), static_cast<unsigned long long>(slot));
    std::abort();
}

#define CHECK(condition, call, status, slot)                        \
    do {                                                            \
        if (!(condition)) fail(#condition, call, status, slot);     \
    } while (0)

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double sentinel() {
    double s;
    std::memcpy(&s, &kSentinelBits, sizeof s);
    return s;
}

bool is_sentinel(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == kSentinelBits;
}

double from_bits(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A rule parameter: one of the values where the domains and the algorithms change, anything
// from -1 to 50, or any bit pattern.
double draw_parameter(FuzzedDataProvider& in) {
    static const double kSpecial[] = {
        kNaN, -kNaN, kInf, -kInf, -1.0, std::nextafter(-1.0, 0.0), -0.999, -0.5,
        std::nextafter(-0.5, 0.0), std::nextafter(-0.5, -1.0), -0.0, 0.0, 5e-324, -5e-324,
        std::numeric_limits<double>::min(), 0.5, 1.0, 1.5, 20.0, 30.0, 100.0, 700.0, 2000.0,
        1e6, kMaxParameter, std::nextafter(kMaxParameter, kInf), 1e300,
        std::numeric_limits<double>::max()};
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return kSpecial[in.ConsumeIntegralInRange<std::size_t>(
                0, sizeof kSpecial / sizeof kSpecial[0] - 1)];
        case 1:
            return in.ConsumeFloatingPointInRange<double>(-1.0, 50.0);
        default:
            return from_bits(in.ConsumeIntegral<uint64_t>());
    }
}

// Whether the total weight 2^(a+b+1) Gamma(a+1) Gamma(b+1) / Gamma(a+b+2) of valid parameters
// lies well beyond the largest double, so that the set-up refuses them before any march.
bool mass_overflows(double a, double b) {
    if (!(a > -1.0 && b > -1.0 && a <= kMaxParameter && b <= kMaxParameter)) return false;
    const double log_mass = (a + b + 1.0) * std::log(2.0) + std::lgamma(a + 1.0) +
                            std::lgamma(b + 1.0) - std::lgamma(a + b + 2.0);
    return log_mass > 720.0;
}

int draw_end(FuzzedDataProvider& in) {
    static const int kEnds[] = {-1, 1, -1, 1, 0, 2, -2, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()};
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int>();
    return kEnds[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kEnds / sizeof kEnds[0] - 1)];
}

// An order: small, medium, next to a power of two, or anything.
uint64_t draw_order(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange<uint64_t>(0, 110);
        case 1:
            return in.ConsumeIntegralInRange<uint64_t>(0, 5000);
        case 2: {
            const int bits = in.ConsumeIntegralInRange<int>(0, 63);
            return (uint64_t{1} << bits) + in.ConsumeIntegralInRange<uint64_t>(0, 4) - 2;
        }
        default:
            return in.ConsumeIntegral<uint64_t>();
    }
}

// An index of order n: inside (near the ends or the middle, or anywhere), or at or beyond
// the bounds.
uint64_t draw_index(FuzzedDataProvider& in, uint64_t n) {
    const uint64_t offset = in.ConsumeIntegralInRange<uint64_t>(0, 3);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return offset;
        case 1:
            return n - offset;
        case 2:
            return n / 2 + offset;
        case 3:
            return n + offset;
        case 4:
            return n == 0 ? 0 : in.ConsumeIntegralInRange<uint64_t>(0, n);
        default:
            return in.ConsumeIntegral<uint64_t>();
    }
}

// The status the header's preconditions give, in their order; `certain` is false where a
// Jacobi set-up with large parameters may also refuse the order or overflow.
struct Expected {
    int status;
    bool certain;
};

Expected expected_status(const Call& c) {
    const Family& f = *c.family;
    const Params& p = c.params;
    bool certain = true;
    if (c.n < f.min_order) return {LENQUA_BAD_ARGUMENT, true};
    switch (f.kind) {
        case Kind::kPlain:
        case Kind::kReal:
            break;
        case Kind::kLaguerre:
            if (!(p.alpha > -1.0) || !std::isfinite(p.alpha)) return {LENQUA_BAD_ARGUMENT, true};
            certain = p.alpha <= kSafeParameter;  // Gamma(alpha + 1) overflows near 171.6
            break;
        case Kind::kEnd:
            if (p.end != -1 && p.end != 1) return {LENQUA_BAD_ARGUMENT, true};
            break;
        case Kind::kAlpha: {
            if (!(p.alpha > -0.5) || !std::isfinite(p.alpha)) return {LENQUA_BAD_ARGUMENT, true};
            const double e = p.alpha - 0.5;  // -1 just above alpha = -1/2: refused too
            if (!(e > -1.0) || e > kMaxParameter) return {LENQUA_BAD_ARGUMENT, true};
            certain = e <= kSafeParameter;
            break;
        }
        case Kind::kAlphaBeta:
            if (!(p.alpha > -1.0) || !(p.beta > -1.0) || !std::isfinite(p.alpha) ||
                !std::isfinite(p.beta)) {
                return {LENQUA_BAD_ARGUMENT, true};
            }
            if (p.alpha > kMaxParameter || p.beta > kMaxParameter) {
                return {LENQUA_BAD_ARGUMENT, true};
            }
            certain = std::fmax(p.alpha, p.beta) <= kSafeParameter;
            break;
    }
    if (is_weights_op(c.op) && c.form != LENQUA_WEIGHTS_PLAIN && c.form != LENQUA_WEIGHTS_SCALED &&
        c.form != LENQUA_WEIGHTS_LOG) {
        return {LENQUA_BAD_ARGUMENT, certain};
    }
    if (c.op == Op::kSignificant) {
        if (!(c.threshold >= 0.0)) return {LENQUA_BAD_ARGUMENT, certain};
        return {c.null_first || c.null_second ? LENQUA_NULL_POINTER : LENQUA_OK, certain};
    }
    uint64_t count = 0;
    switch (base_op(c.op)) {
        case Op::kPair:
            if (c.a == 0 || c.a > c.n) return {LENQUA_OUT_OF_RANGE, certain};
            return {c.null_first || c.null_second ? LENQUA_NULL_POINTER : LENQUA_OK, certain};
        case Op::kNode:
            if (c.a >= c.n) return {LENQUA_OUT_OF_RANGE, certain};
            return {c.null_first || c.null_second ? LENQUA_NULL_POINTER : LENQUA_OK, certain};
        case Op::kRule:
            count = c.n;
            break;
        case Op::kPiece:
        case Op::kAngles:
            if (c.a > c.b || c.b > c.n) return {LENQUA_OUT_OF_RANGE, certain};
            count = c.b - c.a;
            break;
        default:
            break;
    }
    if (count > LENQUA_MAX_SLOTS) return {LENQUA_OVERFLOW, certain};
    if (count > 0 && (c.null_first || c.null_second)) return {LENQUA_NULL_POINTER, certain};
    return {LENQUA_OK, certain};
}

// A buffer of `slots` doubles between guard slots, all set to the sentinel; data() is NULL
// when the call is to get NULL.
class Buffer {
public:
    Buffer(uint64_t slots, bool null)
        : slots_(slots), null_(null), store_(null ? 0 : slots + 2 * kGuard, sentinel()) {}
    double* data() { return null_ ? nullptr : store_.data() + kGuard; }
    const double* values() const { return null_ ? nullptr : store_.data() + kGuard; }
    bool untouched() const {
        return std::all_of(store_.begin(), store_.end(), is_sentinel);
    }
    bool guards_intact() const {
        if (null_) return true;
        for (uint64_t i = 0; i < kGuard; ++i) {
            if (!is_sentinel(store_[i]) || !is_sentinel(store_[kGuard + slots_ + i])) {
                return false;
            }
        }
        return true;
    }

private:
    uint64_t slots_;
    bool null_;
    std::vector<double> store_;
};

int invoke(const Call& c, double* first, double* second) {
    switch (c.op) {
        case Op::kNodeWeights:
            return c.family->node_weights(c.n, c.params, c.form, c.a, first, second);
        case Op::kRuleWeights:
            return c.family->rule_weights(c.n, c.params, c.form, first, second);
        case Op::kPieceWeights:
            return c.family->piece_weights(c.n, c.params, c.form, c.a, c.b, first, second);
        case Op::kPair:
            return c.family->pair(c.n, c.params, c.a, first, second);
        case Op::kRule:
            return c.family->rule(c.n, c.params, first, second);
        case Op::kPiece:
            return c.family->piece(c.n, c.params, c.a, c.b, first, second);
        case Op::kNode:
            return c.family->node(c.n, c.params, c.a, first, second);
        default:
            return c.family->angles(c.n, c.params, c.a, c.b, first, second);
    }
}

// Whether the rule's weights are all positive doubles: always for the rules without
// parameters, and for the Jacobi rules of moderate parameters and orders (elsewhere the
// weights near an end may underflow to zero).
bool weights_positive(const Call& c) {
    // On the unbounded intervals the outer weights fall below the doubles from some 100 nodes.
    if (c.family->kind == Kind::kReal || c.family->kind == Kind::kLaguerre) return c.n <= 100;
    if (c.family->kind != Kind::kAlpha && c.family->kind != Kind::kAlphaBeta) return true;
    const double a = c.family->kind == Kind::kAlpha ? c.params.alpha - 0.5 : c.params.alpha;
    const double b = c.family->kind == Kind::kAlpha ? c.params.alpha - 0.5 : c.params.beta;
    return c.n <= 1000000 && std::fmax(a, b) <= 30.0;
}

// The successful call's values: finite, in range and in order; a piece's weights and a pair
// are those of the angles of the same nodes, bit for bit.
void check_values(const Call& c, const Buffer& first, const Buffer& second, uint64_t count) {
    const double* u = first.values();
    const double* w = second.values();
    const bool positive = weights_positive(c);
    const bool spaced = c.n <= 1000000;  // nodes further apart than their rounding
    // Where nodes lie closer together than their accuracy, neighbours may come out of order by
    // as much: within the 4 ulp that the rules on unbounded intervals state (neighbours 0.01 ulp
    // apart rounded 1 ulp out of order in a Hermite piece of n = 2^61), and within the about
    // 6e-16 absolute of the rules on [-1, 1] (next to x = 0 of Lobatto(8e17) the nodes lie 4e-18
    // apart); 2e-15 leaves room.
    const bool unbounded = c.family->angles == nullptr;
    constexpr double kCrowdedSlack = 2e-15;
    for (uint64_t s = 0; s < count; ++s) {
        CHECK(std::isfinite(u[s]) && std::isfinite(w[s]), c, LENQUA_OK, s);
        CHECK(positive ? w[s] > 0.0 : w[s] >= 0.0, c, LENQUA_OK, s);
        if (c.family->angles == nullptr) {
            if (c.family->kind == Kind::kLaguerre) CHECK(u[s] > 0.0, c, LENQUA_OK, s);
        } else if (c.op == Op::kRule || c.op == Op::kPiece || c.op == Op::kNode) {
            CHECK(u[s] >= -1.0 && u[s] <= 1.0, c, LENQUA_OK, s);
        } else {
            CHECK(u[s] >= 0.0 && u[s] <= kPi, c, LENQUA_OK, s);
        }
        if (s > 0 && spaced) {
            CHECK(u[s - 1] < u[s], c, LENQUA_OK, s);
        } else if (s > 0 && unbounded) {
            const double below = std::fabs(u[s - 1]);
            CHECK(u[s] >= u[s - 1] - 4.0 * (std::nextafter(below, HUGE_VAL) - below), c, LENQUA_OK, s);
        } else if (s > 0) {
            CHECK(u[s] >= u[s - 1] - kCrowdedSlack, c, LENQUA_OK, s);
        }
    }
    if (c.op == Op::kPair && count == 1) {
        double theta = 0.0, weight = 0.0;
        const int status = c.family->angles(c.n, c.params, c.a - 1, c.a, &theta, &weight);
        CHECK(status == LENQUA_OK, c, status, 0);
        CHECK(same_bits(theta, u[0]) && same_bits(weight, w[0]), c, LENQUA_OK, 0);
    }
    if (c.op == Op::kNode && count == 1) {
        // Node i is slot i of the whole rule: the piece [i, i + 1) bit for bit.
        double x = 0.0, weight = 0.0;
        const int status = c.family->piece(c.n, c.params, c.a, c.a + 1, &x, &weight);
        CHECK(status == LENQUA_OK, c, status, 0);
        CHECK(same_bits(x, u[0]) && same_bits(weight, w[0]), c, LENQUA_OK, 0);
    }
    if ((c.op == Op::kPiece || c.op == Op::kRule) && count > 0 && c.family->angles != nullptr) {
        // Slots start ... stop - 1 are the nodes k = n - start ... n - stop + 1.
        const uint64_t start = c.op == Op::kRule ? 0 : c.a;
        std::vector<double> theta(count), v(count);
        const int status =
            c.family->angles(c.n, c.params, c.n - start - count, c.n - start, theta.data(),
                             v.data());
        CHECK(status == LENQUA_OK, c, status, 0);
        for (uint64_t s = 0; s < count; ++s) {
            CHECK(same_bits(v[count - 1 - s], w[s]), c, LENQUA_OK, s);
        }
    }
    if (c.op == Op::kRule && count > 0 && c.family->mass > 0.0) {
        long double sum = 0.0L;
        for (uint64_t s = 0; s < count; ++s) sum += w[s];
        const double error = std::fabs(static_cast<double>(sum) - c.family->mass);
        CHECK(error <= 1e-13 * c.family->mass, c, LENQUA_OK, 0);
    }
}

// A weight-form call's values: the nodes bit for bit those of the node-form call, and the
// weights those too (plain), positive and finite (scaled; Laguerre's not NaN, and 0 or +inf
// where w e^x falls below or exceeds the doubles) or finite (log).
void check_weight_forms(const Call& c, const Buffer& first, const Buffer& second, uint64_t count) {
    const double* u = first.values();
    const double* w = second.values();
    Call plain = c;
    plain.op = base_op(c.op);
    std::vector<double> x(count), v(count);
    const int status = invoke(plain, x.data(), v.data());
    CHECK(status == LENQUA_OK, c, status, 0);
    for (uint64_t s = 0; s < count; ++s) {
        CHECK(same_bits(u[s], x[s]), c, LENQUA_OK, s);
        switch (c.form) {
            case LENQUA_WEIGHTS_PLAIN:
                CHECK(same_bits(w[s], v[s]), c, LENQUA_OK, s);
                break;
            case LENQUA_WEIGHTS_SCALED:
                // Laguerre's w e^x is w itself next to x = 0, where it falls below the doubles
                // for large alpha and n (log w about -800 at alpha = 20, n = 2^63).
                if (c.family->kind == Kind::kLaguerre) {
                    CHECK(w[s] >= 0.0, c, LENQUA_OK, s);
                } else {
                    CHECK(w[s] > 0.0 && std::isfinite(w[s]), c, LENQUA_OK, s);
                }
                break;
            default:
                CHECK(std::isfinite(w[s]), c, LENQUA_OK, s);
        }
    }
}

// A significant range: inside [0, n], the plain weights of its end slots above the threshold and
// those of the slots just outside it not.
void check_significant(const Call& c, uint64_t start, uint64_t stop) {
    CHECK(start <= stop && stop <= c.n, c, LENQUA_OK, start);
    const auto weight = [&](uint64_t slot) {
        double x = 0.0, w = 0.0;
        const int status = c.family->node(c.n, c.params, slot, &x, &w);
        CHECK(status == LENQUA_OK, c, status, slot);
        return w;
    };
    if (start < stop) {
        CHECK(weight(start) > c.threshold && weight(stop - 1) > c.threshold, c, LENQUA_OK, start);
    }
    if (start > 0 && start < stop) CHECK(!(weight(start - 1) > c.threshold), c, LENQUA_OK, start);
    if (stop < c.n && start < stop) CHECK(!(weight(stop) > c.threshold), c, LENQUA_OK, stop);
}

// Set LENQUA_FUZZ_TRACE to print each call before it is made (to see which one hangs).
const bool kTrace = std::getenv("LENQUA_FUZZ_TRACE") != nullptr;

void check_call(Call c) {
    const Expected expected = expected_status(c);
    if (kTrace) {
        std::fprintf(stderr, "lenqua_%s_%s(n=%llu, end=%d, alpha=%a, beta=%a, a=%llu, b=%llu)\n",
                     c.family->name, kOpNames[static_cast<int>(c.op)],
                     static_cast<unsigned long long>(c.n), c.params.end, c.params.alpha,
                     c.params.beta, static_cast<unsigned long long>(c.a),
                     static_cast<unsigned long long>(c.b));
    }
    if (c.op == Op::kSignificant) {
        constexpr uint64_t kUnset = 0x5e11715e11715e11ULL;
        uint64_t start = kUnset, stop = kUnset;
        const int status = c.family->significant(c.n, c.params, c.threshold,
                                                 c.null_first ? nullptr : &start,
                                                 c.null_second ? nullptr : &stop);
        CHECK(expected.certain ? status == expected.status
                               : status == expected.status || status == LENQUA_BAD_ARGUMENT ||
                                     status == LENQUA_OVERFLOW || status == LENQUA_NO_MEMORY,
              c, status, 0);
        if (status != LENQUA_OK) {
            CHECK(start == kUnset && stop == kUnset, c, status, 0);
            return;
        }
        check_significant(c, start, stop);
        return;
    }
    const Op base = base_op(c.op);
    uint64_t count = 0;
    if (expected.status == LENQUA_OK) {
        count = base == Op::kPair || base == Op::kNode ? 1 : base == Op::kRule ? c.n : c.b - c.a;
        if (count > kMaxSlots) {
            // Too many slots to hold here: the call must refuse NULL buffers instead.
            c.null_first = true;
            check_call(c);
            return;
        }
    }
    const bool single = base == Op::kPair || base == Op::kNode;
    Buffer first(single ? 1 : count, c.null_first);
    Buffer second(single ? 1 : count, c.null_second);
    const int status = invoke(c, first.data(), second.data());
    CHECK(first.guards_intact() && second.guards_intact(), c, status, 0);
    if (expected.certain) {
        CHECK(status == expected.status, c, status, 0);
    } else if (status != expected.status) {
        // A set-up with large parameters may refuse the order, or find the weights overflow.
        CHECK(status == LENQUA_BAD_ARGUMENT || status == LENQUA_OVERFLOW ||
                  status == LENQUA_NO_MEMORY,
              c, status, 0);
    }
    CHECK(std::strcmp(lenqua_strerror(status), "unknown status") != 0, c, status, 0);
    if (status != LENQUA_OK) {
        CHECK(first.untouched() && second.untouched(), c, status, 0);
        const char* message = lenqua_last_message();
        CHECK(message != nullptr && message[0] != '\0', c, status, 0);
        CHECK(std::strlen(message) < 512 && std::strchr(message, '\n') == nullptr, c, status,
              0);
        return;
    }
    if (is_weights_op(c.op)) {
        check_weight_forms(c, first, second, count);
    } else {
        check_values(c, first, second, count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int choice = in.ConsumeIntegralInRange<int>(0, kOpCount * kFamilyCount + 1);
    if (choice >= kOpCount * kFamilyCount) {
        // The functions without a rule.
        if (choice == kOpCount * kFamilyCount) lenqua_release_cache();
        const char* text = lenqua_strerror(in.ConsumeIntegral<int>());
        if (text == nullptr || lenqua_version() == nullptr || lenqua_last_message() == nullptr) {
            std::abort();
        }
        return 0;
    }
    Call c{};
    c.family = &kFamilies[choice / kOpCount];
    c.op = static_cast<Op>(choice % kOpCount);
    if (c.family->angles == nullptr) {
        // A rule without the angle form: its pairs and angles are nodes and pieces.
        if (c.op == Op::kPair) c.op = Op::kNode;
        if (c.op == Op::kAngles) c.op = Op::kPiece;
    }
    if (c.family->node_weights == nullptr) {
        // A rule without weight forms: those calls are its node-form calls.
        c.op = c.op == Op::kSignificant ? Op::kRule : base_op(c.op);
    }
    const Op base = base_op(c.op);
    c.n = base == Op::kRule && in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(0, 300)
                                                : draw_order(in);
    c.params.end = draw_end(in);
    c.params.alpha = draw_parameter(in);
    c.params.beta = draw_parameter(in);
    const double shift = c.family->kind == Kind::kAlpha ? 0.5 : 0.0;  // Gegenbauer's alpha
    if (!mass_overflows(c.params.alpha - shift, shift > 0.0 ? c.params.alpha - shift
                                                             : c.params.beta)) {
        for (double* p : {&c.params.alpha, &c.params.beta}) {
            while (*p > kLargestMarched && *p - shift <= kMaxParameter) *p = std::sqrt(*p);
        }
    }
    // Mostly the three forms, now and then any int; thresholds where ranges change, or any bits.
    c.form = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<int>()
                                                       : in.ConsumeIntegralInRange<int>(0, 2);
    static const double kThresholds[] = {0.0, -0.0, 5e-324, std::numeric_limits<double>::min(),
                                         1e-300, 1e-16, 0.5, 1.0, 1e300, kInf, -kInf, kNaN,
                                         -1.0, -5e-324};
    c.threshold = in.ConsumeBool()
                      ? kThresholds[in.ConsumeIntegralInRange<std::size_t>(
                            0, sizeof kThresholds / sizeof kThresholds[0] - 1)]
                      : from_bits(in.ConsumeIntegral<uint64_t>());
    if (base == Op::kPair || base == Op::kNode) {
        c.a = draw_index(in, c.n);
    } else if (base != Op::kRule && base != Op::kSignificant) {
        if (in.ConsumeBool()) {
            // A piece that fits: start anywhere, up to the largest count held here.
            c.a = draw_index(in, c.n) % (c.n + (c.n < kMaxU64 ? 1 : 0));
            c.b = c.a + std::min(c.n - c.a, in.ConsumeIntegralInRange<uint64_t>(0, kMaxSlots));
        } else {
            c.a = draw_index(in, c.n);
            c.b = draw_index(in, c.n);
        }
    }
    // NULL buffers now and then (a rare draw, so that most calls have buffers to fill).
    c.null_first = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    c.null_second = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    check_call(c);
    // The same call again: nothing may be kept between calls that changes its result.
    if (in.ConsumeBool()) check_call(c);
    return 0;
}
