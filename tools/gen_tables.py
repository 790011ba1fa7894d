#!/usr/bin/env python3
"""Generate core/lenqua_tables.inc, the constant tables of lenqua's quadrature core.

    python3 tools/gen_tables.py [--output PATH]   write the tables (default core/lenqua_tables.inc)
    python3 tools/gen_tables.py --check [--output PATH]
                                                  regenerate in memory; exit 1 if PATH differs

Tables written (all binary64, each entry the double nearest to the exact value):

    JZ[20]       the first 20 positive zeros j_{0,k} of the Bessel function J0, ascending
    J1[21]       J1(j_{0,k})^2 for k = 1..21, descending
    Cl[101]      P_n(0) for even n, P_n'(0) for odd n, n = 0..100 (exact rationals)
    EvenThetaZero<m>, EvenW<m>   order n = 2m, m = 1..50
    OddThetaZero<m>, OddW<m>     order n = 2m + 1, m = 1..49
                 entry j is arccos(x) and the Gauss-Legendre weight 2/((1 - x^2) P_n'(x)^2) of
                 the (j+1)-th smallest positive zero x of P_n; the middle zero of odd orders
                 is not stored
    EvenThetaZeros, EvenWeights, OddThetaZeros, OddWeights
                 pointer tables, entry m - 1 -> the tables numbered m

How the rounding is made safe: every value but Cl is computed twice, at PRECISIONS[0] and
PRECISIONS[1] significant digits (each with GUARD_DIGITS more used internally), with Newton
iterations run until their step is far below the target precision. Each result is converted
exactly to a rational (mantissa * 2**exponent) and rounded to the nearest double in exact
arithmetic. A value is accepted only if both computations round to the same double, agree with
each other within the claimed error bound 10**-digits (relative), and lie farther than
SAFETY_FACTOR times that bound from the midpoint between the chosen double and its neighbour,
so that no value within the error bound could round differently. The rational Cl entries are
rounded exactly. The rounded tables are then validated (counts, ordering, ranges, and the full
mirrored rules integrating x^j, j < 2n, to near machine precision) before anything is written.
"""

import argparse
import difflib
import math
import os
import sys
import tempfile
from fractions import Fraction
from pathlib import Path

try:
    from mpmath import mp, mpf
except ImportError:  # pragma: no cover - depends on the environment
    sys.exit("gen_tables.py: needs mpmath (run it in the build root: tools/inroot python3 ...)")

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_OUTPUT = REPO_ROOT / "core" / "lenqua_tables.inc"
COMMAND = "python3 tools/gen_tables.py --output core/lenqua_tables.inc"

PRECISIONS = (60, 80)  # significant decimal digits; the first is the one reported in the file
GUARD_DIGITS = 20
SAFETY_FACTOR = Fraction(10) ** 10

