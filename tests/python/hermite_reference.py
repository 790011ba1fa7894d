"""High-precision references for the Gauss-Hermite rules, from the definitions alone, with mpmath.

Nodes are the zeros of H_n; with the orthonormal polynomials p_k (p_0 = pi^(-1/4),
p_(k+1) = x sqrt(2/(k+1)) p_k - sqrt(k/(k+1)) p_(k-1), weight exp(-x^2)) the weight of node x is
w = 1 / (n p_(n-1)(x)^2), its scaled form w exp(x^2) and its logarithm log w. The probabilists'
rule (weight exp(-x^2/2)) has nodes sqrt(2) x and weights sqrt(2) w.

Each node is refined by Newton's method (step p_n / (sqrt(2n) p_(n-1))) from a double-precision
guess, with the recurrence run in fixed point (Python integers scaled by 2^bits) for all the
nodes of one order at once. The refined node must stay within a quarter of the local spacing
(about pi / sqrt(2n + 1 - x^2)) of its guess, so that a node cannot be mistaken for a neighbour.
"""

from __future__ import annotations

import mpmath
from mpmath import mpf

DIGITS = 40
GUARD = 25


def _coefficients(n, bits):
    one = mpf(2) ** bits
    a = [int(mpmath.nint(mpmath.sqrt(mpf(2) / (k + 1)) * one)) for k in range(n)]
    b = [int(mpmath.nint(mpmath.sqrt(mpf(k) / (k + 1)) * one)) for k in range(n)]
    return a, b


def _recurrence(n, xs, coefficients, bits):
    """[(p_n(x), p_(n-1)(x)) for x in xs], the recurrence in fixed point."""
    a, b = coefficients
    fixed = [int(mpmath.nint(mpmath.ldexp(x, bits))) for x in xs]
    p0 = int(mpmath.nint(mpmath.ldexp(mpmath.pi ** mpf(-0.25), bits)))
    previous = [0] * len(xs)
    current = [p0] * len(xs)
    for k in range(n):
        ak, bk = a[k], b[k]
        previous, current = current, [(((x * c >> bits) * ak) - bk * p) >> bits
                                      for x, c, p in zip(fixed, current, previous)]
    return [(mpf(c) / 2**bits, mpf(p) / 2**bits) for c, p in zip(current, previous)]


def positive_nodes(n, guesses, passes=4):
    """Refined zeros of H_n from double guesses (positive ones); returns
    [(x, scaled, log_w)] as mpf at DIGITS digits."""
    with mpmath.workdps(DIGITS + GUARD):
        bits = mpmath.mp.prec + 40
        coefficients = _coefficients(n, bits)
        xs = [mpf(g) for g in guesses]
        root2n = mpmath.sqrt(2 * n)
        for _ in range(passes):
            values = _recurrence(n, xs, coefficients, bits)
            xs = [x - pn / (root2n * pm) for x, (pn, pm) in zip(xs, values)]
        values = _recurrence(n, xs, coefficients, bits)
        out = []
        for g, x, (pn, pm) in zip(guesses, xs, values):
            spacing = mpmath.pi / mpmath.sqrt(max(2 * n + 1 - x * x, mpf(1)))
            step = pn / (root2n * pm)
            assert abs(step) < mpf(10) ** -(DIGITS + 2) * max(abs(x), 1), (n, g, step)
            assert abs(x - mpf(g)) < spacing / 4, (n, g, x)
            log_w = -mpmath.log(n) - 2 * mpmath.log(abs(pm))
            out.append((+x, mpmath.exp(log_w + x * x), log_w))
        return out


def positive_node_large(n, guess, maxterms=10**7):
    """One positive zero of H_n for large n (where the recurrence is too long), from mpmath's
    parabolic cylinder function D_n(sqrt(2) x) = 2^(-n/2) exp(-x^2/2) H_n(x), by Newton's method
    (D_n'(z) = z D_n(z) / 2 - D_(n+1)(z)); returns (x, scaled, log_w) with the scaled weight
    w exp(x^2) = sqrt(pi) Gamma(n) / (n D_(n-1)(sqrt(2) x)^2)."""
    with mpmath.workdps(DIGITS + GUARD + len(str(n))):
        root2 = mpmath.sqrt(2)
        x = mpf(guess)
        spacing = mpmath.pi / mpmath.sqrt(max(2 * n + 1 - x * x, mpf(1)))
        for _ in range(8):
            z = root2 * x
            d = mpmath.pcfd(n, z, maxterms=maxterms)
            dz = z * d / 2 - mpmath.pcfd(n + 1, z, maxterms=maxterms)
            step = d / (dz * root2)
            x -= step
            if abs(step) < mpf(10) ** -(DIGITS + 5) * x:
                break
        assert abs(step) < mpf(10) ** -(DIGITS + 2) * x, (n, guess, step)
        assert abs(x - mpf(guess)) < spacing / 4, (n, guess, x)
        dm = mpmath.pcfd(n - 1, root2 * x, maxterms=maxterms)
        log_scaled = (mpmath.log(mpmath.pi) / 2 + mpmath.loggamma(n) - mpmath.log(n)
                      - 2 * mpmath.log(abs(dm)))
        return +x, mpmath.exp(log_scaled), log_scaled - x * x
