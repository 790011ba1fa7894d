// The four Gauss-Chebyshev rules from their closed forms (lenqua/chebyshev.hpp): pair k and slot s
// of the n-point rule, inlined into the generic fill. Internal to the core.
//
// With c the angle step, node k = 1 ... n by ascending angle, x = cos(theta):
//   T  theta_k = (k - 1/2) c, c = pi/n          w_k = c
//   U  theta_k = k c,         c = pi/(n + 1)    w_k = c sin^2(theta_k)
//   W  theta_k = k c,         c = pi/(n + 1/2)  w_k = 2c s^2, s = sin(theta_k/2)
//   V  theta_k = (k - 1/2) c, c = pi/(n + 1/2)  the mirror image of W: x_k = -x'_{n+1-k},
//                                               w_k = w'_{n+1-k}
//
// Every angle is formed in double-double from an exact integer and a double-double unit, already
// reduced to [0, pi/4] (its complement to pi/2 or pi is itself an integer multiple of the unit),
// and its sine and cosine are evaluated in double-double (common/sincos.hpp: a table at the
// multiples of 1/64 and short series, independent of the C library, within 2e-20 relative).
// Each node, weight and angle is then that value rounded once, so within about half a unit in
// the last place of the exact one, relative, for every order (every x is the cosine of its own
// angle): the first kind's weight is pi/n rounded once. T and U compute the far half from the
// near half (x_{n+1-k} = -x_k, the same weight, bit for bit); V from W. In a whole rule of T of
// even order or U of odd order two pairs share each reduced angle (quarter), one computation. In
// T of odd order and U of even order from n = 512 on, the far quarter of the pairs (next to x =
// 0) has reduced angles a + h, h the half step, of the near quarter's angles a: their sine and
// cosine are a's turned by h (a double-double rotation, exact in its leading products, its
// terms in h^2 a summed in double), for node(i), pieces and whole rules alike, so that a whole
// rule takes one sine and cosine for two pairs there too. Each pair costs a constant amount of
// work for every n up to 2^64 - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/arithmetic.hpp"
#include "common/constants.hpp"
#include "common/sincos.hpp"
#include "common/fill.hpp"
#include "lenqua/chebyshev.hpp"
#include "lenqua/rule.hpp"
#include "lenqua/threads.hpp"

#include "chebyshev/vector8.hpp"

