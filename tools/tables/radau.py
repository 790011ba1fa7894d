"""The Gauss-Radau-Legendre rules with the fixed end x = -1, orders 1 ... 100.

The n-point rule has the node x = -1 and the n - 1 zeros of (P_{n-1}(x) + P_n(x)) / (1 + x)
(the zeros of the Jacobi polynomial P^(0,1)_{n-1}), with weights (1 - x) / (n^2 P_{n-1}(x)^2),
at the end 2 / n^2; it integrates polynomials of degree 2n - 2 exactly. The rule has no
symmetry, so the tables hold every node. The rule with the fixed end +1 is its mirror image.
"""

import math
from fractions import Fraction

from mpmath import mp

from proven import check, check_monomials, converged_zeros, cosine, double_newton
from proven import legendre_and_previous, legendre_moment, render_file, round_tables
from proven import strictly_decreasing, strictly_increasing, tables_by_order, tie_notes

OUTPUT = "core/radau/tables.inc"
NAMESPACE = "lenqua::radau::small_rules"

ORDERS = range(1, 101)
PI_DOUBLE = 3.141592653589793

DESCRIPTION = [
    "The Gauss-Radau-Legendre rules with the fixed end x = -1, orders n = 1 ... 100 (weight 1 on",
    "[-1, 1]; nodes -1 and the zeros of (P_{n-1}(x) + P_n(x)) / (1 + x); weights",
    "(1 - x) / (n^2 P_{n-1}(x)^2), exact for degree 2n - 2). Include at file scope.",
    "",
    "    Theta<n>[n], X<n>[n], W<n>[n]",
    "                             order n: every node k = 1 ... n by ascending angle (descending",
    "                             x). Entry k - 1 is theta_k = arccos(x_k), the node x_k and the",
    "                             weight w_k, each the nearest double of the exact value.",
    "                             Entry n - 1 is the end x = -1: theta pi rounded, weight 2 / n^2.",
    "    Thetas[101], Xs[101], Weights[101]",
    "                             entry n -> Theta<n>, X<n>, W<n>; null for n = 0",
    "",
    "The rule with the fixed end x = +1 is the mirror image: nodes -x_k, the same weights.",
]


def deflated_step(n):
    """x -> r(x) / r'(x) for r(x) = q(x) / (1 + x), q = P_{n-1} + P_n, by r'/r = q'/q - 1/(1 + x):
    with the zero of q at -1 divided out, Newton cannot converge to it."""
    def step(x):
        current, previous = legendre_and_previous(n, x)  # P_n, P_{n-1}
        # P_{n-2} from the recurrence n P_n = (2n - 1) x P_{n-1} - (n - 1) P_{n-2}, n >= 2.
        before = ((2 * n - 1) * x * previous - n * current) / (n - 1) if n > 1 else 0 * x
        one_minus_square = 1 - x * x
        q = current + previous
        if q == 0:
            return 0 * x
        q_derivative = (n * (previous - x * current)
                        + (n - 1) * (before - x * previous)) / one_minus_square
        return 1 / (q_derivative / q - 1 / (1 + x))
    return step


def interior_zeros(n, digits):
    """The n - 1 zeros of (P_{n-1} + P_n) / (1 + x), descending (nearest x = +1 first)."""
    step = deflated_step(n)
    # Zero k of P^(0,1)_{n-1} lies near the angle (k - 1/4) pi / n.
    guesses = [double_newton(step, math.cos((k - 0.25) * math.pi / n), f"zero {k}, n = {n}")
               for k in range(1, n)]
    zeros = converged_zeros(step, guesses, digits, f"zeros of (P_{n - 1} + P_{n}) / (1 + x)")
    # The quotient has exactly n - 1 zeros; distinct ones in (-1, 1) are all of them.
    check(all(-1 < x < 1 for x in zeros), f"Radau zeros of order {n} outside (-1, 1)")
    return zeros[::-1]


def values(digits):
    tables = {}
    for n in ORDERS:
        angles, nodes, weights = [], [], []
        for x in interior_zeros(n, digits):
            _, p_previous = legendre_and_previous(n, x)
            angles.append(mp.acos(x))
            nodes.append(x)
            weights.append((1 - x) / (n * n * p_previous * p_previous))
        angles.append(+mp.pi)
        nodes.append(Fraction(-1))
        weights.append(Fraction(2, n * n))
        tables[f"Theta{n}"], tables[f"X{n}"], tables[f"W{n}"] = angles, nodes, weights
    return tables


def validate(tables):
    total = 0
    for n in ORDERS:
        angles, weights = tables[f"Theta{n}"], tables[f"W{n}"]
        where = f"Theta{n}/W{n}"
        check(len(angles) == n == len(weights), f"{where}: expected {n} entries")
        check(angles[-1] == PI_DOUBLE and weights[-1] == float(Fraction(2, n * n)),
              f"{where}: the last entry is not the end x = -1")
        check(0 < angles[0] and strictly_increasing(angles), f"{where}: angles not in (0, pi]")
        check(all(0 < w and math.isfinite(w) for w in weights), f"{where}: weight not > 0")
        xs = tables[f"X{n}"]
        check(len(xs) == n and xs[-1] == -1.0 and xs[0] < 1.0 and strictly_decreasing(xs),
              f"X{n}: nodes not descending in (-1, 1) to the end -1")
        # The nodes and the cosines of the angles agree within a few units in the last place.
        check(all(abs(cosine(angle) - x) <= 4 * math.ulp(1.0) for angle, x in zip(angles, xs)),
              f"X{n}: nodes and angles disagree")
        nodes = list(zip(xs, weights))
        check_monomials(nodes, 2 * n - 2, legendre_moment, f"{where} (n = {n})")
        total += n
    check(total == 5050, f"expected 5050 entries per kind, got {total}")


def generate():
    tables, ties = round_tables(values)
    validate(tables)
    body = tie_notes(ties)
    body += tables_by_order(ORDERS, lambda n: n, lambda n: f"n = {n}", tables)
    return render_file(NAMESPACE, DESCRIPTION, body)