BESSEL_ZEROS = 20
BESSEL_J1_SQUARES = 21
MAX_ORDER = 100
EVEN_HALF_ORDERS = range(1, MAX_ORDER // 2 + 1)  # n = 2m, m = 1..50
ODD_HALF_ORDERS = range(1, (MAX_ORDER - 1) // 2 + 1)  # n = 2m + 1, m = 1..49

HALF_PI_DOUBLE = 1.5707963267948966
MONOMIAL_TOLERANCE = 1e-14
LINE_WIDTH = 100


class GenerationError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# High-precision values


def newton(f_over_df, x, digits, what):
    """Run Newton's method until the step is below 10**-(digits + 5) relative to x."""
    tolerance = mpf(10) ** -(digits + 5)
    for _ in range(60):
        step = f_over_df(x)
        x -= step
        if abs(step) <= tolerance * abs(x):
            return x
    raise GenerationError(f"Newton iteration for {what} did not converge at {digits} digits")


def bessel_values(digits):
    """JZ and J1 entries as mpf values computed at `digits` (plus guard) digits."""
    zeros = []
    for k in range(1, BESSEL_J1_SQUARES + 1):
        beta = (k - mpf(1) / 4) * mp.pi
        guess = beta + 1 / (8 * beta) - mpf(31) / (384 * beta**3)  # McMahon's expansion
        # J0' = -J1, so the Newton step for J0 is -J0/J1.
        zero = newton(lambda t: -mp.besselj(0, t) / mp.besselj(1, t), guess, digits,
                      f"zero {k} of J0")
        # Consecutive zeros of J0 are about pi apart and the k-th lies within 1/(8 beta) < 0.06
        # of beta = (k - 1/4) pi, so this window identifies the zero by its index.
        if abs(zero - beta) > mpf("0.1"):
            raise GenerationError(f"zero {k} of J0 converged to {zero}, outside its window")
        if abs(zero - mp.besseljzero(0, k)) > abs(zero) * mpf(10) ** -digits:
            raise GenerationError(f"zero {k} of J0 disagrees with mpmath.besseljzero")
        zeros.append(zero)
    squares = [mp.besselj(1, zero) ** 2 for zero in zeros]
    return zeros[:BESSEL_ZEROS], squares


def legendre_and_previous(n, x):
    """P_n(x) and P_{n-1}(x) by the three-term recurrence (n >= 1)."""
    previous, current = mpf(1), x
    for k in range(1, n):
        previous, current = current, ((2 * k + 1) * x * current - k * previous) / (k + 1)
    return current, previous


def legendre_derivative(n, x, p_n, p_previous):
    return n * (p_previous - x * p_n) / (1 - x * x)


def double_precision_zero(n, k):
    """Zero k (k = 1 nearest x = +1) of P_n to about double precision, as a Newton start."""
    angle = math.pi * (4 * k - 1) / (4 * n + 2)
    x = (1 - 1 / (8 * n**2) + 1 / (8 * n**3)) * math.cos(angle)  # Tricomi's approximation
    for _ in range(100):
        previous, current = 1.0, x
        for i in range(1, n):
            previous, current = current, ((2 * i + 1) * x * current - i * previous) / (i + 1)
        step = current / (n * (previous - x * current) / (1 - x * x))
        x -= step
        if abs(step) <= 1e-15:
            break
    return x


def rule_half(n, digits):
    """Angles and weights of the positive zeros of P_n, smallest zero first."""
    def step(x):
        p_n, p_previous = legendre_and_previous(n, x)
        return p_n / legendre_derivative(n, x, p_n, p_previous)

    angles, weights = [], []
    for k in range(n // 2, 0, -1):  # node k = n//2 is the positive zero nearest 0
        x = newton(step, mpf(double_precision_zero(n, k)), digits, f"zero {k} of P_{n}")
        p_n, p_previous = legendre_and_previous(n, x)
        derivative = legendre_derivative(n, x, p_n, p_previous)
        angles.append(mp.acos(x))
        weights.append(2 / ((1 - x * x) * derivative**2))
    # P_n has exactly n // 2 positive zeros; distinct converged zeros in (0, 1) are all of them.
    xs = [mp.cos(angle) for angle in angles]
    if not (all(0 < x < 1 for x in xs) and all(a < b for a, b in zip(xs, xs[1:]))):
        raise GenerationError(f"zeros of P_{n} are not distinct and inside (0, 1)")
    return angles, weights


def irrational_tables(digits):
    """Every irrational table as {name: [mpf, ...]}, computed at `digits` significant digits."""
    with mp.workdps(digits + GUARD_DIGITS):
        tables = {}
        tables["JZ"], tables["J1"] = bessel_values(digits)
        for m in EVEN_HALF_ORDERS:
            tables[f"EvenThetaZero{m}"], tables[f"EvenW{m}"] = rule_half(2 * m, digits)
        for m in ODD_HALF_ORDERS:
            tables[f"OddThetaZero{m}"], tables[f"OddW{m}"] = rule_half(2 * m + 1, digits)
        return tables


def legendre_center_values():
    """Cl[n] as exact rationals: P_n(0) for even n, P_n'(0) for odd n."""
    closed_form = []
    for n in range(MAX_ORDER + 1):
        if n % 2 == 0:
            value = Fraction((-1) ** (n // 2) * math.comb(n, n // 2), 2**n)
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


# ---------------------------------------------------------------------------------------------
# Rounding to binary64


def exact_rational(value):
    mantissa, exponent = value.man_exp
    return Fraction(mantissa * 2**exponent) if exponent >= 0 else Fraction(mantissa, 2**-exponent)


def nearest_double(exact, error_bound, what):
    """The double nearest to the rational `exact`, proven stable for any value within
    `error_bound` of it. With error_bound = 0 (an exact rational) a tie goes to the even double,
    as a C++ compiler rounds a literal."""
    rounded = float(exact)  # int / int division: correctly rounded, ties to even
    if not math.isfinite(rounded):
        raise GenerationError(f"{what}: {exact} does not fit in a double")
    as_fraction = Fraction(rounded)
    below = Fraction(math.nextafter(rounded, -math.inf))
    above = Fraction(math.nextafter(rounded, math.inf))
    low_midpoint, high_midpoint = (below + as_fraction) / 2, (as_fraction + above) / 2
    # Verify nearest rounding independently of float(): `exact` must lie between the midpoints.
    if not low_midpoint <= exact <= high_midpoint:
        raise GenerationError(f"{what}: {rounded!r} is not the double nearest to {exact}")
    margin = min(exact - low_midpoint, high_midpoint - exact)
    odd_significand = int(math.frexp(rounded)[0] * 2**53) % 2 == 1
    if margin == 0 and (error_bound != 0 or odd_significand):
        raise GenerationError(f"{what}: halfway between two doubles and not rounded to even")
    if error_bound != 0 and margin <= SAFETY_FACTOR * error_bound:
        raise GenerationError(
            f"{what}: within {float(margin):.3g} of a rounding midpoint, too close for the error "
            f"bound {float(error_bound):.3g}; raise PRECISIONS")
    return rounded


def rounded_tables():
    """All tables as {name: [float, ...]}, each entry the proven nearest double."""
    runs = [irrational_tables(digits) for digits in PRECISIONS]
    reference_digits = PRECISIONS[0]
    tables = {}
    for name, values in runs[0].items():
        entries = []
        for index, value in enumerate(values):
            what = f"{name}[{index}]"
            candidates = []
            for digits, run in zip(PRECISIONS, runs):
                exact = exact_rational(run[name][index])
                bound = abs(exact) * Fraction(10) ** -digits
                candidates.append((exact, bound, nearest_double(exact, bound, what)))
            (coarse, coarse_bound, coarse_double), (fine, _, fine_double) = candidates
            if abs(coarse - fine) > coarse_bound:
                raise GenerationError(
                    f"{what}: the {reference_digits}-digit value is off by more than its bound")
            if coarse_double != fine_double:
                raise GenerationError(f"{what}: precisions round to different doubles")
            entries.append(coarse_double)
        tables[name] = entries
    center_values = legendre_center_values()
    tables["Cl"] = [nearest_double(value, 0, f"Cl[{n}]") for n, value in enumerate(center_values)]
    return tables, halfway_indexes(center_values, tables["Cl"])


def halfway_indexes(exact_values, doubles):
    """Indexes whose exact value lies exactly halfway between two doubles."""
    return [index for index, (exact, rounded) in enumerate(zip(exact_values, doubles))
            if exact != rounded and 2 * abs(exact - Fraction(rounded)) == abs(
                Fraction(math.nextafter(rounded, math.inf if exact > rounded else -math.inf))
                - Fraction(rounded))]


# ---------------------------------------------------------------------------------------------
# Validation of the rounded tables


def check(condition, message):
    if not condition:
        raise GenerationError(message)


def strictly_decreasing(values):
    return all(a > b for a, b in zip(values, values[1:]))


def rule_integrates_monomials(n, angles, weights, middle_weight):
    """Whether the full rule of order n, built from the rounded doubles, integrates x^j for
    j = 0..2n-1 to within MONOMIAL_TOLERANCE relative to sum |w x^j|."""
    with mp.workdps(40):
        nodes = []
        for angle, weight in zip(angles, weights):
            x = mp.cos(mpf(angle))
            nodes += [(x, mpf(weight)), (-x, mpf(weight))]
        if middle_weight is not None:
            nodes.append((mpf(0), mpf(middle_weight)))
        terms = [w for _, w in nodes]  # w * x^j, starting at j = 0
        for j in range(2 * n):
            exact = mpf(2) / (j + 1) if j % 2 == 0 else mpf(0)
            error = abs(mp.fsum(terms) - exact)
            if error > MONOMIAL_TOLERANCE * mp.fsum(abs(t) for t in terms):
                return False, j, error
            terms = [t * x for t, (x, _) in zip(terms, nodes)]
    return True, None, None


def validate(tables):
    jz, j1, cl = tables["JZ"], tables["J1"], tables["Cl"]
    check(len(jz) == BESSEL_ZEROS and len(j1) == BESSEL_J1_SQUARES and len(cl) == MAX_ORDER + 1,
          "JZ, J1 or Cl has the wrong length")
    check(all(map(math.isfinite, jz + j1 + cl)), "non-finite value in JZ, J1 or Cl")
    check(0 < jz[0] and strictly_decreasing(jz[::-1]), "JZ is not positive and ascending")
    check(0 < j1[-1] and strictly_decreasing(j1), "J1 is not positive and descending")
    check(all((c > 0) == (n % 4 in (0, 1)) for n, c in enumerate(cl)), "Cl has a wrong sign")

    totals = {}
    for family, half_orders, order_of in (("Even", EVEN_HALF_ORDERS, lambda m: 2 * m),
                                          ("Odd", ODD_HALF_ORDERS, lambda m: 2 * m + 1)):
        totals[family] = 0
        for m in half_orders:
            n = order_of(m)
            angles, weights = tables[f"{family}ThetaZero{m}"], tables[f"{family}W{m}"]
            where = f"{family}ThetaZero{m}/{family}W{m} (n = {n})"
            check(len(angles) == m and len(weights) == m, f"{where}: expected {m} entries")
            check(all(0 < a < HALF_PI_DOUBLE for a in angles), f"{where}: angle out of (0, pi/2)")
            check(strictly_decreasing(angles), f"{where}: angles not strictly decreasing")
            check(all(0 < w and math.isfinite(w) for w in weights), f"{where}: weight not > 0")
            middle_weight = 2.0 / (cl[n] * cl[n]) if n % 2 else None
            ok, degree, error = rule_integrates_monomials(n, angles, weights, middle_weight)
            check(ok, f"{where}: the rule misses x^{degree} by {mp.nstr(error, 3)}")
            totals[family] += m
    check(totals == {"Even": 1275, "Odd": 1225},
          f"expected 1275 even and 1225 odd entries per kind, got {totals}")


# ---------------------------------------------------------------------------------------------
# C++ source


def literal(value):
    text = repr(value)  # shortest round-trip decimal; always has '.' or an exponent
    check(float(text) == value and ("." in text or "e" in text), f"bad literal {text}")
    return text


def array(declaration, items):
    lines = [f"{declaration} = {{"]
    line = "   "
    for item in items:
        if len(line) + 1 + len(item) + 1 > LINE_WIDTH:
            lines.append(line)
            line = "   "
        line += f" {item},"
    lines.append(line)
    lines.append("};")
    return lines


def render(tables, cl_ties):
    lines = [
        f"// Generated by tools/gen_tables.py ({COMMAND}); do not edit.",
        f"// Working precision {PRECISIONS[0]} digits, verified at {PRECISIONS[1]}; "
        "every value rounded once to binary64 (nearest double).",
        "",
        "// First 20 positive zeros of the Bessel function J0, ascending.",
    ]
    lines += array("constexpr double JZ[20]", map(literal, tables["JZ"]))
    lines += ["", "// J1(j0k)^2, the squared Bessel function J1 at the k-th positive zero j0k of "
              "J0, k = 1..21."]
    lines += array("constexpr double J1[21]", map(literal, tables["J1"]))
    lines += ["", "// Cl[n] = P_n(0) for even n, P_n'(0) for odd n, n = 0..100."]
    for n in cl_ties:
        lines.append(f"// Cl[{n}] lies exactly halfway between two doubles; it holds the even one.")
    lines += array("constexpr double Cl[101]", map(literal, tables["Cl"]))

    for family, half_orders, order_of in (("Even", EVEN_HALF_ORDERS, lambda m: 2 * m),
                                          ("Odd", ODD_HALF_ORDERS, lambda m: 2 * m + 1)):
        order = "2m" if family == "Even" else "2m + 1"
        lines += [
            "",
            f"// {family} orders n = {order}, m = {half_orders[0]}..{half_orders[-1]}. "
            f"{family}ThetaZero<m>: arccos(x) of the m positive zeros x of P_n,",
            "// the zero nearest 0 first (decreasing angles). "
            f"{family}W<m>: their weights 2 / ((1 - x^2) P_n'(x)^2).",
        ]
        if family == "Odd":
            lines.append("// The middle zero x = 0 is not stored.")
        for m in half_orders:
            lines.append(f"// n = {order_of(m)}")
            lines += array(f"constexpr double {family}ThetaZero{m}[{m}]",
                           map(literal, tables[f"{family}ThetaZero{m}"]))
            lines += array(f"constexpr double {family}W{m}[{m}]",
                           map(literal, tables[f"{family}W{m}"]))
        count = len(half_orders)
        lines += ["", f"// {family} tables by m - 1."]
        lines += array(f"constexpr const double* {family}ThetaZeros[{count}]",
                       (f"{family}ThetaZero{m}" for m in half_orders))
        lines += array(f"constexpr const double* {family}Weights[{count}]",
                       (f"{family}W{m}" for m in half_orders))
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="file to write or check (default: core/lenqua_tables.inc)")
    parser.add_argument("--check", action="store_true",
                        help="regenerate in memory and fail if the file differs")
    args = parser.parse_args(argv)

    try:
        tables, cl_ties = rounded_tables()
        validate(tables)
    except GenerationError as error:
        print(f"gen_tables.py: {error}; nothing written", file=sys.stderr)
        return 2
    text = render(tables, cl_ties)

    if args.check:
        try:
            current = args.output.read_text(encoding="utf-8")
        except OSError as error:
            print(f"gen_tables.py: cannot read {args.output}: {error}", file=sys.stderr)
            return 1
        if current == text:
            return 0
        diff = list(difflib.unified_diff(current.splitlines(), text.splitlines(),
                                         str(args.output), "regenerated", lineterm="", n=0))
        changed = sum(1 for line in diff if line[:1] in "+-" and line[:3] not in ("+++", "---"))
        print(f"gen_tables.py: {args.output} is out of date ({changed} lines differ); "
              f"rerun: {COMMAND}", file=sys.stderr)
        print("\n".join(diff[:40]), file=sys.stderr)
        return 1

    args.output.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=args.output.parent, prefix=".gen_tables-")
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as file:
            file.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, args.output)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