namespace lenqua::chebyshev {

using detail::DD;
using detail::dd_from_u64;

constexpr DD kPiDD{detail::kPi, detail::kPiLow};

// Indices of angles: up to 2^66 for the largest orders (4k against 2n + 1).
__extension__ typedef unsigned __int128 Index;

// m exactly as a double-double (m < 2^66: 34 and 32 bits, each an exact double).
inline DD dd_from_index(Index m) {
    const double high = static_cast<double>(static_cast<std::uint64_t>(m >> 32)) * 0x1p32;
    const double low = static_cast<double>(static_cast<std::uint64_t>(m & 0xFFFFFFFFu));
    return detail::quick_two_sum(high, low);
}

// unit m in double-double, for an angle unit (a fraction of pi) and an exact index m.
inline DD angle_of(DD unit, Index m) {
    if (m < (Index{1} << 53)) return unit * static_cast<double>(static_cast<std::uint64_t>(m));
    return unit * dd_from_index(m);
}

using Kind = ChebyshevKind;

// Two slots that come from one computation (Kernel::quarter).
struct QuarterNodes {
    Node low, high;
};

// The angle step pi / (n + b): b = 0 for T, 1 for U, 1/2 for V and W. Below 2^52 the divisor d
// = n + b is an exact double: q1 = pi.hi / d, the remainder pi.hi - q1 d exactly (a product's
// error, from a fused multiply-add on a processor with FMA, else Dekker's split: the same bits),
// then q2 = (remainder + pi.lo) / d; q1 + q2 within about 2^-105 relative, in a short chain of
// dependent operations (most of a small rule's fixed cost). Beyond, the double-double quotient.
template <Kind K, bool Fused = false>
inline DD angle_step_of(std::uint64_t n) {
    const double b = K == Kind::T ? 0.0 : K == Kind::U ? 1.0 : 0.5;
    if (n < (std::uint64_t{1} << 52)) {
        const double d = static_cast<double>(n) + b;
        const double q1 = kPiDD.hi / d;
        const DD p = detail::exact_product<Fused>(q1, d);
        const double remainder = ((kPiDD.hi - p.hi) - p.lo) + kPiDD.lo;
        return detail::quick_two_sum(q1, remainder / d);
    }
    return kPiDD / (dd_from_u64(n) + b);
}
#if LENQUA_WIDE_VECTORS
template <Kind K>
LENQUA_TARGET_FMA DD angle_step_fused(std::uint64_t n) {
    return angle_step_of<K, true>(n);
}
#endif
template <Kind K>
inline DD angle_step(std::uint64_t n) {
#if LENQUA_WIDE_VECTORS
    if (detail::fused_products()) return angle_step_fused<K>(n);
#endif
    return angle_step_of<K>(n);
}

// Below this order every index of an angle (at most 2n + 1) is an exact double and fits in 64
// bits, so the index arithmetic needs no 128-bit integers and no splitting.
constexpr std::uint64_t kShortFrom = std::uint64_t{1} << 51;
// Below this order every index is below 2^27 and every reduced index m below 2^26, its own upper
// half in the split product: 32-bit signed index arithmetic (which SSE2 converts to doubles,
// packed, so that the fill's loop vectorises), and unit m takes two fewer products and no split.
constexpr std::uint64_t kSmallFrom = std::uint64_t{1} << 24;
// From this order on, T of odd order and U of even order take their far quarter by rotation
// (Kernel's Rotated): its half step h is small enough that the rotation's terms in h^2, summed
// in double, stay far below the error of the sine and cosine themselves.
constexpr std::uint64_t kRotatedFrom = 512;

// Whether the n-point rule of kind K takes the far quarter of its pairs by rotation.
template <Kind K>
constexpr bool rotated_order(std::uint64_t n) {
    return n >= kRotatedFrom && ((K == Kind::T && n % 2 == 1) || (K == Kind::U && n % 2 == 0));
}

// Pair k and slot s of the n-point rule of kind K, its index arithmetic in I (std::int32_t below
// kSmallFrom, std::uint64_t below kShortFrom, Index beyond): the same bits for every I. Fused:
// the errors of exact products from fused multiply-adds, the same bits again, for the fill's
// loops on AVX-512 (fused()). Rotated: the kernel of the orders rotated_order gives, whose far
// quarter comes by rotation (quarter below).
template <Kind K, class I, bool Fused = false, bool Rotated = false>
struct Kernel {
    // The first kind's angles are far cheaper than a node x: a team pays off only later.
    static constexpr std::uint64_t kAnglesTeamFrom =
        K == Kind::T ? kChebyshevTAnglesTeamFrom : kTeamFrom;
    static constexpr std::uint64_t kSlotsTeamFrom = kChebyshevTeamFrom;
    static constexpr std::uint64_t kWideSlotsTeamFrom =
        K == Kind::T   ? kChebyshevTWideTeamFrom
        : K == Kind::U ? kChebyshevUWideTeamFrom
                       : kChebyshevWideTeamFrom;
    // T and U: slot n - 1 - s is slot s mirrored, bit for bit (the fill computes each pair once).
    static constexpr bool kMirrorSymmetric = K == Kind::T || K == Kind::U;
    // Every operation is a plain rounded one: the fill may run it on wider vectors.
    static constexpr bool kWideVectors = true;
    // T of even order and U of odd order: the far pair of a quarter has its near partner's
    // reduced angle (quarter_groups below).
    static constexpr bool kQuarterShared = K == Kind::T || K == Kind::U;

    std::uint64_t n;
    DD step;
    // Rotated: sin h and cos h - 1 of the half step h, each in double-double.
    DD turn_sin{0.0, 0.0}, turn_cos{0.0, 0.0};

