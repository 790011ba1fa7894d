"""High-precision reference for Gauss-Jacobi rules, with mpmath.

Independent of the library's methods: each node is refined by Newton's method on P_n^(a,b)
evaluated by its three-term recurrence at 40 significant digits, starting from a given
approximation, and its weight is the Christoffel form
    w = 2^(a+b+1) Gamma(n+a+1) Gamma(n+b+1) / (Gamma(n+a+b+1) n! (1 - x^2) P_n'(x)^2).
Each evaluation costs O(n) multiprecision operations.
"""

import mpmath
from mpmath import mpf

DPS = 40


def _eval(n, a, b, x):
    """P_n^(a,b)(x) and its derivative, by the recurrence (x, a, b are mpf)."""
    p0, d0 = mpf(1), mpf(0)
    if n == 0:
        return p0, d0
    ab = a + b
    p1 = (a + 1) + (ab + 2) * (x - 1) / 2
    d1 = (ab + 2) / 2
    a2b2 = a * a - b * b
    for k in range(2, n + 1):
        c = 2 * k + ab
        den = 2 * k * (k + ab) * (c - 2)
        f = (c - 1) * (c * (c - 2) * x + a2b2)
        g = 2 * (k + a - 1) * (k + b - 1) * c
        p2 = (f * p1 - g * p0) / den
        d2 = (f * d1 + (c - 1) * c * (c - 2) * p1 - g * d0) / den
        p0, p1, d0, d1 = p1, p2, d1, d2
    return p1, d1


def weight_constant(n, a, b):
    return (2 ** (a + b + 1) * mpmath.gamma(n + a + 1) * mpmath.gamma(n + b + 1)
            / (mpmath.gamma(n + a + b + 1) * mpmath.factorial(n)))


def mass(a, b):
    with mpmath.workdps(DPS):
        a, b = mpf(a), mpf(b)
        return 2 ** (a + b + 1) * mpmath.gamma(a + 1) * mpmath.gamma(b + 1) / mpmath.gamma(a + b + 2)


def refine(n, a, b, x0, steps=3):
    """The zero of P_n^(a,b) nearest x0 and its weight, as mpf at DPS digits."""
    with mpmath.workdps(DPS):
        a, b = mpf(a), mpf(b)
        x = mpf(x0)
        for _ in range(steps):
            p, d = _eval(n, a, b, x)
            dx = p / d
            x -= dx
            if abs(dx) < mpf(10) ** (-DPS + 2):
                break
        p, d = _eval(n, a, b, x)
        w = weight_constant(n, a, b) / ((1 - x * x) * d * d)
        return +x, +w


# Large orders: the same recurrence in exact fixed-point integer arithmetic (FRACTION_BITS
# fractional bits), for many nodes in one pass over k, so that orders of 10^6 take seconds.
FRACTION_BITS = 320
_ONE = 1 << FRACTION_BITS


def _fixed(v):
    """v (float, int or mpf) as a fixed-point integer, rounded down."""
    with mpmath.workdps(120):
        return int(mpmath.floor(mpf(v) * _ONE))


def _mul(u, v):
    return (u * v) >> FRACTION_BITS


def _div(u, v):
    return (u << FRACTION_BITS) // v


def refine_many(n, a, b, xs, passes=2):
    """The zeros of P_n^(a,b) next to each of xs and their weights, as mpf (40 digits)."""
    A, B = _fixed(a), _fixed(b)
    AB = A + B
    A2B2 = _mul(A, A) - _mul(B, B)
    x = [_fixed(v) for v in xs]
    last = []
    for _ in range(passes):
        p0 = [_ONE] * len(x)
        d0 = [0] * len(x)
        p1 = [A + _ONE + (_mul(AB + 2 * _ONE, xi - _ONE) >> 1) for xi in x]
        d1 = [(AB + 2 * _ONE) >> 1] * len(x)
        for k in range(2, n + 1):
            c = 2 * k * _ONE + AB
            den = 2 * k * _mul(k * _ONE + AB, c - 2 * _ONE)
            cm1 = c - _ONE
            F1 = _div(_mul(_mul(cm1, c), c - 2 * _ONE), den)
            F0 = _div(_mul(cm1, A2B2), den)
            G = _div(2 * _mul(_mul((k - 1) * _ONE + A, (k - 1) * _ONE + B), c), den)
            for i, xi in enumerate(x):
                f = _mul(F1, xi) + F0
                q = p1[i]
                p1[i], p0[i] = _mul(f, q) - _mul(G, p0[i]), q
                e = d1[i]
                d1[i], d0[i] = _mul(f, e) + _mul(F1, q) - _mul(G, d0[i]), e
        last = [(x[i], p1[i], d1[i]) for i in range(len(x))]
        for i in range(len(x)):
            x[i] -= _div(p1[i], d1[i])
    out = []
    with mpmath.workdps(DPS):
        a, b = mpf(a), mpf(b)
        const = weight_constant(n, a, b)
        for (x0, p, d), xi in zip(last, x):
            # P_n' at the refined zero from P_n, P_n' at the last point of evaluation: one Taylor
            # step with P_n'' from the differential equation
            # (1 - x^2) P'' = (a - b + (a + b + 2) x) P' - n (n + a + b + 1) P.
            X0, P, D = mpf(x0) / _ONE, mpf(p) / _ONE, mpf(d) / _ONE
            X = mpf(xi) / _ONE
            second = ((a - b + (a + b + 2) * X0) * D - n * (n + a + b + 1) * P) / (1 - X0 * X0)
            D = D + second * (X - X0)
            out.append((X, const / ((1 - X * X) * D * D)))
    return out


def _series(p, q, c, s):
    """The terminating hypergeometric series 2F1(p, q; c; s), p a negative integer (mpf)."""
    term = total = mpf(1)
    j = 0
    while term != 0:
        term = term * (p + j) * (q + j) / ((c + j) * (j + 1)) * s
        j += 1
        total += term
        if j > 5 and abs(term) < mpf(10) ** (-2 * DPS) * abs(total):
            break
    return total


def refine_near_end(n, a, b, theta0, steps=6):
    """The zero of P_n^(a,b)(cos theta) nearest theta0 (small, so that the series converges fast
    at any n) as its angle, x and weight, mpf at 2 DPS digits. P_n is taken as
    binom(n+a, n) 2F1(-n, n+a+b+1; a+1; sin^2(theta/2)), whose series is summed exactly as it
    stands."""
    with mpmath.workdps(2 * DPS):
        a, b, N = mpf(a), mpf(b), mpf(n)
        s = mpmath.sin(mpf(theta0) / 2) ** 2
        slope = -N * (N + a + b + 1) / (a + 1)
        for _ in range(steps):
            s -= _series(-N, N + a + b + 1, a + 1, s) / (slope * _series(-N + 1, N + a + b + 2, a + 2, s))
        theta = 2 * mpmath.asin(mpmath.sqrt(s))
        x = 1 - 2 * s
        binom = mpmath.gamma(N + a + 1) / (mpmath.gamma(N + 1) * mpmath.gamma(a + 1))
        dp = binom * slope * _series(-N + 1, N + a + b + 2, a + 2, s) * (-mpf(1) / 2)
        # 1 - x^2 = 4 s (1 - s), exact where x rounds to 1.
        w = weight_constant(n, a, b) / (4 * s * (1 - s) * dp * dp)
        return +theta, +x, +w
