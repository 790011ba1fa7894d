// The Chebyshev kernels' sine and cosine eight at a time in AVX-512 registers: the operations of
// common/sincos.hpp and of the kernels' reduced angles (kernel.hpp, the 32-bit index arithmetic
// with fused products), in the same order, each rounded on its own, so the same bits. The table
// rows are loaded whole and transposed, where a vectorised loop of the scalar code loads and
// inserts each element on its own. Internal to the core; x86-64 with GCC or Clang only.
#pragma once

#include "common/fill.hpp"

#if LENQUA_WIDE_VECTORS
#include <immintrin.h>

#include "common/arithmetic.hpp"
#include "common/sincos.hpp"

namespace lenqua::chebyshev::vector8 {

#define LENQUA_VECTOR8 [[gnu::always_inline]] LENQUA_TARGET_AVX512 inline
// The same for the kernels' lambdas that run_blocks calls.
#define LENQUA_VECTOR8_LAMBDA __attribute__((always_inline)) LENQUA_TARGET_AVX512

struct Pair {
    __m512d hi, lo;
};

// What every block of a kernel shares: its half step, its weight and the series' coefficients.
struct Constants {
    __m512d half_hi, half_lo, weight, weight_lo;
    __m512i lanes, cos_rows;
    LENQUA_TARGET_AVX512 explicit Constants(detail::DD step)
        : half_hi(_mm512_set1_pd(0.5 * step.hi)),
          half_lo(_mm512_set1_pd(0.5 * step.lo)),
          weight(_mm512_set1_pd(step.hi)),
          weight_lo(_mm512_set1_pd(step.lo)),
          lanes(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0)),
          cos_rows(_mm512_set1_epi64(detail::kSinCosLast + 1)) {}
};

LENQUA_VECTOR8 __m512d negate(__m512d a) { return _mm512_xor_pd(a, _mm512_set1_pd(-0.0)); }

// Lane i from lane 7 - i.
LENQUA_VECTOR8 __m512d reverse(__m512d a) {
    return _mm512_permutexvar_pd(_mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7), a);
}

// quick_two_sum
LENQUA_VECTOR8 Pair quick_two_sum(__m512d a, __m512d b) {
    const __m512d s = _mm512_add_pd(a, b);
    return {s, _mm512_sub_pd(b, _mm512_sub_pd(s, a))};
}

// exact_product<true>
LENQUA_VECTOR8 Pair exact_product(__m512d a, __m512d b) {
    const __m512d p = _mm512_mul_pd(a, b);
    return {p, _mm512_fmsub_pd(a, b, p)};
}

// detail::TableOffset of the angle (half step) m, 1 <= m < 2^26: Kernel::multiple, then
// table_offset. Every kernel's reduced angle lies in (0, pi/4] (a few units in the last place
// beyond at most), so 64 a rounds to a row 0 ... 50 and table_row's clamps to [0, kSinCosLast]
// change nothing: left out, since they lengthen each block's chain before its table loads.
struct Offset {
    __m512i j;
    __m512d e, ts, tc;
};

LENQUA_VECTOR8 __m512d horner(const double* c, int size, __m512d t) {
    __m512d p = _mm512_set1_pd(c[0]);
    for (int i = 1; i < size; ++i) p = _mm512_add_pd(_mm512_mul_pd(p, t), _mm512_set1_pd(c[i]));
    return p;
}