    // The empty rule (n = 0) has no step: it never computes a node.
    explicit Kernel(std::uint64_t order)
        : n(order), step(order == 0 ? DD{0.0, 0.0} : angle_step<K>(order)) {
        if (Rotated) {
            // h < 2^-8 (kRotatedFrom): sin h = h + h^3 (-1/6 + h^2 (1/120 - h^2 / 5040)) and
            // cos h - 1 = -h^2/2 + h^4 (1/24 - h^2 / 720), h^2/2 exact and the rest in double,
            // the first terms left out below 1e-25 relative.
            const DD h{0.5 * step.hi, 0.5 * step.lo};
            const double h2 = h.hi * h.hi;
            const double sin_tail =
                (h.hi * h2) * (-1.0 / 6.0 + h2 * (1.0 / 120.0 - h2 * (1.0 / 5040.0)));
            turn_sin = detail::quick_two_sum(h.hi, h.lo + sin_tail);
            const DD square = detail::two_prod(h.hi, h.hi);
            const double cos_tail = (h2 * h2) * (1.0 / 24.0 - h2 * (1.0 / 720.0));
            turn_cos = detail::quick_two_sum(-0.5 * square.hi,
                                             (-0.5 * square.lo - h.hi * h.lo) + cos_tail);
        }
    }
    Kernel(std::uint64_t order, DD angle_step, DD sin_h, DD cos_h)
        : n(order), step(angle_step), turn_sin(sin_h), turn_cos(cos_h) {}

    // The same kernel with fused products, for loops compiled for AVX-512 alone.
    template <bool F = Fused, std::enable_if_t<!F, int> = 0>
    Kernel<K, I, true, Rotated> fused() const {
        return {n, step, turn_sin, turn_cos};
    }

    std::uint64_t size() const { return n; }

    QuadPair pair(std::uint64_t k) const {
        // T and V: theta_k = (k - 1/2) c; U and W: k c.
        const DD index = (K == Kind::T || K == Kind::V) ? dd_from_u64(k - 1) + 0.5 : dd_from_u64(k);
        const double theta = (step * index).hi;
        if (K == Kind::T) return {theta, step.hi};
        if (K == Kind::U) return {theta, any_symmetric(k).weight};
        if (K == Kind::W) return {theta, fourth_kind(k).weight};
        return {theta, fourth_kind(n + 1 - k).weight};
    }

    // Inlined into the fill's loop with what it calls, so that the loop vectorises (the growth
    // limits of a unit this size would otherwise leave calls in it). Rotated: every slot but the
    // turned ones (split_range).
    [[gnu::always_inline]] Node slot(std::uint64_t s) const {
        if (K == Kind::V) {
            const Node p = fourth_kind(s + 1);
            return {-p.x, p.weight};
        }
        return K == Kind::W ? fourth_kind(n - s) : symmetric(n - s);
    }

    // Rotated: the turned slots, by rotation, apart from the others (the fill's kSplitSlots).
    static constexpr bool kSplitSlots = Rotated;

    // The turned slots of the lower half, t - g < s <= t (t = quarter_top(), g =
    // quarter_groups()): [first, second); their mirrors n - 1 - s are turned too.
    std::pair<std::uint64_t, std::uint64_t> split_range() const {
        const std::uint64_t t = quarter_top();
        return {t + 1 - quarter_groups(), t + 1};
    }

    // A turned slot s (or its mirror): bit for bit the high node of quarter(t - s).
    [[gnu::always_inline]] Node split_slot(std::uint64_t slot_index) const {
        const bool far = slot_index < n / 2;
        const I i = static_cast<I>(far ? slot_index : n - 1 - slot_index);
        const Node p = turned(static_cast<I>(quarter_top()) - i);
        return {far ? p.x : -p.x, p.weight};
    }

