"""The Gauss-Hermite rules of orders 1 ... 100, weights exp(-x^2) and exp(-x^2/2)."""

import functools
import math
from fractions import Fraction

from mpmath import mp, mpf

from proven import check, check_monomials, double_array, exact_rational, newton, render_file
from proven import round_tables, strictly_decreasing

OUTPUT = "core/hermite/tables.inc"
NAMESPACE = "lenqua::hermite::small_rules"

MAX_ORDER = 100
# Rounding a node to a double moves x^j by up to j/2 ulp relative, so the rounded rules are
# checked on the monomials up to this degree (and to 2n - 1 where that is lower).
CHECKED_DEGREE = 60
ODD_ORDERS = range(1, MAX_ORDER + 1, 2)

DESCRIPTION = [
    "The Gauss-Hermite rules of orders n = 1 ... 100 by their positive zeros. Include at file",
    "scope.",
    "",
    "    X, W, Scaled       weight exp(-x^2): the positive zeros x of H_n, their weights",
    "                       w = 2^(n-1) n! sqrt(pi) / (n H_(n-1)(x))^2 and w exp(x^2);",
    "    EX, EW, EScaled    weight exp(-x^2/2): sqrt(2) x, sqrt(2) w and sqrt(2) w exp(x^2);",
    "        order n holds floor(n/2) entries from (n-1)^2 // 4 on, the largest zero first;",
    "    MiddleW, EMiddleW  the weight of the middle node x = 0 of the odd orders n = 1, 3, ...",
]


@functools.lru_cache(maxsize=4)
def recurrence_coefficients(n, precision):
    with mp.workprec(precision):
        return ([mp.sqrt(mpf(2) / (k + 1)) for k in range(n)],
                [mp.sqrt(mpf(k) / (k + 1)) for k in range(n)], mp.pi ** mpf(-0.25))


def orthonormal(n, x):
    """p_n(x) and p_(n-1)(x), orthonormal for exp(-x^2), by their three-term recurrence."""
    a, b, start = recurrence_coefficients(n, mp.prec)
    previous, current = mpf(0), start
    for k in range(n):
        previous, current = current, x * a[k] * current - b[k] * previous
    return current, previous


def float_orthonormal(n, x):
    previous, current = 0.0, math.pi ** -0.25
    for k in range(n):
        previous, current = current, (x * math.sqrt(2 / (k + 1)) * current
                                      - math.sqrt(k / (k + 1)) * previous)
    return current


@functools.lru_cache(maxsize=None)
def guesses(n):
    """The positive zeros of H_n to about double precision, largest first: sign changes on a grid
    finer than a tenth of the smallest spacing, then bisection."""
    top = math.sqrt(2 * n + 1)
    steps = 8 * n + 40
    grid = [top * (i + 0.5) / steps for i in range(steps + 1)]
    values = [float_orthonormal(n, x) for x in grid]
    zeros = []
    for a, b, fa, fb in zip(grid, grid[1:], values, values[1:]):
        if (fa < 0) != (fb < 0):
            for _ in range(80):
                m = 0.5 * (a + b)
                fm = float_orthonormal(n, m)
                if (fm < 0) == (fa < 0):
                    a, fa = m, fm
                else:
                    b = m
            zeros.append(0.5 * (a + b))
    check(len(zeros) == n // 2, f"H_{n}: found {len(zeros)} positive zeros, expected {n // 2}")
    return zeros[::-1]


def rule_half(n, digits):
    """Positive zeros of H_n (largest first) and their weights w = 1 / (n p_(n-1)(x)^2)."""
    root = mp.sqrt(2 * n)

    def step(x):
        p_n, p_previous = orthonormal(n, x)
        return p_n / (root * p_previous)

    xs, ws = [], []
    for guess in guesses(n):
        x = newton(step, mpf(guess), digits, f"zero {guess!r} of H_{n}")
        _, p_previous = orthonormal(n, x)
        xs.append(x)
        ws.append(1 / (n * p_previous**2))
    separation = mpf(10) ** -(digits // 2)
    check(all(a - b > separation for a, b in zip(xs, xs[1:])) and all(x > 0 for x in xs),
          f"zeros of H_{n} are not distinct and positive")
    return xs, ws


def values(digits):
    tables = {name: [] for name in ("X", "W", "Scaled", "EX", "EW", "EScaled")}
    root2 = mp.sqrt(2)
    for n in range(1, MAX_ORDER + 1):
        xs, ws = rule_half(n, digits)
        tables["X"] += xs
        tables["W"] += ws
        tables["Scaled"] += [w * mp.exp(x * x) for x, w in zip(xs, ws)]
        tables["EX"] += [root2 * x for x in xs]
        tables["EW"] += [root2 * w for w in ws]
        tables["EScaled"] += [root2 * w * mp.exp(x * x) for x, w in zip(xs, ws)]
    middle = []
    for n in ODD_ORDERS:
        _, p_previous = orthonormal(n, mpf(0))
        middle.append(1 / (n * p_previous**2))
    tables["MiddleW"] = middle
    tables["EMiddleW"] = [root2 * w for w in middle]
    return tables


def moment(scale):
    """The integral of x^j against exp(-x^2 / scale^2) (scale 1 or sqrt(2)), as a rational
    within the validation's precision."""
    def value(j):
        if j % 2:
            return Fraction(0)
        with mp.workdps(60):
            return exact_rational(mp.gamma(mpf(j + 1) / 2) * mpf(scale) ** (j + 1))
    return value


def validate(tables):
    for prefix, scale, sqrt2 in (("", 1, 1.0), ("E", mp.sqrt(2), math.sqrt(2))):
        xs, ws, scaled = tables[prefix + "X"], tables[prefix + "W"], tables[prefix + "Scaled"]
        check(len(xs) == len(ws) == len(scaled) == 2500, f"{prefix}X: expected 2500 entries")
        check(len(tables[prefix + "MiddleW"]) == 50, f"{prefix}MiddleW: expected 50 entries")
        for n in range(1, MAX_ORDER + 1):
            first, count = (n - 1) ** 2 // 4, n // 2
            x, w = xs[first:first + count], ws[first:first + count]
            where = f"{prefix}X/{prefix}W (n = {n})"
            check(strictly_decreasing(x) and all(v > 0 for v in x), f"{where}: bad zeros")
            check(all(0 < v < 10 for v in w + scaled[first:first + count]), f"{where}: weight")
            nodes = [(v, u) for v, u in zip(x, w)] + [(-v, u) for v, u in zip(x, w)]
            if n % 2:
                nodes.append((0, tables[prefix + "MiddleW"][n // 2]))
            check_monomials(nodes, min(2 * n - 1, CHECKED_DEGREE), moment(scale), where)


def generate():
    tables, ties = round_tables(values)
    check(not ties, "no entry is an exact rational")
    validate(tables)
    body = []
    for name in ("X", "W", "Scaled", "EX", "EW", "EScaled", "MiddleW", "EMiddleW"):
        body += double_array(name, tables[name])
    return render_file(NAMESPACE, DESCRIPTION, body)
