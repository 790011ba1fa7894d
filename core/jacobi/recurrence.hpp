// The zeros of P_n^(a,b) from the three-term recurrence, each on its own: the route of the rules
// of small orders and of the zeros next to an end with a large exponent, at O(n) per zero.
// Internal to the core.
//
// The monic Jacobi polynomials satisfy p_(j+1) = (x - c_j) p_j - d_j p_(j-1); they are carried as
// q_j = 2^j p_j (the powers of two are exact and keep q_j of order one on [-1, 1]). Zero k (the
// k-th largest) starts from the Liouville-Green phase below, then Newton's method in double runs
// inside a bracket proven by the Sturm count (the sign changes of q_0 ... q_n are the zeros above
// x, so the count alone says on which side of zero k a point lies), and one Newton step whose
// residual q_n(x) is computed in double-double leaves an error far below a unit in the last
// place. The weight needs only q_(n-1) at the zero: at a zero
// (1 - x^2) p_n'(x) = d_n (2n + a + b + 1) p_(n-1)(x), and the Christoffel-Darboux form
// w = h_(n-1) / (p_(n-1) p_n') with h_(n-1) = mass d_1 ... d_(n-1) becomes
// w = mass 4^(n-1) d_1 ... d_(n-1) (1 - x^2) / (d_n (2n + a + b + 1) q_(n-1)^2).
//
// The start: u(theta) = sin^(a+1/2)(theta/2) cos^(b+1/2)(theta/2) P_n^(a,b)(cos theta) solves
// u'' + Q u = 0 with, after Langer's change of a^2 - 1/4 to a^2 (and of b's term alike),
// Q = rho^2 - a^2 / (4 sin^2(theta/2)) - b^2 / (4 cos^2(theta/2)). Its phase from the turning
// point next to the end, Phi(theta) = integral of sqrt(Q), has a closed form in y = sin^2(theta/2)
// (three arcsines), and zero k lies near Phi = (k - 1/4 + min(a, 0)) pi, within about a hundredth
// of the spacing of the zeros for every a and b (the phase over the whole interval is exactly
// (n + 1/2) pi, the quantisation that defines rho). A few Newton steps on Phi solve it in double.
//
// A whole rule's zeros run two at a time in SSE2 lanes here (recurrence_nodes), and 8 or 16 at a
// time on AVX2 or AVX-512 vectors (lanes.cpp), each lane through this file's operations.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/constants.hpp"
#include "common/fill.hpp"
#include "jacobi/dd.hpp"