    // T and U: the middle slot of an odd order, theta = pi/2: x = +0 and the weight c (U: c
    // sin^2 = c, whose sum c.hi + c.lo rounded once is c.hi), bit for bit slot(n / 2).
    template <bool R = kMirrorSymmetric, std::enable_if_t<R, int> = 0>
    Node middle_slot() const {
        return {0.0, step.hi};
    }

    // Any slot, for node(i).
    Node node_slot(std::uint64_t s) const {
        if (K == Kind::T || K == Kind::U) return any_symmetric(n - s);
        return slot(s);
    }

    // With h = n / 2 pairs of slots, slot s < h is node i = s of the far half: theta = step/2 p
    // with p = 2s + 1 (T) or 2s + 2 (U), and pi/2 - theta = step/2 (N - p). For T of even order
    // (N = n) and U of odd order (N = n + 1), N - p is the p of slot h - 1 - s: the cosine of
    // one reduced angle is the node of one slot, its sine that of the other. Slots s with
    // 2p < N (below pi/4): (n + 1) / 4 of T, n / 4 of U; none for the other orders.
    //
    // Rotated (T of odd order, U of even order, from kRotatedFrom on): slot t - s, t =
    // quarter_top(), has pi/2 - theta = step/2 p + h with p = 2s + 1 (T) or 2s + 2 (U) and h the
    // half step, so its sine and cosine are those of slot s's angle turned by h: slot s below
    // pi/4 and t - s > s, that is s < h / 2 of T (h = (n - 1) / 2 pairs) and (h - 1) / 2 of U.
    std::uint64_t quarter_groups() const {
        if (Rotated) return K == Kind::T ? (n - 1) / 4 : (n / 2 - 1) / 2;
        if (K == Kind::T) return n % 2 == 0 ? (n + 1) / 4 : 0;
        if (K == Kind::U) return n % 2 == 1 ? n / 4 : 0;
        return 0;
    }

    // The partner t - s of slot s: h - 1 for the shared angles and T's rotation, h - 2 for U's.
    std::uint64_t quarter_top() const { return n / 2 - (Rotated && K == Kind::U ? 2 : 1); }

    // Slots s and t - s for s < quarter_groups(): bit for bit slot(s) and slot(t - s).
    [[gnu::always_inline]] QuarterNodes quarter(std::uint64_t slot_index) const {
        const I i = static_cast<I>(slot_index);
        const DD h{0.5 * step.hi, 0.5 * step.lo};
        const DD angle = multiple(h, 2 * i + (K == Kind::T ? 1 : 2));
        if constexpr (Rotated) {
            DD s, c;
            if constexpr (K == Kind::T) {
                detail::sin_and_cos_dd<Fused>(angle, s, c);
                return {{-c.hi, step.hi}, {-turned_sin(s, c).hi, step.hi}};
            } else {
                detail::sin_cos_dd<Fused>(angle, s, c);
                return {{-c.hi, second_kind_weight(s)}, turned(s, c)};
            }
        } else if constexpr (K == Kind::T) {
            DD s, c;
            detail::sin_and_cos_dd<Fused>(angle, s, c);
            return {{-c.hi, step.hi}, {-s.hi, step.hi}};
        } else {
            DD rs, rc;
            detail::sin_cos_dd<Fused>(angle, rs, rc);
            return {{-rc.hi, second_kind_weight(rs)}, {-rs.hi, second_kind_weight(rc)}};
        }
    }

#if LENQUA_WIDE_VECTORS
    // The first and second kinds on the AVX-512 path (vector8.hpp): the fill's loops over mirror
    // pairs and over quarters hand-vectorised, eight at a time, bit for bit theirs. Each block's
    // angles and table rows are taken one block ahead of its series (vector8::run_blocks), and a
    // run of fewer than eight goes by slot and quarter.
    static constexpr bool kMirrorRun =
        (K == Kind::T || K == Kind::U) && Fused && sizeof(I) == sizeof(std::int32_t);
    static constexpr bool kQuarterRun = kMirrorRun;
    static constexpr std::uint64_t kQuarterRunTeamFrom =
        K == Kind::T ? kChebyshevTQuartersTeamFrom : kChebyshevUQuartersTeamFrom;

