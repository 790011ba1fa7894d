"""High-precision references for the Gauss-Lobatto-Legendre and Gauss-Radau-Legendre rules.

Computed from the definitions alone, with mpmath, independently of the library's methods:

* Lobatto, n >= 2: nodes +-1 and the zeros of P'_(n-1), weights 2 / (n (n - 1) P_(n-1)(x)^2);
* Radau with the fixed node -1, n >= 1: nodes -1 and the zeros of P_(n-1) + P_n, weights
  (1 - x) / (n^2 P_(n-1)(x)^2) (2 / n^2 at -1); the fixed node +1 is the mirror image.

Each node is found by Newton's method in theta (x = cos theta), from the end it is nearer to,
with P_n(cos theta) and P_(n-1)(cos theta) evaluated at DIGITS significant digits in one of
three ways:

* the three-term recurrence in fixed point (Python integers), for n <= RECURRENCE_UP_TO;
* Stieltjes' series P_n(cos t) = (2/sqrt(pi)) Gamma(n+1)/Gamma(n+3/2) sum_m c_m cos((n + m +
  1/2) t - (m + 1/2) pi/2) / (2 sin t)^(m + 1/2), c_0 = 1, c_(m+1) = c_m (m + 1/2)^2 / ((m + 1)
  (n + m + 3/2)), where 2 n sin t >= STIELTJES_FROM (summed up to its smallest term, whose size
  is far below the working precision there);
* the terminating sum P_n(cos t) = 2F1(-n, n + 1; 1; sin^2(t/2)) nearer the ends, at a
  precision raised by the digits its cancellation costs.

The starting angles come from the zeros of J0 and J1 (mpmath.besseljzero); every Newton result
must stay within a quarter of the node spacing of its start, so that a node cannot be mistaken
for its neighbour.
"""

from __future__ import annotations

import mpmath
from mpmath import mpf

DIGITS = 40
# The working precision: GUARD digits more, so that small angles settle to DIGITS, and as many
# again as the order has (the phases of Stieltjes' series are about n theta).
GUARD = 15
RECURRENCE_UP_TO = 4000
STIELTJES_FROM = 160


def _recurrence(n, thetas):
    """[(P_n(cos t), P_(n-1)(cos t)) for t in thetas] by the recurrence in fixed point."""
    bits = mpmath.mp.prec + 40
    one = 1 << bits
    fixed = [int(mpmath.nint(mpmath.ldexp(mpmath.cos(t), bits))) for t in thetas]
    previous = [one] * len(thetas)
    current = list(fixed)
    for k in range(1, n):
        previous, current = current, [((2 * k + 1) * (x * c >> bits) - k * p) // (k + 1)
                                      for x, c, p in zip(fixed, current, previous)]
    return [(mpf(c) / one, mpf(p) / one) for c, p in zip(current, previous)]


def _stieltjes(n, t):
    half = mpf(1) / 2
    two_sin = 2 * mpmath.sin(t)
    log_ratio = mpmath.loggamma(n + 1) - mpmath.loggamma(n + 1 + half)
    scale = 2 / mpmath.sqrt(mpmath.pi) * mpmath.exp(log_ratio)
    tiny = mpf(10) ** -(mpmath.mp.dps + 5)
    term = 1 / mpmath.sqrt(two_sin)
    total = mpf(0)
    m = 0
    while True:
        total += term * mpmath.cos((n + m + half) * t - (m + half) * mpmath.pi / 2)
        following = term * (m + half) ** 2 / ((m + 1) * (n + m + 1 + half)) / two_sin
        if abs(term) < tiny or abs(following) >= abs(term):
            break
        term = following
        m += 1
    return scale * total


def _hypergeometric(n, t):
    extra = int(float(n * t) / 2.3) + 10
    digits = mpmath.mp.dps
    with mpmath.workdps(digits + extra):
        t = mpf(t)
        s = mpmath.sin(t / 2) ** 2
        term = total = mpf(1)
        tiny = mpf(10) ** -(digits + extra)
        for j in range(n):
            term = term * (j - n) * (j + n + 1) * s / ((j + 1) * (j + 1))
            total += term
            if j > n * float(t) and abs(term) < tiny:
                break
        return +total


def _legendre(n, t):
    if t > mpmath.pi / 2:  # P_n(-x) = (-1)^n P_n(x): the sums below want the angle near 0
        value = _legendre(n, mpmath.pi - t)
        return -value if n % 2 else value
    if 2 * n * mpmath.sin(t) >= STIELTJES_FROM:
        return _stieltjes(n, t)
    return _hypergeometric(n, t)


def legendre_pairs(n, thetas, method="auto"):
    """[(P_n(cos t), P_(n-1)(cos t))] for n >= 1."""
    if method == "auto":
        method = "recurrence" if n <= RECURRENCE_UP_TO else "series"
    if method == "recurrence":
        return _recurrence(n, thetas)
    return [(_legendre(n, t), _legendre(n - 1, t) if n > 1 else mpf(1)) for t in thetas]


# Newton's method on F(cos theta) for the two rules. Given x = cos t, s = sin t and
# P = P_n(x), Q = P_(n-1)(x), with P_k'(x) = k (P_(k-1) - x P_k) / s^2:


def _lobatto_step(n, t, pairs):
    """F = P_m'(x), m = n - 1, from (P_m, P_(m-1)); dF/dt = -s F'(x), F' by the ODE."""
    m = n - 1
    x, s = mpmath.cos(t), mpmath.sin(t)
    p, q = pairs
    f = m * (q - x * p) / (s * s)
    df_dx = (2 * x * f - m * (m + 1) * p) / (s * s)
    return f / (-s * df_dx)