namespace lenqua::jacobi {

// A node seen from its own end: theta measured from that end, x = cos(theta) and the weight.
struct NodeFromEnd {
    double theta;
    double x;
    double weight;
};

// Two doubles in one SSE2 register (GCC's vector extension): every operation is the IEEE
// operation of each lane, so two lanes give each the bits of the scalar code.
typedef double V2 __attribute__((vector_size(16)));
typedef long V2L __attribute__((vector_size(16)));

// two_sum, quick_two_sum and two_prod of arithmetic.hpp, lane by lane, the same operations.
inline void v_two_sum(V2 a, V2 b, V2& s, V2& e) {
    const V2 sum = a + b;
    const V2 bb = sum - a;
    e = (a - (sum - bb)) + (b - bb);
    s = sum;
}

inline void v_quick_two_sum(V2 a, V2 b, V2& s, V2& e) {
    const V2 sum = a + b;
    e = b - (sum - a);
    s = sum;
}

inline V2 v_abs(V2 a) { return a < V2{0.0, 0.0} ? -a : a; }

// Whether both lanes' |q| + |r| lie inside (2^-600, 2^600), where no rescaling is due.
inline bool v_inside(V2 q, V2 r) {
    const V2 big = v_abs(q) + v_abs(r);
    const V2L inside = (big < V2{0x1p600, 0x1p600}) & (big > V2{0x1p-600, 0x1p-600});
    return inside[0] & inside[1];
}

inline void v_split(V2 a, V2& hi, V2& lo) {
    const V2 t = V2{134217729.0, 134217729.0} * a;
    hi = t - (t - a);
    lo = a - hi;
}

inline void v_two_prod(V2 a, V2 b, V2& p, V2& e) {
    const V2 prod = a * b;
    V2 ah, al, bh, bl;
    v_split(a, ah, al);
    v_split(b, bh, bl);
    e = ((ah * bh - prod) + ah * bl + al * bh) + al * bl;
    p = prod;
}

struct Lanes4 {
    V2 a, b, c, d;
};

// sturm's rescaling, lane by lane, out of the loop's way.
__attribute__((noinline)) inline Lanes4 rescale_sturm(Lanes4 v) {
    double q0[2] = {v.a[0], v.a[1]}, q1[2] = {v.b[0], v.b[1]}, r0[2] = {v.c[0], v.c[1]},
           r1[2] = {v.d[0], v.d[1]};
    for (int l = 0; l < 2; ++l) {
        const double big = std::fabs(q1[l]) + std::fabs(r1[l]);
        if (!(big < 0x1p600 && big > 0x1p-600)) {
            const double scale = big < 1.0 ? 0x1p600 : 0x1p-600;
            q0[l] = q0[l] * scale;
            q1[l] = q1[l] * scale;
            r0[l] = r0[l] * scale;
            r1[l] = r1[l] * scale;
        }
    }
    return {V2{q0[0], q0[1]}, V2{q1[0], q1[1]}, V2{r0[0], r0[1]}, V2{r1[0], r1[1]}};
}

struct Lanes6 {
    V2 v[6];  // q0 (hi, lo), q1 (hi, lo), r0, r1
};

// precise's rescaling, lane by lane, out of the loop's way.
__attribute__((noinline)) inline Lanes6 rescale_precise(Lanes6 f, long* exponent) {
    double x[6][2];
    for (int i = 0; i < 6; ++i) {
        x[i][0] = f.v[i][0];
        x[i][1] = f.v[i][1];
    }
    for (int l = 0; l < 2; ++l) {
        const double big = std::fabs(x[2][l]) + std::fabs(x[5][l]);
        if (!(big < 0x1p600 && big > 0x1p-600)) {
            const int shift = big < 1.0 ? 600 : -600;
            for (int i = 0; i < 6; ++i) x[i][l] = std::ldexp(x[i][l], shift);
            exponent[l] -= shift;
        }
    }
    Lanes6 out;
    for (int i = 0; i < 6; ++i) out.v[i] = V2{x[i][0], x[i][1]};
    return out;
}

// d_j for j >= 2 with s = 2j + a + b, with one division and symmetric in a and b (double-double
// products commute bit for bit):
// 4 j (j + a)(j + b)(j + a + b) / ((2j + a + b)^2 (2j + a + b + 1)(2j + a + b - 1)).
__attribute__((always_inline)) inline DD recurrence_d(double dj, double a, double b, DD ab, DD s) {
    const DD num = (two_sum(a, dj) * two_sum(b, dj)) * ((ab + dj) * (4.0 * dj));
    return num / ((s * s) * ((s + 1.0) * (s - 1.0)));
}

// The products and the quotient of arithmetic.hpp with the error of each a.hi * b from a fused
// multiply-add instead of Dekker's split: both give that error exactly while the product, its
// error and the split's parts stay in the normal range, so there these are the same bits.
// Called only from code compiled for processors with the instruction (lanes.cpp).
struct Fused {
    __attribute__((always_inline)) static DD two_prod(double a, double b) {
        const double p = a * b;
        return {p, __builtin_fma(a, b, -p)};
    }
    __attribute__((always_inline)) static DD mul(DD a, DD b) {
        DD p = two_prod(a.hi, b.hi);
        p.lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
        return quick_two_sum(p.hi, p.lo);
    }
    __attribute__((always_inline)) static DD mul(DD a, double b) {
        DD p = two_prod(a.hi, b);
        p.lo = p.lo + a.lo * b;
        return quick_two_sum(p.hi, p.lo);
    }
    __attribute__((always_inline)) static DD div(DD a, DD b) {
        const double q1 = a.hi / b.hi;
        DD r = a - mul(b, q1);
        const double q2 = r.hi / b.hi;
        r = r - mul(b, q2);
        const double q3 = r.hi / b.hi;
        DD q = quick_two_sum(q1, q2);
        return q + q3;
    }
};

// The plain operators under Fused's names.
struct Plain {
    __attribute__((always_inline)) static DD mul(DD a, DD b) { return a * b; }
    __attribute__((always_inline)) static DD mul(DD a, double b) { return a * b; }
    __attribute__((always_inline)) static DD div(DD a, DD b) { return a / b; }
};

// a / b in double-double from one division, 1 / b.hi, and one correction: q1 = a.hi / b.hi to
// about an ulp, then the remainder a - b q1 over b. About 2^-103 relative, where the full quotient
// (three divisions) gives 2^-106: below anything the recurrence's double results can show, and a
// third of the divisions, which bound the coefficients' loop.
// a times a power of two p, exactly as a * p: both halves scale without rounding.
__attribute__((always_inline)) inline DD times_power_of_two(DD a, double p) {
    return {a.hi * p, a.lo * p};
}

template <class Ops>
__attribute__((always_inline)) inline DD quotient_once(DD a, DD b) {
    const double y = 1.0 / b.hi;
    const double q1 = a.hi * y;
    const DD r = a - Ops::mul(b, q1);
    return quick_two_sum(q1, r.hi * y);
}

// The coefficients 2 c_j and 4 d_j for j = from ... to - 1 (2 <= from), c_j with one division:
// c_j = (b^2 - a^2) / ((2j + a + b)(2j + a + b + 2)) = (b - a)(b + a) / .... Branch-free, so that
// the compiler vectorises the loop where it is compiled for wider vectors (lanes.cpp), with the
// same bits in every lane.
// Ops is plain or fused (the same bits where fused's products stay in the normal range).
template <class Ops>
__attribute__((always_inline)) inline void recurrence_coefficients_with(int from, int to, double a,
                                                                        double b, DD* c2, DD* e) {
    const DD ab = two_sum(a, b);
    const DD diff_ab = Ops::mul(two_sum(b, -a), ab);
    // With b = a every c_j is the same zero: each operation sees zeros of the same signs and a
    // positive divisor (s > 2 from j = 2 on), so it is computed once.
    const bool zero = diff_ab.hi == 0.0 && diff_ab.lo == 0.0;
    DD c2_zero{0.0, 0.0};
    if (zero && from < to) {
        const DD s = ab + 2.0 * static_cast<double>(from);
        c2_zero = Ops::mul(Ops::div(diff_ab, Ops::mul(s, s + 2.0)), 2.0);
    }
    for (int j = from; j < to; ++j) {
        const double dj = static_cast<double>(j);
        const DD s = ab + 2.0 * dj;
        c2[j] = zero ? c2_zero : times_power_of_two(quotient_once<Ops>(diff_ab, Ops::mul(s, s + 2.0)), 2.0);
        // recurrence_d's quotient, its denominator as s^2 (s^2 - 1).
        const DD num =
            Ops::mul(Ops::mul(two_sum(a, dj), two_sum(b, dj)), Ops::mul(ab + dj, 4.0 * dj));
        const DD s2 = Ops::mul(s, s);
        e[j] = times_power_of_two(quotient_once<Ops>(num, Ops::mul(s2, s2 - 1.0)), 4.0);
    }
}

__attribute__((always_inline)) inline void recurrence_coefficients(int from, int to, double a,
                                                                   double b, DD* c2, DD* e) {
    recurrence_coefficients_with<Plain>(from, to, a, b, c2, e);
}

// recurrence_coefficients compiled for the vector path isa (lanes.cpp).
void recurrence_coefficients_on(detail::VectorIsa isa, int from, int to, double a, double b,
                                DD* c2, DD* e);

// The product h = e_1 ... e_(n-1) as kProductChains interleaved products (chain c takes the
// factors j = 1 + c, 1 + c + kProductChains, ...), each normalised to [1/2, 1) once its size
// leaves [2^-500, 2^500] (powers of two are exact, so this is the product normalised at every
// factor, bit for bit; the normalised factors keep Fused's products in the normal range), then
// multiplied together pairwise: the chains of dependent products run side by side, in the lanes
// of vectors where the code is compiled for them, with the rounding errors of one product of
// n - 1 factors. Returned normalised to [1/2, 1) times 2^h_exp.
constexpr int kProductChains = 16;

// a scaled by 2^-e so that |a.hi| lies in [1/2, 1), e added to exponent: by frexp and ldexp, or,
// for the normal values the product's chains hold, by the same exact product with 2^-e built
// from a.hi's exponent bits.
__attribute__((always_inline)) inline void product_to_half(DD& a, long& exponent) {
    std::uint64_t bits;
    std::memcpy(&bits, &a.hi, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const int e = biased - 1022;  // a.hi = m 2^e, m in [1/2, 1)
    if (biased == 0 || biased == 0x7ff || e < -1000 || e > 1000) {
        int ex = 0;
        std::frexp(a.hi, &ex);
        a = ldexp(a, -ex);
        exponent += ex;
        return;
    }
    const std::uint64_t scale_bits = static_cast<std::uint64_t>(1023 - e) << 52;
    double scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    a = {a.hi * scale, a.lo * scale};
    exponent += e;
}

template <class Ops>
__attribute__((always_inline)) inline void recurrence_product_with(const DD* e, int n, DD& h,
                                                                   long& h_exp) {
    constexpr int K = kProductChains;
    double ph[K], pl[K];
    long x[K];
    for (int c = 0; c < K; ++c) {
        ph[c] = 1.0;
        pl[c] = 0.0;
        x[c] = 0;
    }
    const auto normalise = [](double& hi, double& lo, long& exponent) {
        const double size = std::fabs(hi);
        if (!(size < 0x1p500 && size > 0x1p-500)) {
            int ex = 0;
            std::frexp(hi, &ex);
            hi = std::ldexp(hi, -ex);
            lo = std::ldexp(lo, -ex);
            exponent += ex;
        }
    };
    int j = 1;
    for (; j + K - 1 < n; j += K) {
        // Branch-free across the chains, so that they share vectors; the rare normalisation after.
        const DD* f = e + j;
#pragma omp simd
        for (int c = 0; c < K; ++c) {
            const DD q = Ops::mul(DD{ph[c], pl[c]}, f[c]);
            ph[c] = q.hi;
            pl[c] = q.lo;
        }
        bool outside = false;
        for (int c = 0; c < K; ++c) {
            const double size = std::fabs(ph[c]);
            outside = outside || !(size < 0x1p500 && size > 0x1p-500);
        }
        if (outside) {
            for (int c = 0; c < K; ++c) normalise(ph[c], pl[c], x[c]);
        }
    }
    for (int c = 0; j + c < n; ++c) {
        const DD q = Ops::mul(DD{ph[c], pl[c]}, e[j + c]);
        ph[c] = q.hi;
        pl[c] = q.lo;
        normalise(ph[c], pl[c], x[c]);
    }
    DD p[K];
    for (int c = 0; c < K; ++c) {
        p[c] = {ph[c], pl[c]};
        product_to_half(p[c], x[c]);
    }
    for (int width = K / 2; width >= 1; width /= 2) {
        for (int c = 0; c < width; ++c) {
            p[c] = Ops::mul(p[c], p[c + width]);
            x[c] += x[c + width];
            product_to_half(p[c], x[c]);
        }
    }
    h = p[0];
    h_exp = x[0];
}

// recurrence_product_with on the vector path isa: with Fused where the processor has FMA.
void recurrence_product_on(detail::VectorIsa isa, const DD* e, int n, DD& h, long& h_exp);

struct Recurrence {
    std::vector<DD> c2;  // 2 c_j
    std::vector<DD> e;   // 4 d_j
    std::vector<double> c2d, ed;
    DD dn;               // d_n
    DD h;                // mass 4^(n-1) d_1 ... d_(n-1) / (d_n (2n + a + b + 1)) times 2^-h_exp
    long h_exp = 0;
    int n = 0;
    // The zeros' spacing over its usual bound 1/n^2, at most 1: large exponents crowd the zeros
    // together (about 1 / sqrt(n (a + b)) apart when a = b, about 1 / a next to x = -1 when only
    // a is large), and Newton's stopping step must shrink with them.
    double spread = 1.0;
    // a = b: every c_j is +0 or -0.
    bool centred = false;
    // The number of zeros above the constructor's count_at, -1 without one.
    int count_above = -1;

    // Each coefficient with one division, and d_j symmetric in a and b (double-double products
    // commute bit for bit), so that the recurrence of (b, a) is this one with c_j negated.
    // `mass` is the total mass as a mantissa times 2^mass_exp. With count_at a number (not NaN),
    // count_above is sturm(count_at).above.
    Recurrence(int n_, double a, double b, DD mass, long mass_exp,
               detail::VectorIsa isa = detail::VectorIsa::baseline, double count_at = NAN)
        : n(n_) {
        c2.resize(n);
        e.resize(n);
        c2d.resize(n);
        ed.resize(n);
        const DD ab = two_sum(a, b);
        const DD diff = two_sum(b, -a);
        centred = a == b;
        const double size = static_cast<double>(n + 1);
        if (ab.hi > 0.0) spread = std::fmin(1.0, (64.0 * (size * size)) / (1.0 + ab.hi));
        // j = 0 and 1 on their own, then j = 2 ... n - 1 at once, and d_n.
        if (n == 0) {
            dn = dd(0.0);
        } else {
            c2[0] = (diff / (ab + 2.0)) * 2.0;
            e[0] = dd(0.0) * 4.0;
            // 4 (1 + a)(1 + b) / ((2 + a + b)^2 (3 + a + b))
            const DD s2 = ab + 2.0;
            const DD d1 = ((two_sum(a, 1.0) * two_sum(b, 1.0)) * 4.0) / ((s2 * s2) * (ab + 3.0));
            if (n == 1) {
                dn = d1;
            } else {
                c2[1] = ((diff * ab) / (s2 * (s2 + 2.0))) * 2.0;
                e[1] = d1 * 4.0;
                recurrence_coefficients_on(isa, 2, n, a, b, c2.data(), e.data());
                const double nd = static_cast<double>(n);
                dn = recurrence_d(nd, a, b, ab, ab + 2.0 * nd);
            }
        }
        for (int j = 0; j < n; ++j) {
            c2d[j] = c2[j].hi;
            ed[j] = e[j].hi;
        }
        recurrence_product_on(isa, e.data(), n, h, h_exp);
        if (!std::isnan(count_at)) count_above = sturm(count_at).above;
        h = (h * mass) / (dn * (ab + (2.0 * static_cast<double>(n) + 1.0)));
        h_exp += mass_exp;
    }

    // The recurrence of P_n^(b,a), whose zeros are those of P_n^(a,b) negated.
    Recurrence mirrored() const {
        Recurrence m = *this;
        m.count_above = -1;
        for (int j = 0; j < n; ++j) {
            m.c2[j] = -c2[j];
            m.c2d[j] = -c2d[j];
        }
        return m;
    }

    // q_n(x), q_n'(x) (a common power of two apart) and the number of zeros above x, in double.
    struct Sturm {
        double q, dq;
        int above;
    };

    Sturm sturm(double x) const {
        const double x2 = 2.0 * x;
        double q0 = 0.0, q1 = 1.0, r0 = 0.0, r1 = 0.0;
        int changes = 0;
        for (int j = 0; j < n; ++j) {
            const double xc = x2 - c2d[j];
            const double q2 = xc * q1 - ed[j] * q0;
            const double r2 = (xc * r1 + 2.0 * q1) - ed[j] * r0;
            if (q2 == 0.0 || ((q2 < 0.0) != (q1 < 0.0))) ++changes;
            q0 = q1;
            q1 = q2;
            r0 = r1;
            r1 = r2;
            const double big = std::fabs(q1) + std::fabs(r1);
            if (!(big < 0x1p600 && big > 0x1p-600)) {
                const double scale = big < 1.0 ? 0x1p600 : 0x1p-600;
                q0 = q0 * scale;
                q1 = q1 * scale;
                r0 = r0 * scale;
                r1 = r1 * scale;
            }
        }
        return {q1, r1, changes};
    }

    // sturm at two points, the two lanes of one SSE2 register: each lane the same operations,
    // in the same order, as sturm's.
    void sturm2(double xa, double xb, Sturm& va, Sturm& vb) const {
        const V2 x2 = V2{2.0, 2.0} * V2{xa, xb};
        V2 q0{0.0, 0.0}, q1{1.0, 1.0}, r0{0.0, 0.0}, r1{0.0, 0.0};
        const V2 zero{0.0, 0.0};
        const V2 two{2.0, 2.0};
        V2L changes{0, 0};
        for (int j = 0; j < n; ++j) {
            const V2 c{c2d[j], c2d[j]};
            const V2 ej{ed[j], ed[j]};
            const V2 xc = x2 - c;
            const V2 q2 = xc * q1 - ej * q0;
            const V2 r2 = (xc * r1 + two * q1) - ej * r0;
            changes -= (q2 == zero) | ((q2 < zero) != (q1 < zero));
            q0 = q1;
            q1 = q2;
            r0 = r1;
            r1 = r2;
            if (__builtin_expect(!v_inside(q1, r1), 0)) {
                const Lanes4 f = rescale_sturm({q0, q1, r0, r1});
                q0 = f.a;
                q1 = f.b;
                r0 = f.c;
                r1 = f.d;
            }
        }
        va = {q1[0], r1[0], static_cast<int>(changes[0])};
        vb = {q1[1], r1[1], static_cast<int>(changes[1])};
    }

    // q_n and q_(n-1) in double-double, their derivatives in double, all times 2^-exponent.
    struct Precise {
        DD q, prev;
        double dq, dprev;
        long exponent;
    };

    Precise precise(double x) const {
        const double x2 = 2.0 * x;
        DD q0{0.0, 0.0}, q1{1.0, 0.0};
        double r0 = 0.0, r1 = 0.0;
        long exponent = 0;
        for (int j = 0; j < n; ++j) {
            DD xc = two_sum(x2, -c2[j].hi);
            xc = two_sum(xc.hi, xc.lo - c2[j].lo);
            // xc q1 - e q0: the two leading products and their difference exact, every other
            // term (each below 2^-50 of them) summed in double, normalised once.
            const DD p1 = two_prod(xc.hi, q1.hi);
            const DD p2 = two_prod(e[j].hi, q0.hi);
            const DD d = two_sum(p1.hi, -p2.hi);
            const double low = (p1.lo - p2.lo) + ((xc.hi * q1.lo + xc.lo * q1.hi) -
                                                  (e[j].hi * q0.lo + e[j].lo * q0.hi));
            const DD q2 = quick_two_sum(d.hi, d.lo + low);
            const double r2 = (xc.hi * r1 + 2.0 * q1.hi) - ed[j] * r0;
            q0 = q1;
            q1 = q2;
            r0 = r1;
            r1 = r2;
            const double big = std::fabs(q1.hi) + std::fabs(r1);
            if (!(big < 0x1p600 && big > 0x1p-600)) {
                const int shift = big < 1.0 ? 600 : -600;
                q0 = ldexp(q0, shift);
                q1 = ldexp(q1, shift);
                r0 = std::ldexp(r0, shift);
                r1 = std::ldexp(r1, shift);
                exponent -= shift;
            }
        }
        return {q1, q0, r1, r0, exponent};
    }

    // precise at two points in the two lanes, in the same way.
    void precise2(double xa, double xb, Precise& va, Precise& vb) const {
        const V2 x2 = V2{2.0, 2.0} * V2{xa, xb};
        const V2 two{2.0, 2.0};
        V2 q0h{0.0, 0.0}, q0l{0.0, 0.0}, q1h{1.0, 1.0}, q1l{0.0, 0.0};
        V2 r0{0.0, 0.0}, r1{0.0, 0.0};
        long exponent[2] = {0, 0};
        for (int j = 0; j < n; ++j) {
            const V2 ch{c2[j].hi, c2[j].hi};
            const V2 cl{c2[j].lo, c2[j].lo};
            const V2 eh{e[j].hi, e[j].hi};
            const V2 el{e[j].lo, e[j].lo};
            const V2 edj{ed[j], ed[j]};
            V2 xch, xcl;
            v_two_sum(x2, -ch, xch, xcl);
            v_two_sum(xch, xcl - cl, xch, xcl);
            V2 p1h, p1l, p2h, p2l, dh, dl;
            v_two_prod(xch, q1h, p1h, p1l);
            v_two_prod(eh, q0h, p2h, p2l);
            v_two_sum(p1h, -p2h, dh, dl);
            const V2 low = (p1l - p2l) + ((xch * q1l + xcl * q1h) - (eh * q0l + el * q0h));
            V2 q2h, q2l;
            v_quick_two_sum(dh, dl + low, q2h, q2l);
            const V2 r2 = (xch * r1 + two * q1h) - edj * r0;
            q0h = q1h;
            q0l = q1l;
            q1h = q2h;
            q1l = q2l;
            r0 = r1;
            r1 = r2;
            if (__builtin_expect(!v_inside(q1h, r1), 0)) {
                Lanes6 f{q0h, q0l, q1h, q1l, r0, r1};
                f = rescale_precise(f, exponent);
                q0h = f.v[0];
                q0l = f.v[1];
                q1h = f.v[2];
                q1l = f.v[3];
                r0 = f.v[4];
                r1 = f.v[5];
            }
        }
        va = {{q1h[0], q1l[0]}, {q0h[0], q0l[0]}, r1[0], r0[0], exponent[0]};
        vb = {{q1h[1], q1l[1]}, {q0h[1], q0l[1]}, r1[1], r0[1], exponent[1]};
    }
};

// The Liouville-Green phase of one end (exponent a there, b at the other), in y = sin^2(theta/2),
// z = 1 - y: with A = |a|/2, B = |b|/2 and R(y) = -rho^2 y^2 + br y - A^2 (br = rho^2 + A^2 - B^2,
// bz = rho^2 - A^2 + B^2, disc = br^2 - 4 rho^2 A^2),
//   Phi = rho asin((2 rho^2 y - br) / sqrt(disc)) - A asin((br y - 2A^2) / (y sqrt(disc)))
//         + B asin((bz z - 2B^2) / (z sqrt(disc))) - base,
// base its value at the turning point y_t (the smaller zero of R), where Phi = 0.
struct Phase {
    double rho = 0.0;
    double rho2 = 0.0;
    double half_a = 0.0;
    double half_b = 0.0;
    double br = 0.0;
    double bz = 0.0;
    double root_disc = 0.0;
    double base = 0.0;
    double turn = 0.0;   // theta at the turning point
    double a = 0.0;
    double offset = 0.0; // min(a, 0) - 1/4: zero k near Phi = (k + offset) pi

    double unclamped(double y, double z) const {
        const auto arcsin = [](double t) { return std::asin(std::fmax(-1.0, std::fmin(1.0, t))); };
        double v = rho * arcsin((2.0 * rho2 * y - br) / root_disc);
        if (half_a > 0.0) v = v - half_a * arcsin((br * y - 2.0 * (half_a * half_a)) / (y * root_disc));
        if (half_b > 0.0) v = v + half_b * arcsin((bz * z - 2.0 * (half_b * half_b)) / (z * root_disc));
        return v;
    }

    Phase() = default;
    Phase(double rho_, double a_, double b_) : rho(rho_), a(a_) {
        rho2 = rho * rho;
        half_a = 0.5 * std::fabs(a_);
        half_b = 0.5 * std::fabs(b_);
        const double a2 = half_a * half_a;
        const double b2 = half_b * half_b;
        br = (rho2 + a2) - b2;
        bz = (rho2 - a2) + b2;
        root_disc = std::sqrt(br * br - 4.0 * (rho2 * a2));
        // The smaller zero of R as 2 A^2 / (br + sqrt(disc)), without cancellation.
        const double yt = (2.0 * a2) / (br + root_disc);
        turn = 2.0 * std::asin(std::sqrt(yt));
        base = unclamped(yt, 1.0 - yt);
        offset = std::fmin(a_, 0.0) - 0.25;
    }

    // The angle where Phi = (k + offset) pi, by Newton's method in theta (Phi' = sqrt(Q)) kept
    // between the turning point and pi; to about 1e-4 of the spacing, well below the estimate's
    // own error. Zeros before the turning point's phase (a < 0, k = 1) start from (a/2 + 3/4)
    // pi / rho.
    double start(std::uint64_t k) const {
        const double target = (static_cast<double>(k) + offset) * detail::kPi;
        if (!(target > 0.25 * detail::kPi)) return ((0.5 * a + 0.75) * detail::kPi) / rho;
        double lo = turn;
        double hi = detail::kPi;
        double theta = ((static_cast<double>(k) + 0.5 * a) - 0.25) * detail::kPi / rho;
        if (!(theta > lo && theta < hi)) theta = 0.5 * (lo + hi);
        for (int it = 0; it < 30; ++it) {
            const double s = std::sin(0.5 * theta);
            const double c = std::cos(0.5 * theta);
            const double y = s * s;
            const double z = c * c;
            const double f = (unclamped(y, z) - base) - target;
            if (f > 0.0) {
                hi = theta;
            } else {
                lo = theta;
            }
            const double q = (rho2 - (half_a * half_a) / y) - (half_b * half_b) / z;
            double next = q > 0.0 ? theta - f / std::sqrt(q) : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            const double step = std::fabs(next - theta);
            theta = next;
            if (step * rho < 1e-4) break;
        }
        return theta;
    }
};

// Newton's method in double for zero k, inside the bracket (lo, hi) that the Sturm counts prove.
// Zeros lie at least about spread / n^2 apart, and Newton's error after a step h is about
// n^2 h^2 / spread: a step below `tolerance` leaves an error that the double-double step takes
// below 1e-22.
struct Search {
    double x = 0.0;
    double lo = -1.0;
    double hi = 1.0;
    double last_step = HUGE_VAL;
    double tolerance = 0.0;
    int want = 0;
    int iterations = 0;
    bool done = false;

    Search() = default;
    Search(const Recurrence& r, const Phase& phase, std::uint64_t k) : want(static_cast<int>(k)) {
        const double size = static_cast<double>(r.n + 1);
        tolerance = (0x1p-18 / (size * std::sqrt(size))) * r.spread;
        const double theta_guess = phase.start(k);
        x = theta_guess < detail::kPi ? std::cos(theta_guess) : -1.0;
        if (!(x > lo && x < hi)) x = x >= hi ? 1.0 - 0x1p-53 : 0.5 * (lo + hi);
    }

    // One step from the recurrence's value at x.
    void step(const Recurrence::Sturm& v) {
        if (++iterations >= 200) done = true;
        if (v.above >= want) {
            lo = x;
        } else {
            hi = x;
        }
        // An exact zero is zero k only when k zeros lie at or above it (the count takes a zero
        // value as a change of sign); another zero only narrows the bracket.
        if (v.q == 0.0) {
            if (v.above == want) {
                done = true;
                return;
            }
            const double mid = 0.5 * (lo + hi);
            if (!(mid > lo && mid < hi)) {
                done = true;
                return;
            }
            x = mid;
            return;
        }
        const double newton = v.q / v.dq;
        // Near x, with zero k or k + 1 above or zero k - 1 below: the sign of the slope at a
        // zero alternates, (-1)^(k-1) at zero k, and tells which one Newton's method found.
        // A step of a few units in the last place of x is as small as it can get.
        const double stop = std::fmax(tolerance, 0x1p-50 * std::fabs(x));
        if (std::fabs(newton) <= stop && (v.above == want - 1 || v.above == want) &&
            (v.dq > 0.0) == (want % 2 == 1)) {
            x = x - newton;
            done = true;
            return;
        }
        // Bisection when Newton's step leaves the bracket or fails to halve (far outside the
        // zeros it shrinks by only about 1/n).
        double next = x - newton;
        if (!(next > lo && next < hi) || std::fabs(newton) > 0.5 * last_step) {
            next = 0.5 * (lo + hi);
        }
        if (!(next > lo && next < hi)) {
            done = true;
            return;
        }
        last_step = std::fabs(newton);
        x = next;
    }
};

// A double-double step above `redo` is repeated (the rare start that stopped at the bracket).
constexpr double kRedo = 0x1p-40;

inline double newton_delta(const Recurrence::Precise& v) {
    return v.dq != 0.0 ? -(v.q.hi / v.dq) : 0.0;
}

// The node from the last double-double evaluation v at x and its step delta.
inline NodeFromEnd finish(const Recurrence& r, double x, const Recurrence::Precise& v,
                          double delta) {
    const DD xs = two_sum(x, delta);
    DD prev = v.prev + delta * v.dprev;
    int prev_exp = 0;
    std::frexp(prev.hi, &prev_exp);
    prev = ldexp(prev, -prev_exp);
    const DD s = dd(1.0) - xs;
    const DD t = dd(1.0) + xs;
    const double theta = 2.0 * std::atan2(std::sqrt(s.hi), std::sqrt(t.hi));
    const DD ratio = (r.h * (s * t)) / (prev * prev);
    const long ex = r.h_exp - 2 * (v.exponent + prev_exp);
    const double w = ex > 4000    ? HUGE_VAL
                     : ex < -4000 ? 0.0
                                  : std::ldexp(ratio.hi, static_cast<int>(ex));
    return {theta, xs.hi, w};
}

// The double-double steps from x: the first squares the error left.
inline NodeFromEnd polish(const Recurrence& r, double x, Recurrence::Precise v) {
    double delta = newton_delta(v);
    for (int it = 0; it < 3 && std::fabs(delta) > kRedo; ++it) {
        x = x + delta;
        v = r.precise(x);
        delta = newton_delta(v);
    }
    return finish(r, x, v, delta);
}

// Zero k of P_n^(a,b) (k-th largest, as seen from the end of the recurrence r) with its angle
// and weight.
inline NodeFromEnd recurrence_node(const Recurrence& r, const Phase& phase, std::uint64_t k) {
    Search search(r, phase, k);
    while (!search.done) search.step(r.sturm(search.x));
    return polish(r, search.x, r.precise(search.x));
}

// Zeros k and j of the same recurrence at once, bit for bit recurrence_node of each: the two
// evaluations interleave, so that the recurrence runs at the processor's throughput rather
// than at the latency of its chain of operations.
inline void recurrence_nodes(const Recurrence& r, const Phase& phase, std::uint64_t k,
                             std::uint64_t j, NodeFromEnd& node_k, NodeFromEnd& node_j) {
    Search a(r, phase, k);
    Search b(r, phase, j);
    while (!a.done && !b.done) {
        Recurrence::Sturm va, vb;
        r.sturm2(a.x, b.x, va, vb);
        a.step(va);
        b.step(vb);
    }
    while (!a.done) a.step(r.sturm(a.x));
    while (!b.done) b.step(r.sturm(b.x));
    Recurrence::Precise pa, pb;
    r.precise2(a.x, b.x, pa, pb);
    node_k = polish(r, a.x, pa);
    node_j = polish(r, b.x, pb);
}

}  // namespace lenqua::jacobi