    // Mirror pairs s = from ... to - 1 (s < n / 2: node n - s of the far half, x = -cos theta
    // reduced as in symmetric) of a piece from slot start on: slots s if which has
    // detail::kMirrorNear, their mirrors n - 1 - s if it has detail::kMirrorFar.
    template <bool R = kMirrorRun, std::enable_if_t<R, int> = 0>
    LENQUA_TARGET_AVX512 void mirror_run(std::uint64_t from, std::uint64_t to, double* xs,
                                         double* ws, std::uint64_t start,
                                         unsigned which) const {
        const std::uint64_t last = n - 1 - start;
        const bool near = which & detail::kMirrorNear, far = which & detail::kMirrorFar;
        if (to - from < 8) {
            for (std::uint64_t s = from; s < to; ++s) {
                const Node p = slot(s);
                if (near) {
                    xs[s - start] = p.x;
                    ws[s - start] = p.weight;
                }
                if (far) {
                    xs[last - s] = -p.x;
                    ws[last - s] = p.weight;
                }
            }
            return;
        }
        using namespace vector8;
        const Constants k(step);
        const __m512i order = _mm512_set1_epi64(static_cast<long long>(n + (K == Kind::T ? 0 : 1)));
        const auto begin = [&](std::uint64_t s) LENQUA_VECTOR8_LAMBDA {
            const __m512i si =
                _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(s)), k.lanes);
            const __m512i p = _mm512_add_epi64(_mm512_add_epi64(si, si),
                                               _mm512_set1_epi64(K == Kind::T ? 1 : 2));
            const __mmask8 low = _mm512_cmple_epi64_mask(_mm512_add_epi64(p, p), order);
            const Offset o = offset(k, _mm512_mask_blend_epi64(low, _mm512_sub_epi64(order, p), p));
            // T, sin_or_cos_dd: the cosine's rows from kSinCosLast + 1 on.
            const Rows r = K == Kind::T ? rows(&detail::kSinOrCosRows.row[0][0],
                                               _mm512_mask_add_epi64(o.j, low, o.j, k.cos_rows))
                                        : rows(&detail::kSinCosTable[0][0], o.j);
            return Started{o, r, low};
        };
        // cos theta (x negated) and the weights of mirror pairs s ... s + 7.
        const auto end = [&](std::uint64_t s, const Started& b) LENQUA_VECTOR8_LAMBDA {
            __m512d x, w;
            if constexpr (K == Kind::T) {
                x = from_row(b.r.p, b.r.p_lo, b.r.q, b.r.q_lo, b.o).hi;
                w = k.weight;
            } else {
                const Pair sine = sin_of(b.r, b.o), cosine = cos_of(b.r, b.o);
                x = _mm512_mask_blend_pd(b.low, sine.hi, cosine.hi);
                w = vector8::second_kind_weight(k, _mm512_mask_blend_pd(b.low, cosine.hi, sine.hi),
                                                _mm512_mask_blend_pd(b.low, cosine.lo, sine.lo));
            }
            if (near) {
                _mm512_storeu_pd(xs + (s - start), negate(x));
                _mm512_storeu_pd(ws + (s - start), w);
            }
            if (far) {
                _mm512_storeu_pd(xs + (last - s - 7), reverse(x));
                _mm512_storeu_pd(ws + (last - s - 7), reverse(w));
            }
        };
        run_blocks(from, to, begin, end);
    }

    // Quarters s = from ... to - 1, written as the fill writes quarter(s): the slots in mask
    // (detail::QuarterSlots) of a piece from slot start on.
    template <bool R = kQuarterRun, std::enable_if_t<R, int> = 0>
    LENQUA_TARGET_AVX512 void quarter_run(std::uint64_t from, std::uint64_t to, double* xs,
                                          double* ws, std::uint64_t start, unsigned mask) const {
        const std::uint64_t t = quarter_top();
        if (to - from < 8) {
            for (std::uint64_t s = from; s < to; ++s) {
                const auto [low, high] = quarter(s);
                detail::store_quarter_of(xs, ws, n, t, s, start, mask, low, high);
            }
            return;
        }
        using namespace vector8;
        const Constants k(step);
        const Turn turn(turn_sin, turn_cos);
        const auto begin = [&](std::uint64_t s) LENQUA_VECTOR8_LAMBDA {
            const __m512i si =
                _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(s)), k.lanes);
            const __m512i p = _mm512_add_epi64(_mm512_add_epi64(si, si),
                                               _mm512_set1_epi64(K == Kind::T ? 1 : 2));
            const Offset o = offset(k, p);
            // T, sin_and_cos_dd: the sine's rows; U, sin_cos_dd: the table's.
            const Rows r = rows(K == Kind::T ? &detail::kSinOrCosRows.row[0][0]
                                             : &detail::kSinCosTable[0][0],
                                o.j);
            return Started{o, r, 0};
        };
        // quarter(s + i): the low node to slots s + i and n - 1 - s - i, the high one to t - s - i
        // and n - 1 - t + s + i.
        const auto end = [&](std::uint64_t s, const Started& b) LENQUA_VECTOR8_LAMBDA {
            __m512d low_x, low_w, high_x, high_w;
            if constexpr (K == Kind::T) {
                const Pair c = from_row(b.r.q, b.r.q_lo, negate(b.r.p), negate(b.r.p_lo), b.o);
                const Pair sine = from_row(b.r.p, b.r.p_lo, b.r.q, b.r.q_lo, b.o);
                low_x = negate(c.hi);
                high_x = negate(Rotated ? vector8::turned_sin(turn, sine, c).hi : sine.hi);
                low_w = high_w = k.weight;
            } else {
                const Pair sine = sin_of(b.r, b.o), cosine = cos_of(b.r, b.o);
                low_x = negate(cosine.hi);
                low_w = vector8::second_kind_weight(k, sine.hi, sine.lo);
                if constexpr (Rotated) {
                    const Pair turned = vector8::turned_cos(turn, sine, cosine);
                    high_x = negate(vector8::turned_sin(turn, sine, cosine).hi);
                    high_w = vector8::second_kind_weight(k, turned.hi, turned.lo);
                } else {
                    high_x = negate(sine.hi);
                    high_w = vector8::second_kind_weight(k, cosine.hi, cosine.lo);
                }
            }
            if (mask & detail::kQuarterLow) {
                _mm512_storeu_pd(xs + (s - start), low_x);
                _mm512_storeu_pd(ws + (s - start), low_w);
            }
            if (mask & detail::kQuarterLowMirror) {
                _mm512_storeu_pd(xs + (n - 8 - s - start), reverse(negate(low_x)));
                _mm512_storeu_pd(ws + (n - 8 - s - start), K == Kind::T ? low_w : reverse(low_w));
            }
            if (mask & detail::kQuarterHigh) {
                _mm512_storeu_pd(xs + (t - 7 - s - start), reverse(high_x));
                _mm512_storeu_pd(ws + (t - 7 - s - start),
                                 K == Kind::T ? high_w : reverse(high_w));
            }
            if (mask & detail::kQuarterHighMirror) {
                _mm512_storeu_pd(xs + (n - 1 - t + s - start), negate(high_x));
                _mm512_storeu_pd(ws + (n - 1 - t + s - start), high_w);
            }
        };
        run_blocks(from, to, begin, end);
    }
