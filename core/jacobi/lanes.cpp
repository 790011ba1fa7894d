// Zeros of one Jacobi recurrence many at once, on the widest vectors the processor has: the
// recurrence's coefficients are shared by every zero and only x differs, so each lane of a
// vector carries one zero's evaluation through the same IEEE operations, in the same order, as
// Recurrence::sturm and Recurrence::precise (recurrence.hpp), and so gets their bits. The lanes
// step in lockstep: a pass runs while any lane's search goes on, and a lane whose search has
// ended ignores the passes after it. The vector paths are those of the fill (common/fill.hpp):
// AVX2 and AVX-512 without FMA, each compiled here for its instruction set, the baseline's
// pairs of SSE2 lanes (recurrence_nodes) elsewhere.
#include "jacobi/lanes.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#if LENQUA_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace lenqua::jacobi {
namespace {

// Recurrence::sturm's rescaling, lane by lane (q0, q1, r0, r1 each w doubles).
__attribute__((noinline)) void rescale_sturm_lanes(double* v, int w) {
    double* q0 = v;
    double* q1 = v + w;
    double* r0 = v + 2 * w;
    double* r1 = v + 3 * w;
    for (int l = 0; l < w; ++l) {
        const double big = std::fabs(q1[l]) + std::fabs(r1[l]);
        if (!(big < 0x1p600 && big > 0x1p-600)) {
            const double scale = big < 1.0 ? 0x1p600 : 0x1p-600;
            q0[l] = q0[l] * scale;
            q1[l] = q1[l] * scale;
            r0[l] = r0[l] * scale;
            r1[l] = r1[l] * scale;
        }
    }
}

// Recurrence::precise's rescaling, lane by lane (q0 hi, lo, q1 hi, lo, r0, r1 each w doubles).
__attribute__((noinline)) void rescale_precise_lanes(double* v, int w, long* exponent) {
    for (int l = 0; l < w; ++l) {
        const double big = std::fabs(v[2 * w + l]) + std::fabs(v[5 * w + l]);
        if (!(big < 0x1p600 && big > 0x1p-600)) {
            const int shift = big < 1.0 ? 600 : -600;
            for (int i = 0; i < 6; ++i) v[i * w + l] = std::ldexp(v[i * w + l], shift);
            exponent[l] -= shift;
        }
    }
}

// All bits but the sign: |a| for the rescaling test, where -0 and +0 compare alike.
constexpr long kMagnitude = 0x7fffffffffffffff;

#if LENQUA_WIDE_VECTORS
// Each path's code in a namespace of its own, compiled for its instruction set (no FMA).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int kW = 4;
constexpr int kG = kLanesAvx2 / kW;
typedef double D __attribute__((vector_size(32)));
typedef long L __attribute__((vector_size(32)));
inline bool every_lane(const L& m) {
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(m)) == 0xF;
}
inline D magnitude(const D& a) { return reinterpret_cast<D>(reinterpret_cast<L>(a) & kMagnitude); }
#include "jacobi/lanes_body.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512vl,avx512bw")
#endif
namespace avx512 {
constexpr int kW = 8;
constexpr int kG = kLanesAvx512 / kW;
typedef double D __attribute__((vector_size(64)));
typedef long L __attribute__((vector_size(64)));
inline bool every_lane(const L& m) {
    return _mm512_movepi64_mask(reinterpret_cast<__m512i>(m)) == 0xFF;
}
inline D magnitude(const D& a) { return reinterpret_cast<D>(reinterpret_cast<L>(a) & kMagnitude); }
#include "jacobi/lanes_body.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

#if LENQUA_WIDE_VECTORS
// The set-up's loops with Fused's products, for processors with FMA (every one with AVX2 known
// to us, but asked all the same).
bool has_fma() noexcept {
    static const bool fma = __builtin_cpu_supports("fma");
    return fma;
}

__attribute__((target("avx2,fma"))) void coefficients_fused_avx2(int from, int to, double a,
                                                                  double b, DD* c2, DD* e) {
    recurrence_coefficients_with<Fused>(from, to, a, b, c2, e);
}

__attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl,avx512bw"))) void
coefficients_fused_avx512(int from, int to, double a, double b, DD* c2, DD* e) {
    recurrence_coefficients_with<Fused>(from, to, a, b, c2, e);
}

__attribute__((target("avx2,fma"))) void product_fused_avx2(const DD* e, int n, DD& h,
                                                             long& h_exp) {
    recurrence_product_with<Fused>(e, n, h, h_exp);
}

__attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl,avx512bw"))) void product_fused_avx512(
    const DD* e, int n, DD& h, long& h_exp) {
    recurrence_product_with<Fused>(e, n, h, h_exp);
}
#endif

}  // namespace

void recurrence_product_on(detail::VectorIsa isa, const DD* e, int n, DD& h, long& h_exp) {
#if LENQUA_WIDE_VECTORS
    if (isa != detail::VectorIsa::baseline && has_fma()) {
        if (isa == detail::VectorIsa::avx512) return product_fused_avx512(e, n, h, h_exp);
        return product_fused_avx2(e, n, h, h_exp);
    }
#endif
    static_cast<void>(isa);
    recurrence_product_with<Plain>(e, n, h, h_exp);
}

void recurrence_coefficients_on(detail::VectorIsa isa, int from, int to, double a, double b,
                                DD* c2, DD* e) {
#if LENQUA_WIDE_VECTORS
    // Fused's quotients for c_j stay in the normal range unless (b - a)(b + a) is tiny and not 0.
    const double diff_ab = (two_sum(b, -a) * two_sum(a, b)).hi;
    if (isa != detail::VectorIsa::baseline && has_fma() &&
        (diff_ab == 0.0 || std::fabs(diff_ab) >= 0x1p-600)) {
        if (isa == detail::VectorIsa::avx512) return coefficients_fused_avx512(from, to, a, b, c2, e);
        return coefficients_fused_avx2(from, to, a, b, c2, e);
    }
    if (isa == detail::VectorIsa::avx512) return avx512::coefficients(from, to, a, b, c2, e);
    if (isa == detail::VectorIsa::avx2) return avx2::coefficients(from, to, a, b, c2, e);
#endif
    static_cast<void>(isa);
    recurrence_coefficients(from, to, a, b, c2, e);
}

void recurrence_block(detail::VectorIsa isa, const Recurrence& r, const Phase& phase,
                      const std::uint64_t* ks, int count, NodeFromEnd* out) {
#if LENQUA_WIDE_VECTORS
    const int lanes = isa == detail::VectorIsa::avx512 ? kLanesAvx512
                      : isa == detail::VectorIsa::avx2 ? kLanesAvx2
                                                       : 0;
    if (lanes > 0) {
        for (int first = 0; first < count; first += lanes) {
            const int size = count - first < lanes ? count - first : lanes;
            if (isa == detail::VectorIsa::avx512) {
                avx512::nodes_lanes(r, phase, ks + first, size, out + first);
            } else {
                avx2::nodes_lanes(r, phase, ks + first, size, out + first);
            }
        }
        return;
    }
#endif
    static_cast<void>(isa);
    int i = 0;
    for (; i + 1 < count; i += 2) recurrence_nodes(r, phase, ks[i], ks[i + 1], out[i], out[i + 1]);
    if (i < count) out[i] = recurrence_node(r, phase, ks[i]);
}

}  // namespace lenqua::jacobi
