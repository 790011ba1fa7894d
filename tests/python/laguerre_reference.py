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