#endif

private:
    // Node k of T or U: turned where Rotated gives (slots t - g < i <= t of the far half and
    // their mirrors), else symmetric(k).
    Node any_symmetric(std::uint64_t node) const {
        if constexpr (Rotated) {
            const std::uint64_t i = node - 1 <= n - node ? node - 1 : n - node;
            const auto [first, second] = split_range();
            if (i >= first && i < second) {
                const Node p = turned(static_cast<I>(quarter_top() - i));
                return {node - 1 <= n - node ? -p.x : p.x, p.weight};
            }
        }
        return symmetric(node);
    }

    // The far-half slot t - s of quarter(s) (Rotated): the angle of slot s turned by h.
    [[gnu::always_inline]] Node turned(I source) const {
        const DD h{0.5 * step.hi, 0.5 * step.lo};
        const DD angle = multiple(h, 2 * source + (K == Kind::T ? 1 : 2));
        DD s, c;
        if constexpr (K == Kind::T) {
            detail::sin_and_cos_dd<Fused>(angle, s, c);
            return {-turned_sin(s, c).hi, step.hi};
        } else {
            detail::sin_cos_dd<Fused>(angle, s, c);
            return turned(s, c);
        }
    }

    // U: the far-half node whose reduced angle is a + h, from s = sin a and c = cos a.
    [[gnu::always_inline]] Node turned(DD s, DD c) const {
        return {-turned_sin(s, c).hi, second_kind_weight(turned_cos(s, c))};
    }

    // sin(a + h) and cos(a + h) from s = sin a and c = cos a (a + h <= pi/4, a >= h): s + c sin h
    // + s (cos h - 1) and c - s sin h + c (cos h - 1), the leading products exact (s >= c sin h
    // and c >= s sin h, so each head is an exact quick sum), the rest below about h^2 a summed
    // in double.
    [[gnu::always_inline]] DD turned_sin(DD s, DD c) const {
        const DD cs = detail::exact_product<Fused>(c.hi, turn_sin.hi);
        const DD head = detail::quick_two_sum(s.hi, cs.hi);
        const double tail = (cs.lo + s.lo) + ((c.hi * turn_sin.lo + c.lo * turn_sin.hi) +
                                              s.hi * turn_cos.hi);
        return detail::quick_two_sum(head.hi, head.lo + tail);
    }
    [[gnu::always_inline]] DD turned_cos(DD s, DD c) const {
        const DD ss = detail::exact_product<Fused>(s.hi, turn_sin.hi);
        const DD head = detail::quick_two_sum(c.hi, -ss.hi);
        const double tail = (c.lo - ss.lo) + (c.hi * turn_cos.hi -
                                              (s.hi * turn_sin.lo + s.lo * turn_sin.hi));
        return detail::quick_two_sum(head.hi, head.lo + tail);
    }

    // c sin^2 rounded once: the products exact in their high parts, the rest summed last.
    [[gnu::always_inline]] double second_kind_weight(DD sin) const {
        const DD s2 = detail::exact_product<Fused>(sin.hi, sin.hi);
        const double s2_low = s2.lo + 2.0 * (sin.hi * sin.lo);
        const DD w = detail::exact_product<Fused>(step.hi, s2.hi);
        return w.hi + (w.lo + (step.hi * s2_low + step.lo * s2.hi));
    }

    // unit m for a reduced index 1 <= m < 2^66, the same bits for every index type: below 2^26
    // the split of m is m and 0, so the terms of 0 drop out of the exact product.
    [[gnu::always_inline]] static DD multiple(DD unit, I m) {
        if constexpr (sizeof(I) == sizeof(std::uint32_t)) {
            const double b = static_cast<double>(m);
            double p, e;
            if constexpr (Fused) {
                const DD product = detail::exact_product<true>(unit.hi, b);
                p = product.hi, e = product.lo;
            } else {
                p = unit.hi * b;
                double ah, al;
                detail::split(unit.hi, ah, al);
                e = (ah * b - p) + al * b;
            }
            return detail::quick_two_sum(p, e + unit.lo * b);
        } else if constexpr (sizeof(I) == sizeof(std::uint64_t)) {
            return unit * static_cast<double>(m);
        } else {
            return angle_of(unit, m);
        }
    }

    // T and U, node k: the near half (k - 1 <= n - k, theta <= pi/2) from its own angle, the
    // far half from its mirror node's, so that x_{n+1-k} = -x_k and the weights agree bit for
    // bit; the middle node of an odd order is x = 0. With h = step / 2, theta = h p for an
    // integer p and pi/2 - theta = h (N - p), N = n (T) or n + 1 (U), both formed from exact
    // integers, so that every angle is reduced to [0, pi/4] without cancellation.
    [[gnu::always_inline]] Node symmetric(std::uint64_t node) const {
        const I k = static_cast<I>(node);
        const I order = static_cast<I>(n);
        const bool near = k - 1 <= order - k;
        const I i = near ? k - 1 : order - k;
        const DD h{0.5 * step.hi, 0.5 * step.lo};
        const I p = 2 * i + (K == Kind::T ? 1 : 2);
        const I N = order + (K == Kind::T ? 0 : 1);
        const bool low = 2 * p <= N;  // theta <= pi/4
        const DD angle = multiple(h, low ? p : N - p);
        const double sign = near ? 1.0 : -1.0;
        // 0 for the middle node of an odd order, by a product rather than a branch, so that no
        // arithmetic is conditional and the loop vectorises (the sign is + there).
        const double keep = k - 1 == order - k ? 0.0 : 1.0;
        if (K == Kind::T) {
            // cos theta alone: of the reduced angle, its cosine below pi/4, else its sine.
            const double c = detail::sin_or_cos_dd<Fused>(angle, low).hi;
            return {(sign * c) * keep, step.hi};
        }
        DD rs, rc;
        detail::sin_cos_dd<Fused>(angle, rs, rc);
        const double c = (low ? rc : rs).hi;
        const DD sin = low ? rs : rc;
        const double x = (sign * c) * keep;
        return {x, second_kind_weight(sin)};
    }

    // W, node k: x = cos(theta), w = 2c sin^2(theta/2). With q = step / 4 and N = 2n + 1,
    // theta = q 4k, pi/2 - theta = q (N - 4k), pi - theta = q (2N - 4k) and pi/2 - theta/2 =
    // q (N - 2k): each angle reduced to [0, pi/4] from exact integers, and of each only the
    // sine or the cosine that is needed.
    [[gnu::always_inline]] Node fourth_kind(std::uint64_t node) const {
        const I k = static_cast<I>(node);
        const DD q{0.25 * step.hi, 0.25 * step.lo};
        const I N = 2 * static_cast<I>(n) + 1;
        const I k4 = 4 * k;
        // sin(theta/2): theta/2 = q 2k
        const bool half_low = k4 <= N;
        const I k2 = 2 * k;
        const DD s = detail::sin_or_cos_dd(multiple(q, half_low ? k2 : N - k2), !half_low);
        const DD s2 = s * s;
        const double w = 2.0 * (step * s2).hi;
        // theta in [0, pi/4], (pi/4, pi/2], (pi/2, 3pi/4] or beyond: cos theta from the angle
        // reduced to [0, pi/4].
        const int quarter = 2 * k4 <= N ? 0 : k4 <= N ? 1 : 2 * k4 <= 3 * N ? 2 : 3;
        const I m = quarter == 0 ? k4 : quarter == 1 ? N - k4 : quarter == 2 ? k4 - N : 2 * N - k4;
        const double t = detail::sin_or_cos_dd(multiple(q, m), quarter == 0 || quarter == 3).hi;
        const double x = quarter < 2 ? t : -t;
        return {x, w};
    }
};

// f(the kernel of the n-point rule of kind K with the narrowest index arithmetic for n).
template <Kind K, class F>
auto with_kernel(std::uint64_t n, F&& f) {
    if constexpr (K == Kind::T || K == Kind::U) {
        if (rotated_order<K>(n)) {
            if (n < kSmallFrom) return f(Kernel<K, std::int32_t, false, true>(n));
            if (n < kShortFrom) return f(Kernel<K, std::uint64_t, false, true>(n));
            return f(Kernel<K, Index, false, true>(n));
        }
    }
    if (n < kSmallFrom) return f(Kernel<K, std::int32_t>(n));
    if (n < kShortFrom) return f(Kernel<K, std::uint64_t>(n));
    return f(Kernel<K, Index>(n));
}

}  // namespace lenqua::chebyshev