LENQUA_VECTOR8 Offset offset(const Constants& k, __m512i m) {
    const __m512d b = _mm512_cvtepi64_pd(m);
    const Pair product = exact_product(k.half_hi, b);
    const Pair a =
        quick_two_sum(product.hi, _mm512_add_pd(product.lo, _mm512_mul_pd(k.half_lo, b)));
    // table_row: the nearest multiple of 1/64 from the low bits of a biased sum.
    const __m512d t = _mm512_mul_pd(a.hi, _mm512_set1_pd(detail::kSinCosStep));
    const __m512d biased = _mm512_add_pd(t, _mm512_set1_pd(0x1.8p52));
    const __m512i j = _mm512_and_si512(_mm512_castpd_si512(biased), _mm512_set1_epi64(0xFF));
    // at / 64 is exact: a product by 2^-6 gives the same.
    const __m512d at = _mm512_cvtepi64_pd(j);
    const __m512d e =
        _mm512_sub_pd(a.hi, _mm512_mul_pd(at, _mm512_set1_pd(1.0 / detail::kSinCosStep)));
    const __m512d bb = _mm512_add_pd(e, a.lo);
    const __m512d b2 = _mm512_mul_pd(bb, bb);
    const __m512d ts = _mm512_add_pd(
        a.lo, _mm512_mul_pd(_mm512_mul_pd(bb, b2), horner(detail::kSinTail, 3, b2)));
    const __m512d tc = _mm512_mul_pd(b2, horner(detail::kCosTail, 4, b2));
    return {j, e, ts, tc};
}

// The four columns of rows j of a table of rows of four doubles.
struct Rows {
    __m512d p, p_lo, q, q_lo;
};

LENQUA_VECTOR8 Rows rows(const double* table, __m512i j) {
    alignas(64) long long r[8];
    _mm512_store_si512(r, j);
    __m512d z[4];
    for (int i = 0; i < 4; ++i) {
        z[i] = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(table + 4 * r[i])),
                                  _mm256_loadu_pd(table + 4 * r[i + 4]), 1);
    }
    const __m512d l01 = _mm512_unpacklo_pd(z[0], z[1]), h01 = _mm512_unpackhi_pd(z[0], z[1]);
    const __m512d l23 = _mm512_unpacklo_pd(z[2], z[3]), h23 = _mm512_unpackhi_pd(z[2], z[3]);
    const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    return {_mm512_permutex2var_pd(l01, even, l23), _mm512_permutex2var_pd(h01, even, h23),
            _mm512_permutex2var_pd(l01, odd, l23), _mm512_permutex2var_pd(h01, odd, h23)};
}

// What a block of eight needs before its series: the offsets of its angles, their table rows,
// and which lanes reduce below pi/4 (where a kernel tells them apart).
struct Started {
    Offset o;
    Rows r;
    __mmask8 low;
};

// end(s, begin(s)) for blocks of eight s = from, from + 8, ..., the last one ending at `to`
// (to - from >= 8; the slots it shares with the one before are written twice, with the same
// values, each a function of its index alone). Each block's begin is taken one block ahead of
// its end: the table rows' loads then overlap the series of the block before, where a block
// alone is one long chain of dependent operations.
template <class Begin, class End>
LENQUA_VECTOR8 void run_blocks(std::uint64_t from, std::uint64_t to, const Begin& begin,
                               const End& end) {
    std::uint64_t s = from;
    Started current = begin(s);
    for (;;) {
        const std::uint64_t next = s + 16 <= to ? s + 8 : to - 8;
        if (next == s) break;
        const Started ahead = begin(next);
        end(s, current);
        current = ahead;
        s = next;
    }
    end(s, current);
}

// detail::from_row<true>
LENQUA_VECTOR8 Pair from_row(__m512d p, __m512d p_lo, __m512d q, __m512d q_lo, const Offset& o) {
    const Pair qe = exact_product(q, o.e);
    const Pair f = quick_two_sum(p, qe.hi);
    const __m512d tail = _mm512_add_pd(
        _mm512_add_pd(qe.lo, p_lo),
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(q_lo, o.e), _mm512_mul_pd(q, o.ts)),
                      _mm512_mul_pd(p, o.tc)));
    return quick_two_sum(f.hi, _mm512_add_pd(f.lo, tail));
}

