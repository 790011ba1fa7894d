"""High-precision reference for Gauss-Laguerre rules (weight x^alpha e^-x on [0, inf)), with mpmath.

Independent of the library's methods: each node is refined by Newton's method on L_n^alpha
evaluated by its three-term recurrence
    (k + 1) L_(k+1) = (2k + 1 + alpha - x) L_k - (k + alpha) L_(k-1)
at WORK_DPS digits, starting from a given approximation, and its weight is the Christoffel form
    w = Gamma(n + alpha + 1) / (n! x L_n'(x)^2),   x L_n' = n L_n - (n + alpha) L_(n-1),
with the scaled weight w e^x and log w formed from the same numbers. Each evaluation costs O(n)
multiprecision operations. Results are mpf accurate to at least DPS digits.
"""

import mpmath
from mpmath import mpf

DPS = 40
WORK_DPS = 60


def _eval(n, a, x):
    """L_n^a(x) and L_(n-1)^a(x) by the recurrence (a, x mpf)."""
    p0, p1 = mpf(0), mpf(1)
    for k in range(n):
        p0, p1 = p1, ((2 * k + 1 + a - x) * p1 - (k + a) * p0) / (k + 1)
    return p1, p0


def mass(alpha):
    """Gamma(alpha + 1), the sum of the exact weights."""
    with mpmath.workdps(DPS):
        return +mpmath.gamma(mpf(alpha) + 1)


def log_weight_constant(n, a):
    """log(Gamma(n + a + 1) / n!)."""
    return mpmath.loggamma(n + a + 1) - mpmath.loggamma(n + 1)


def refine(n, alpha, x0, steps=60):
    """The zero of L_n^alpha next to x0 (Newton from x0) as (x, w, w e^x, log w), all mpf."""
    with mpmath.workdps(WORK_DPS):
        a = mpf(alpha)
        x = mpf(x0)
        for _ in range(steps):
            p, q = _eval(n, a, x)
            d = (n * p - (n + a) * q) / x
            dx = p / d
            x -= dx
            if abs(dx) < abs(x) * mpf(10) ** (-WORK_DPS + 5):
                break
        p, q = _eval(n, a, x)
        d = (n * p - (n + a) * q) / x
        log_w = log_weight_constant(n, a) - mpmath.log(x) - 2 * mpmath.log(abs(d))
        log_scaled = log_w + x
    with mpmath.workdps(DPS):
        return +x, +mpmath.exp(log_w), +mpmath.exp(log_scaled), +log_w


def rule(n, alpha, guesses):
    """Every node of the n-point rule from n approximations (ascending); checks that the refined
    zeros are distinct and that their weights sum to Gamma(alpha + 1) to 30 digits, so that no
    zero was found twice or missed."""
    out = [refine(n, alpha, g) for g in guesses]
    xs = [o[0] for o in out]
    with mpmath.workdps(DPS):
        for i in range(1, n):
            if not xs[i] > xs[i - 1] * (1 + mpf(10) ** -20):
                raise ValueError("reference: zeros %d and %d coincide or are out of order" % (i - 1, i))
        total = mpmath.fsum(o[1] for o in out)
        if abs(total / mass(alpha) - 1) > mpf(10) ** -30:
            raise ValueError("reference: weights sum to %s, not Gamma(alpha + 1)" % total)
    return out


# Large orders: the same recurrence in exact fixed-point integer arithmetic (FRACTION_BITS
# fractional bits, the values rescaled by powers of two as they grow), for many nodes in one pass
# over k, so that orders of 10^5 take seconds.
FRACTION_BITS = 256
_ONE = 1 << FRACTION_BITS
_RESCALE = FRACTION_BITS + 256


def _fixed(v):
    with mpmath.workdps(120):
        return int(mpmath.floor(mpf(v) * _ONE))


def _eval_many(n, A, xs):
    """[(L_n, L_(n-1), binary exponent)] at the fixed-point points xs: values p * 2^(e - bits)."""
    out = []
    for X in xs:
        p0, p1, e = 0, _ONE, 0
        for k in range(n):
            c = (2 * k + 1) * _ONE + A - X
            p0, p1 = p1, ((c * p1 - (k * _ONE + A) * p0) >> FRACTION_BITS) // (k + 1)
            if abs(p1) > 1 << _RESCALE:
                p0 >>= 256
                p1 >>= 256
                e += 256
        out.append((p1, p0, e))
    return out


def refine_many(n, alpha, xs, passes=3):
    """The zeros of L_n^alpha next to each of xs as [(x, w, w e^x, log w)] (mpf, DPS digits):
    Newton's method in fixed point from each x (the last pass also gives the weight)."""
    A = _fixed(alpha)
    with mpmath.workdps(WORK_DPS):
        a = mpf(alpha)
        points = [mpf(x) for x in xs]
        for it in range(passes):
            values = _eval_many(n, A, [_fixed(x) for x in points])
            nxt, logs = [], []
            for x, (p, q, e) in zip(points, values):
                x_fixed = mpf(_fixed(x)) / _ONE
                P = mpf(p)
                Q = mpf(q)
                D = (n * P - (n + a) * Q) / x_fixed  # L_n' * 2^(bits - e)
                nxt.append(x_fixed - P / D)
                logs.append(mpmath.log(abs(D)) + (e - FRACTION_BITS) * mpmath.log(2))
            points = nxt
        lgc = log_weight_constant(n, a)
        out = []
        for x, log_d in zip(points, logs):
            log_w = lgc - mpmath.log(x) - 2 * log_d
            out.append((x, log_w))
    with mpmath.workdps(DPS):
        return [(+x, +mpmath.exp(lw), +mpmath.exp(lw + x), +lw) for x, lw in out]


def refine_near_zero(n, alpha, x0, dps=150, steps=60):
    """A zero of L_n^alpha near x = 0 for any n (up to 2^64 - 1) as (x, w, w e^x, log w): Newton's
    method on the hypergeometric series L_n^alpha(x) / L_n^alpha(0) = sum_k (-n)_k x^k /
    ((alpha + 1)_k k!), summed until its terms fall below 10^-(dps - 10) of the largest (they
    decay once k exceeds about sqrt(4 n x), so this suits the zeros with n x up to a few
    thousand); w = Gamma(alpha + 1)^2 / (G x S'(x)^2), G = Gamma(n + alpha + 1) / n!."""
    with mpmath.workdps(dps):
        a = mpf(alpha)

        def series(x):
            term = mpf(1)
            s, ds = mpf(1), mpf(0)
            largest = mpf(1)
            k = 0
            while True:
                term = term * (k - n) * x / ((k + 1) * (a + k + 1))
                k += 1
                s += term
                ds += k * term / x
                largest = max(largest, abs(term))
                if abs(term) < largest * mpf(10) ** -(dps - 10) or k >= n:
                    return s, ds

        x = mpf(x0)
        for _ in range(steps):
            s, ds = series(x)
            dx = s / ds
            x -= dx
            if abs(dx) < abs(x) * mpf(10) ** -(DPS + 10):
                break
        s, ds = series(x)
        log_w = 2 * mpmath.loggamma(a + 1) - log_weight_constant(n, a) - mpmath.log(x) - 2 * mpmath.log(abs(ds))
    with mpmath.workdps(DPS):
        return +x, +mpmath.exp(log_w), +mpmath.exp(log_w + x), +log_w
