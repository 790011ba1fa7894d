"""The Gauss-Legendre rules of orders 1 ... 100 and the values of P_n at 0."""

import math
from fractions import Fraction

from mpmath import mp, mpf

from proven import GenerationError, array, check, check_monomials, double_array, double_newton
from proven import cosine, legendre_and_previous, legendre_at_zero, legendre_moment, newton
from proven import render_file, round_tables, strictly_decreasing, strictly_increasing
from proven import tie_notes

OUTPUT = "core/legendre/tables.inc"
NAMESPACE = "lenqua::legendre::small_rules"

MAX_ORDER = 100
EVEN_HALF_ORDERS = range(1, MAX_ORDER // 2 + 1)  # n = 2m, m = 1..50
ODD_HALF_ORDERS = range(1, (MAX_ORDER - 1) // 2 + 1)  # n = 2m + 1, m = 1..49
HALF_PI_DOUBLE = 1.5707963267948966

DESCRIPTION = [
    "The Gauss-Legendre rules of orders n = 1 ... 100 (weight 1 on [-1, 1]), by their positive",
    "zeros, and P_n at 0. Include at file scope.",
    "",
    "    Cl[101]                    P_n(0) for even n, P_n'(0) for odd n, n = 0 ... 100",
    "    EvenThetaZero<m>[m], EvenX<m>[m], EvenW<m>[m]",
    "                               order n = 2m, m = 1 ... 50",
    "    OddThetaZero<m>[m], OddX<m>[m], OddW<m>[m]",
    "                               order n = 2m + 1, m = 1 ... 49",
    "        entry j: arccos(x), x itself and the weight 2 / ((1 - x^2) P_n'(x)^2) of the",
    "        (j + 1)-th smallest positive zero x of P_n, each the nearest double of the exact",
    "        value; the middle zero x = 0 of odd orders is not stored (its weight is",
    "        2 / P_n'(0)^2 = 2 / Cl[n]^2)",
    "    EvenThetaZeros[50], EvenXs[50], EvenWeights[50], OddThetaZeros[49], OddXs[49],",
    "    OddWeights[49]             entry m - 1 -> the tables numbered m",
]


def legendre_derivative(n, x, p_n, p_previous):
    return n * (p_previous - x * p_n) / (1 - x * x)


def double_precision_zero(n, k):
    """Zero k (k = 1 nearest x = +1) of P_n to about double precision, as a Newton start."""
    angle = math.pi * (4 * k - 1) / (4 * n + 2)
    x = (1 - 1 / (8 * n**2) + 1 / (8 * n**3)) * math.cos(angle)  # Tricomi's approximation

    def step(x):
        p_n, p_previous = legendre_and_previous(n, x)
        return p_n / legendre_derivative(n, x, p_n, p_previous)

    return double_newton(step, x, f"zero {k} of P_{n}")


def rule_half(n, digits):
    """Angles, nodes and weights of the positive zeros of P_n, smallest zero first."""
    def step(x):
        p_n, p_previous = legendre_and_previous(n, x)
        return p_n / legendre_derivative(n, x, p_n, p_previous)

    angles, nodes, weights = [], [], []
    for k in range(n // 2, 0, -1):  # node k = n//2 is the positive zero nearest 0
        x = newton(step, mpf(double_precision_zero(n, k)), digits, f"zero {k} of P_{n}")
        p_n, p_previous = legendre_and_previous(n, x)
        derivative = legendre_derivative(n, x, p_n, p_previous)
        angles.append(mp.acos(x))
        nodes.append(x)
        weights.append(2 / ((1 - x * x) * derivative**2))
    # P_n has exactly n // 2 positive zeros; distinct converged zeros in (0, 1) are all of them.
    xs = [mp.cos(angle) for angle in angles]
    if not (all(0 < x < 1 for x in xs) and all(a < b for a, b in zip(xs, xs[1:]))):
        raise GenerationError(f"zeros of P_{n} are not distinct and inside (0, 1)")
    return angles, nodes, weights


def center_values():
    """Cl[n] as exact rationals: P_n(0) for even n, P_n'(0) for odd n."""
    closed_form = []
    for n in range(MAX_ORDER + 1):
        if n % 2 == 0:
            value = legendre_at_zero(n)
        else:
            odd = math.prod(range(n, 0, -2))
            even = math.prod(range(n - 1, 0, -2))
            value = Fraction((-1) ** ((n - 1) // 2) * odd, even)
        closed_form.append(value)
    # Cross-check with the recurrence at 0: P_{k+1}(0) = -k/(k+1) P_{k-1}(0), P_n'(0) = n P_{n-1}(0).
    at_zero = [Fraction(1), Fraction(0)]
    for k in range(1, MAX_ORDER):
        at_zero.append(-Fraction(k, k + 1) * at_zero[k - 1])
    recurrence = [at_zero[n] if n % 2 == 0 else n * at_zero[n - 1] for n in range(MAX_ORDER + 1)]
    if closed_form != recurrence:
        raise GenerationError("Cl: closed forms disagree with the Legendre recurrence at 0")
    return closed_form


def values(digits):
    tables = {"Cl": center_values()}
    for m in EVEN_HALF_ORDERS:
        (tables[f"EvenThetaZero{m}"], tables[f"EvenX{m}"],
         tables[f"EvenW{m}"]) = rule_half(2 * m, digits)
    for m in ODD_HALF_ORDERS:
        (tables[f"OddThetaZero{m}"], tables[f"OddX{m}"],
         tables[f"OddW{m}"]) = rule_half(2 * m + 1, digits)
    return tables


def families():
    return (("Even", EVEN_HALF_ORDERS, lambda m: 2 * m),
            ("Odd", ODD_HALF_ORDERS, lambda m: 2 * m + 1))


def validate(tables):
    cl = tables["Cl"]
    check(len(cl) == MAX_ORDER + 1 and all(map(math.isfinite, cl)), "Cl is not 101 finite values")
    check(all((c > 0) == (n % 4 in (0, 1)) for n, c in enumerate(cl)), "Cl has a wrong sign")
    totals = {}
    for family, half_orders, order_of in families():
        totals[family] = 0
        for m in half_orders:
            n = order_of(m)
            angles, weights = tables[f"{family}ThetaZero{m}"], tables[f"{family}W{m}"]
            where = f"{family}ThetaZero{m}/{family}W{m} (n = {n})"
            check(len(angles) == m and len(weights) == m, f"{where}: expected {m} entries")
            check(all(0 < a < HALF_PI_DOUBLE for a in angles), f"{where}: angle out of (0, pi/2)")
            check(strictly_decreasing(angles), f"{where}: angles not strictly decreasing")
            check(all(0 < w and math.isfinite(w) for w in weights), f"{where}: weight not > 0")
            xs = tables[f"{family}X{m}"]
            check(len(xs) == m and all(0 < x < 1 for x in xs) and strictly_increasing(xs),
                  f"{family}X{m}: nodes not increasing in (0, 1)")
            # The nodes and the cosines of the angles agree within a few units in the last place.
            check(all(abs(cosine(angle) - x) <= 4 * math.ulp(1.0) for angle, x in zip(angles, xs)),
                  f"{family}X{m}: nodes and angles disagree")
            nodes = []
            for x, weight in zip(xs, weights):
                nodes += [(x, weight), (-x, weight)]
            if n % 2:
                nodes.append((0, 2.0 / (cl[n] * cl[n])))
            check_monomials(nodes, 2 * n - 1, legendre_moment, where)
            totals[family] += m
    check(totals == {"Even": 1275, "Odd": 1225},
          f"expected 1275 even and 1225 odd entries per kind, got {totals}")


def generate():
    tables, ties = round_tables(values)
    validate(tables)
    check(all(name == "Cl" for name, _ in ties), "only Cl holds exact rationals")
    body = ["// Cl[n] = P_n(0) for even n, P_n'(0) for odd n, n = 0..100."]
    body += tie_notes(ties)
    body += double_array("Cl", tables["Cl"])
    for family, half_orders, order_of in families():
        order = "2m" if family == "Even" else "2m + 1"
        body += [
            "",
            f"// {family} orders n = {order}, m = {half_orders[0]}..{half_orders[-1]}. "
            f"{family}ThetaZero<m>: arccos(x) of the m positive zeros x of P_n,",
            "// the zero nearest 0 first (decreasing angles). "
            f"{family}X<m>: the zeros x. {family}W<m>: their weights 2 / ((1 - x^2) P_n'(x)^2).",
        ]
        if family == "Odd":
            body.append("// The middle zero x = 0 is not stored.")
        for m in half_orders:
            body.append(f"// n = {order_of(m)}")
            body += double_array(f"{family}ThetaZero{m}", tables[f"{family}ThetaZero{m}"])
            body += double_array(f"{family}X{m}", tables[f"{family}X{m}"])
            body += double_array(f"{family}W{m}", tables[f"{family}W{m}"])
        count = len(half_orders)
        body += ["", f"// {family} tables by m - 1."]
        body += array(f"constexpr const double* {family}ThetaZeros[{count}]",
                      [f"{family}ThetaZero{m}" for m in half_orders])
        body += array(f"constexpr const double* {family}Xs[{count}]",
                      [f"{family}X{m}" for m in half_orders])
        body += array(f"constexpr const double* {family}Weights[{count}]",
                      [f"{family}W{m}" for m in half_orders])
    return render_file(NAMESPACE, DESCRIPTION, body)