// detail::sin_cos_dd<true> from the table's rows {S, S lo, C, C lo}: the sine, then the cosine.
LENQUA_VECTOR8 Pair sin_of(const Rows& r, const Offset& o) {
    const Pair ce = exact_product(r.q, o.e);
    const Pair s1 = quick_two_sum(r.p, ce.hi);
    const __m512d tail = _mm512_add_pd(
        _mm512_add_pd(ce.lo, r.p_lo),
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(r.q_lo, o.e), _mm512_mul_pd(r.q, o.ts)),
                      _mm512_mul_pd(r.p, o.tc)));
    return quick_two_sum(s1.hi, _mm512_add_pd(s1.lo, tail));
}

LENQUA_VECTOR8 Pair cos_of(const Rows& r, const Offset& o) {
    const Pair se = exact_product(r.p, o.e);
    const Pair c1 = quick_two_sum(r.q, negate(se.hi));
    const __m512d tail = _mm512_add_pd(
        _mm512_sub_pd(r.q_lo, se.lo),
        _mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(r.q, o.tc), _mm512_mul_pd(r.p, o.ts)),
                      _mm512_mul_pd(r.p_lo, o.e)));
    return quick_two_sum(c1.hi, _mm512_add_pd(c1.lo, tail));
}

// The rotation of a Rotated kernel: sin h and cos h - 1 of its half step.
struct Turn {
    __m512d sin_hi, sin_lo, cos_hi;
    LENQUA_TARGET_AVX512 Turn(detail::DD sin_h, detail::DD cos_h)
        : sin_hi(_mm512_set1_pd(sin_h.hi)),
          sin_lo(_mm512_set1_pd(sin_h.lo)),
          cos_hi(_mm512_set1_pd(cos_h.hi)) {}
};

// Kernel::turned_sin: sin(a + h) from sin a and cos a.
LENQUA_VECTOR8 Pair turned_sin(const Turn& t, const Pair& s, const Pair& c) {
    const Pair cs = exact_product(c.hi, t.sin_hi);
    const Pair head = quick_two_sum(s.hi, cs.hi);
    const __m512d tail = _mm512_add_pd(
        _mm512_add_pd(cs.lo, s.lo),
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(c.hi, t.sin_lo), _mm512_mul_pd(c.lo, t.sin_hi)),
                      _mm512_mul_pd(s.hi, t.cos_hi)));
    return quick_two_sum(head.hi, _mm512_add_pd(head.lo, tail));
}

// Kernel::turned_cos: cos(a + h) from sin a and cos a.
LENQUA_VECTOR8 Pair turned_cos(const Turn& t, const Pair& s, const Pair& c) {
    const Pair ss = exact_product(s.hi, t.sin_hi);
    const Pair head = quick_two_sum(c.hi, negate(ss.hi));
    const __m512d tail = _mm512_add_pd(
        _mm512_sub_pd(c.lo, ss.lo),
        _mm512_sub_pd(_mm512_mul_pd(c.hi, t.cos_hi),
                      _mm512_add_pd(_mm512_mul_pd(s.hi, t.sin_lo), _mm512_mul_pd(s.lo, t.sin_hi))));
    return quick_two_sum(head.hi, _mm512_add_pd(head.lo, tail));
}

// Kernel::second_kind_weight: c sin^2 rounded once.
LENQUA_VECTOR8 __m512d second_kind_weight(const Constants& k, __m512d sin_hi, __m512d sin_lo) {
    const Pair s2 = exact_product(sin_hi, sin_hi);
    const __m512d s2_low =
        _mm512_add_pd(s2.lo, _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_mul_pd(sin_hi, sin_lo)));
    const Pair w = exact_product(k.weight, s2.hi);
    return _mm512_add_pd(
        w.hi, _mm512_add_pd(w.lo, _mm512_add_pd(_mm512_mul_pd(k.weight, s2_low),
                                                _mm512_mul_pd(k.weight_lo, s2.hi))));
}

#undef LENQUA_VECTOR8

}  // namespace lenqua::chebyshev::vector8

#endif
