"""The Gauss-Lobatto-Legendre rules of orders 2 ... 100.

The n-point rule has the nodes x = +1 and x = -1 and the n - 2 zeros of P'_{n-1} (the zeros of
the Jacobi polynomial P^(1,1)_{n-2}), with weights 2 / (n (n - 1) P_{n-1}(x)^2), at the ends
2 / (n (n - 1)); it integrates polynomials of degree 2n - 3 exactly. The rule is symmetric, so
the tables hold the near half: nodes k = 1 ... ceil(n/2) by ascending angle theta = arccos(x).
"""

import math
from fractions import Fraction

from mpmath import mp, mpf

from proven import check, check_monomials, converged_zeros, cosine, double_newton
from proven import legendre_and_previous, legendre_at_zero, legendre_moment, render_file
from proven import round_tables, strictly_decreasing, strictly_increasing, tables_by_order
from proven import tie_notes

OUTPUT = "core/lobatto/tables.inc"
NAMESPACE = "lenqua::lobatto::small_rules"

ORDERS = range(2, 101)
HALF_PI_DOUBLE = 1.5707963267948966

DESCRIPTION = [
    "The Gauss-Lobatto-Legendre rules of orders n = 2 ... 100 (weight 1 on [-1, 1]; nodes -1, +1",
    "and the zeros of P'_{n-1}; weights 2 / (n (n - 1) P_{n-1}(x)^2), exact for degree 2n - 3).",
    "Include at file scope.",
    "",
    "    Theta<n>[h], X<n>[h], W<n>[h]",
    "                             order n, h = ceil(n/2): the near half, nodes k = 1 ... h by",
    "                             ascending angle. Entry k - 1 is theta_k = arccos(x_k), the node",
    "                             x_k and the weight w_k, each the nearest double of the exact",
    "                             value. Entry 0 is the end x = +1: theta 0, weight",
    "                             2 / (n (n - 1)). For odd n, entry h - 1 is the middle node",
    "                             x = 0: theta pi/2 rounded, weight 2 / (n (n - 1) P_{n-1}(0)^2).",
    "                             The far half mirrors it: x_{n+1-k} = -x_k, w_{n+1-k} = w_k.",
    "    Thetas[101], Xs[101], Weights[101]",
    "                             entry n -> Theta<n>, X<n>, W<n>; null for n < 2",
]


def near_half_size(n):
    return (n + 1) // 2


def derivative_step(m):
    """x -> P'_m(x) / P''_m(x), from P'_m = m (P_{m-1} - x P_m) / (1 - x^2) and Legendre's
    equation (1 - x^2) P''_m = 2 x P'_m - m (m + 1) P_m."""
    def step(x):
        p, p_previous = legendre_and_previous(m, x)
        one_minus_square = 1 - x * x
        first = m * (p_previous - x * p) / one_minus_square
        second = (2 * x * first - m * (m + 1) * p) / one_minus_square
        return first / second
    return step


def interior_positive_zeros(n, digits):
    """The positive zeros of P'_{n-1}, descending (nearest x = +1 first)."""
    count = (n - 2) // 2
    step = derivative_step(n - 1)
    # Zero k of P^(1,1)_{n-2} lies near the angle (k + 1/4) pi / (n - 1/2).
    guesses = [double_newton(step, math.cos((k + 0.25) * math.pi / (n - 0.5)),
                             f"zero {k} of P'_{n - 1}")
               for k in range(1, count + 1)]
    zeros = converged_zeros(step, guesses, digits, f"zeros of P'_{n - 1}")
    # P'_{n-1} has exactly (n - 2) // 2 positive zeros; distinct ones in (0, 1) are all of them.
    check(all(0 < x < 1 for x in zeros), f"zeros of P'_{n - 1} outside (0, 1)")
    return zeros[::-1]


def values(digits):
    tables = {}
    for n in ORDERS:
        end_weight = Fraction(2, n * (n - 1))
        angles, nodes, weights = [Fraction(0)], [Fraction(1)], [end_weight]
        for x in interior_positive_zeros(n, digits):
            p, _ = legendre_and_previous(n - 1, x)
            angles.append(mp.acos(x))
            nodes.append(x)
            weights.append(2 / (n * (n - 1) * p * p))
        if n % 2:
            angles.append(mp.pi / 2)
            nodes.append(Fraction(0))
            weights.append(end_weight / legendre_at_zero(n - 1) ** 2)
        tables[f"Theta{n}"], tables[f"X{n}"], tables[f"W{n}"] = angles, nodes, weights
    return tables


def validate(tables):
    total = 0
    for n in ORDERS:
        angles, weights = tables[f"Theta{n}"], tables[f"W{n}"]
        h = near_half_size(n)
        where = f"Theta{n}/W{n}"
        check(len(angles) == h == len(weights), f"{where}: expected {h} entries")
        check(angles[0] == 0.0 and weights[0] == float(Fraction(2, n * (n - 1))),
              f"{where}: entry 0 is not the end x = +1")
        check(strictly_increasing(angles), f"{where}: angles not strictly increasing")
        check(angles[-1] == HALF_PI_DOUBLE if n % 2 else angles[-1] < HALF_PI_DOUBLE,
              f"{where}: the near half ends in the wrong place")
        check(all(0 < w and math.isfinite(w) for w in weights), f"{where}: weight not > 0")
        xs = tables[f"X{n}"]
        check(len(xs) == h and xs[0] == 1.0 and strictly_decreasing(xs) and xs[-1] >= 0.0,
              f"X{n}: nodes not descending from 1 to at least 0")
        check(xs[-1] == 0.0 if n % 2 else xs[-1] > 0.0, f"X{n}: the near half ends in the wrong place")
        # The nodes and the cosines of the angles agree within a few units in the last place.
        check(all(abs(cosine(angle) - x) <= 4 * math.ulp(1.0) for angle, x in zip(angles, xs)),
              f"X{n}: nodes and angles disagree")
        nodes = []
        for index, (x, weight) in enumerate(zip(xs, weights)):
            if n % 2 and index == h - 1:
                nodes.append((0, weight))
            else:
                nodes += [(x, weight), (-x, weight)]
        check(len(nodes) == n, f"{where}: the mirrored rule has {len(nodes)} nodes")
        check_monomials(nodes, 2 * n - 3, legendre_moment, f"{where} (n = {n})")
        total += h
    check(total == sum(near_half_size(n) for n in ORDERS) == 2549,
          f"expected 2549 entries per kind, got {total}")


def generate():
    tables, ties = round_tables(values)
    validate(tables)
    body = tie_notes(ties)
    body += tables_by_order(ORDERS, near_half_size, lambda n: f"n = {n}", tables)
    return render_file(NAMESPACE, DESCRIPTION, body)
