"""The Gauss-Laguerre rules with alpha = 0 (weight e^-x on [0, inf)), orders 1 ... 100.

The n-point rule has the zeros of L_n as nodes and the weights w = 1 / (x L_n'(x)^2); it
integrates polynomials of degree 2n - 1 exactly (the moment of x^j is j!). For each node the
tables hold x, w, the scaled weight w e^x and log w, each the double nearest the exact value.
"""

import math
from fractions import Fraction

from mpmath import mp, mpf

from proven import GenerationError, check, converged_zeros, double_array
from proven import render_file, round_tables, strictly_increasing, tie_notes, array

OUTPUT = "core/laguerre/tables.inc"
NAMESPACE = "lenqua::laguerre::small_rules"

ORDERS = range(1, 101)

DESCRIPTION = [
    "The Gauss-Laguerre rules with alpha = 0, orders n = 1 ... 100 (weight e^-x on [0, inf);",
    "nodes the zeros of L_n, weights 1 / (x L_n'(x)^2), exact for degree 2n - 1). Include at file",
    "scope.",
    "",
    "    X<n>[n], W<n>[n], S<n>[n], L<n>[n]",
    "                             order n, slot i = 0 ... n - 1 (x ascending): the node x, its",
    "                             weight w, the scaled weight w e^x and log w",
    "    Xs[101], Ws[101], Ss[101], Ls[101]",
    "                             entry n -> X<n>, W<n>, S<n>, L<n>; null for n = 0",
]


def laguerre_step(n):
    """x -> L_n(x) / L_n'(x) by the recurrence (k + 1) L_(k+1) = (2k + 1 - x) L_k - k L_(k-1) and
    x L_n' = n (L_n - L_(n-1)), in the type of x."""
    def values(x):
        previous, current = 0 * x, 1 + 0 * x
        for k in range(n):
            previous, current = current, ((2 * k + 1 - x) * current - k * previous) / (k + 1)
        return current, previous

    def step(x):
        current, previous = values(x)
        return x * current / (n * (current - previous))
    return step, values


def guesses(n):
    """Double-precision starts: the zeros lie in (0, 4n + 2); the sign changes of L_n on a fine
    grid, refined by Newton's method in double."""
    step, values = laguerre_step(n)
    top = 4.0 * n + 2.0
    count = 400 * n
    grid = [top * (i / count) ** 2 for i in range(1, count + 1)]
    starts = []
    previous_x, previous_value = grid[0] / 2, values(grid[0] / 2)[0]
    for x in grid:
        value = values(x)[0]
        if (value < 0) != (previous_value < 0):
            starts.append(0.5 * (previous_x + x))
        previous_x, previous_value = x, value
    check(len(starts) == n, f"order {n}: found {len(starts)} sign changes, expected {n}")
    return [relative_newton(step, x, f"zero near {x}, n = {n}") for x in starts]


def relative_newton(step, x, what):
    """Newton's method in double until the step is below 1e-11 relative (a start for the
    high-precision iteration)."""
    for _ in range(100):
        change = step(x)
        x -= change
        if abs(change) <= 1e-11 * abs(x):
            return x
    raise GenerationError(f"double-precision Newton iteration for {what} did not converge")


GUESSES = {}


def values(digits):
    tables = {}
    for n in ORDERS:
        if n not in GUESSES:
            GUESSES[n] = guesses(n)
        step, value_of = laguerre_step(n)
        xs, ws, ss, ls = [], [], [], []
        if n == 1:
            xs, ws, ss, ls = [Fraction(1)], [Fraction(1)], [mp.e], [Fraction(0)]
        else:
            zeros = converged_zeros(step, GUESSES[n], digits, f"zeros of L_{n}")
            check(all(x > 0 for x in zeros), f"order {n}: a zero is not positive")
            for x in zeros:
                current, previous = value_of(x)
                derivative = n * (current - previous) / x
                log_w = -mp.log(x) - 2 * mp.log(abs(derivative))
                xs.append(x)
                ws.append(mp.exp(log_w))
                ss.append(mp.exp(log_w + x))
                ls.append(log_w)
        tables[f"X{n}"], tables[f"W{n}"], tables[f"S{n}"], tables[f"L{n}"] = xs, ws, ss, ls
    return tables


def check_moments(xs, ws, degree, where):
    """The rounded rule integrates x^j, j = 0 ... degree, to within (2j + 8) units of 2^-53 of
    j! (every term is positive, so the rounding of the nodes and weights bounds the error)."""
    with mp.workdps(60):
        terms = [mpf(w) for w in ws]
        for j in range(degree + 1):
            error = abs(mp.fsum(terms) / math.factorial(j) - 1)
            if error > (2 * j + 8) * 2.0**-53:
                raise GenerationError(f"{where}: the rule misses x^{j} by {float(error):.3g}")
            terms = [t * mpf(x) for t, x in zip(terms, xs)]


def validate(tables):
    total = 0
    for n in ORDERS:
        xs, ws, ss, ls = (tables[f"{kind}{n}"] for kind in "XWSL")
        where = f"order {n}"
        check(len(xs) == len(ws) == len(ss) == len(ls) == n, f"{where}: expected {n} entries")
        check(xs[0] > 0 and strictly_increasing(xs), f"{where}: nodes not ascending in (0, inf)")
        check(all(0 < w < 1.0001 and 0 < s and math.isfinite(s) for w, s in zip(ws, ss)),
              f"{where}: a weight out of range")
        check(all(abs(math.log(w) - lw) <= 1e-13 * max(1, abs(lw)) for w, lw in zip(ws, ls)),
              f"{where}: log w disagrees with w")
        check(all(abs(w * math.exp(x) / s - 1) <= 1e-13 for x, w, s in zip(xs, ws, ss)),
              f"{where}: w e^x disagrees with w")
        check_moments(xs, ws, 2 * n - 1, where)
        total += n
    check(total == 5050, f"expected 5050 nodes, got {total}")


def generate():
    tables, ties = round_tables(values)
    validate(tables)
    body = tie_notes(ties)
    for n in ORDERS:
        body.append(f"// n = {n}")
        for kind in "XWSL":
            body += double_array(f"{kind}{n}", tables[f"{kind}{n}"])
    count = max(ORDERS) + 1
    body.append("")
    body.append("// By order n; null for n = 0.")
    for kind in "XWSL":
        body += array(f"constexpr const double* {kind}s[{count}]",
                      ["nullptr"] + [f"{kind}{n}" for n in ORDERS])
    return render_file(NAMESPACE, DESCRIPTION, body)