def _radau_step(n, t, pairs):
    """F = P_(n-1) + P_n from (P_n, P_(n-1)), with P_(n-2) from the recurrence."""
    x, s = mpmath.cos(t), mpmath.sin(t)
    p, q = pairs
    r = ((2 * n - 1) * x * q - n * p) / (n - 1) if n > 1 else mpf(0)
    dp = n * (q - x * p) / (s * s)
    dq = (n - 1) * (r - x * q) / (s * s)
    return (p + q) / (-s * (dp + dq))


def _working_digits(n):
    return DIGITS + GUARD + len(str(n))


def _newton(n, starts, order, step, method):
    """Zeros near the angles `starts` of the function whose Legendre order is `order`."""
    thetas = list(starts)
    tolerance = mpf(10) ** -DIGITS
    for _ in range(40):
        pairs = legendre_pairs(order, thetas, method)
        steps = [step(n, t, pq) for t, pq in zip(thetas, pairs)]
        thetas = [t - d for t, d in zip(thetas, steps)]
        if all(abs(d) <= tolerance * t for d, t in zip(steps, thetas)):
            break
    else:
        raise ArithmeticError(f"Newton's method did not settle for n={n}")
    spacing = mpmath.pi / (n + 1)
    for t, t0 in zip(thetas, starts):
        if abs(t - t0) > spacing / 4:
            raise ArithmeticError(f"a node of n={n} left its neighbourhood")
    return thetas


def lobatto(n, ks, method="auto"):
    """{k: (theta, weight)} of the n-point Lobatto rule for the nodes k (1 ... n) asked for.
    Nodes of the far half are computed as their mirror, theta = pi - theta_(n+1-k)."""
    with mpmath.workdps(_working_digits(n)):
        near = sorted({min(k, n + 1 - k) for k in ks})
        interior = [k for k in near if k > 1]
        big_n = mpf(n) - mpf(1) / 2
        starts = [mpmath.besseljzero(1, k - 1) / big_n for k in interior]
        thetas = _newton(n, starts, n - 1, _lobatto_step, method)
        pairs = legendre_pairs(n - 1, thetas, method)
        table = {1: (mpf(0), mpf(2) / (n * (n - 1)))}
        for k, t, (p, _) in zip(interior, thetas, pairs):
            table[k] = (t, 2 / (n * (n - 1) * p * p))
        out = {}
        for k in ks:
            t, w = table[min(k, n + 1 - k)]
            out[k] = (t if 2 * k - 1 <= n else mpmath.pi - t, w)
        return out


def radau(n, ks, end=-1, method="auto"):
    """{k: (theta, weight)} of the n-point Radau rule with the fixed node `end` (-1 or +1)."""
    with mpmath.workdps(_working_digits(n)):
        # Nodes of the rule with the fixed node -1: k = n is the end, 2k <= n come from x = +1
        # (starting at the zeros of J0), the others from x = -1 (zeros of J1).
        minus = [k if end == -1 else n + 1 - k for k in ks]
        big_n = mpf(n)
        free = sorted({k for k in minus if 2 * k <= n})
        fixed = sorted({n - k for k in minus if 2 * k > n and k < n})
        starts = [mpmath.besseljzero(0, k) / big_n for k in free]
        starts += [mpmath.pi - mpmath.besseljzero(1, i) / big_n for i in fixed]
        thetas = _newton(n, starts, n, _radau_step, method) if starts else []
        pairs = legendre_pairs(n, thetas, method)
        table = {n: (mpmath.pi, mpf(2) / (n * n))}
        for k, t, (_, q) in zip(free + [n - i for i in fixed], thetas, pairs):
            table[k] = (t, (1 - mpmath.cos(t)) / (n * n * q * q))
        out = {}
        for k, m in zip(ks, minus):
            t, w = table[m]
            out[k] = (t if end == -1 else mpmath.pi - t, w)
        return out


def errors(rule, mirror, ks, reference):
    """Largest errors of the nodes ks of `rule` (an object with size, pair(k) -> (theta,
    weight) and piece(start, stop) -> (x, w), such as lenqua._rules.Lobatto) against
    reference = {k: (theta, weight)}:

    theta   |theta - theta*| in radians;
    x       |x - cos(theta*)|, x from the rule's slots;
    weight  |w / w* - 1|;
    near    the angle from the nearer end relative to itself: theta of node k when
            theta* <= pi/2, else the angle of node n + 1 - k of `mirror` (the rule reflected
            in x = 0: the same Lobatto rule, the Radau rule with the other end) against
            pi - theta*.
    """
    n = rule.size
    worst = {"theta": mpf(0), "x": mpf(0), "weight": mpf(0), "near": mpf(0)}
    with mpmath.workdps(DIGITS):
        contiguous = len(ks) == n  # every node, in order
        if contiguous:
            thetas, weights = rule.angles(0, n)
            xs, _ = rule.piece(0, n)
        for i, k in enumerate(ks):
            if contiguous:
                theta, weight, x = float(thetas[i]), float(weights[i]), float(xs[n - k])
            else:
                theta, weight = rule.pair(k)
                x = float(rule.piece(n - k, n - k + 1)[0][0])
            exact_theta, exact_weight = reference[k]
            worst["theta"] = max(worst["theta"], abs(mpf(theta) - exact_theta))
            worst["x"] = max(worst["x"], abs(mpf(x) - mpmath.cos(exact_theta)))
            worst["weight"] = max(worst["weight"], abs(mpf(weight) / exact_weight - 1))
            if exact_theta <= mpmath.pi / 2:
                near, exact_near = theta, exact_theta
            else:
                near, exact_near = mirror.pair(n + 1 - k)[0], mpmath.pi - exact_theta
            if exact_near > 0:
                worst["near"] = max(worst["near"], abs(mpf(near) / exact_near - 1))
    return {key: float(value) for key, value in worst.items()}
