"""Proven rounding to binary64 for lenqua's generated tables, shared by every rule's generator.

A generator describes its tables by a function values(digits) that returns {name: [value, ...]}
computed with mpmath at `digits` significant digits (GUARD_DIGITS more are in effect while it
runs). Each value is either an mpmath number, claimed to be within 10**-digits relative of the
exact value, or a fractions.Fraction, an exact rational.

round_tables() calls values() at both PRECISIONS and rounds every entry to the nearest double:
- an irrational entry is converted exactly to a rational (mantissa * 2**exponent) and rounded in
  exact arithmetic; it is accepted only if both precisions round to the same double, the two
  values agree within the coarse one's claimed bound, and the value lies farther than
  SAFETY_FACTOR times that bound from the midpoint between the chosen double and its neighbours,
  so that nothing within the bound could round differently;
- an exact rational must be the same in both runs; it is rounded exactly, ties to even (as a C++
  compiler rounds a literal), and its index is reported so that the file can say so.
Any entry that cannot be proven stops the generator with GenerationError; nothing is written.

The generators then validate the rounded rules (counts, ordering, signs, and exactness on
monomials with integrates_monomials) before rendering them with render_file().
"""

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
    sys.exit("tools/tables: needs mpmath (run it in the build root: tools/inroot python3 ...)")

REPO_ROOT = Path(__file__).resolve().parents[2]
COMMAND = "python3 tools/tables/generate.py"

PRECISIONS = (60, 80)  # significant decimal digits; the first is the one reported in the files
GUARD_DIGITS = 20
SAFETY_FACTOR = Fraction(10) ** 10
MONOMIAL_TOLERANCE = 1e-14
VALIDATION_DIGITS = 40
FIXED_POINT_GUARD_BITS = 24
LINE_WIDTH = 100


class GenerationError(Exception):
    pass


def check(condition, message):
    if not condition:
        raise GenerationError(message)


# ---------------------------------------------------------------------------------------------
# High-precision helpers


def newton(f_over_df, x, digits, what):
    """Run Newton's method until the step is below 10**-(digits + 5) relative to x."""
    tolerance = mpf(10) ** -(digits + 5)
    for _ in range(60):
        step = f_over_df(x)
        x -= step
        if abs(step) <= tolerance * abs(x):
            return x
    raise GenerationError(f"Newton iteration for {what} did not converge at {digits} digits")


def legendre_and_previous(n, x):
    """P_n(x) and P_{n-1}(x) by the three-term recurrence (n >= 1), in the type of x: a float, or
    an mpf for which the recurrence runs in fixed point (Python integers scaled by 2**bits, a
    few bits more than the working precision; far faster than mpf arithmetic). The recurrence
    is stable on [-1, 1]: its error grows at most linearly with n, a few units of 2**-bits."""
    if isinstance(x, float):
        previous, current = 1.0, x
        for k in range(1, n):
            previous, current = current, ((2 * k + 1) * x * current - k * previous) / (k + 1)
        return current, previous
    bits = mp.prec + FIXED_POINT_GUARD_BITS
    mantissa, exponent = signed_mantissa_exponent(x)
    shift = exponent + bits
    fixed_x = mantissa << shift if shift >= 0 else mantissa >> -shift
    previous, current = 1 << bits, fixed_x
    for k in range(1, n):
        previous, current = current, ((2 * k + 1) * (fixed_x * current >> bits)
                                      - k * previous) // (k + 1)
    return mpf((current, -bits)), mpf((previous, -bits))


def legendre_at_zero(n):
    """P_n(0) as an exact rational."""
    if n % 2:
        return Fraction(0)
    return Fraction((-1) ** (n // 2) * math.comb(n, n // 2), 2**n)


def converged_zeros(step, guesses, digits, what):
    """Newton from each double-precision guess at the working precision; the zeros ascending.
    Fails unless they are distinct, which (with a count the caller knows) makes them all."""
    zeros = sorted(newton(step, mpf(guess), digits, f"{what}, guess {guess!r}")
                   for guess in guesses)
    separation = mpf(10) ** -(digits // 2)
    check(all(b - a > separation for a, b in zip(zeros, zeros[1:])),
          f"{what}: Newton found the same zero twice")
    return zeros


def double_newton(f_over_df, x, what):
    """Newton's method in double precision from x until its step is below 1e-15 (a start for
    the high-precision iteration)."""
    for _ in range(100):
        step = f_over_df(x)
        x -= step
        if abs(step) <= 1e-15:
            return x
    raise GenerationError(f"double-precision Newton iteration for {what} did not converge")


# ---------------------------------------------------------------------------------------------
# Rounding to binary64


def signed_mantissa_exponent(value):
    """(m, e) with value = m * 2**e exactly (mpf.man_exp drops the sign)."""
    mantissa, exponent = mpf(value).man_exp
    return (-mantissa if value < 0 else mantissa), exponent


def exact_rational(value):
    mantissa, exponent = signed_mantissa_exponent(value)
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


def is_halfway(exact, rounded):
    """Whether the rational `exact` lies exactly halfway between `rounded` and a neighbour."""
    if exact == rounded:
        return False
    neighbour = math.nextafter(rounded, math.inf if exact > rounded else -math.inf)
    return 2 * abs(exact - Fraction(rounded)) == abs(Fraction(neighbour) - Fraction(rounded))


def round_tables(values):
    """Round every entry of values(digits) to its proven nearest double.

    Returns ({name: [float, ...]}, [(name, index), ...] of exact rationals that lay halfway
    between two doubles and were rounded to the even one)."""
    runs = []
    for digits in PRECISIONS:
        with mp.workdps(digits + GUARD_DIGITS):
            runs.append(values(digits))
    coarse_run, fine_run = runs
    check(coarse_run.keys() == fine_run.keys(), "the precisions produced different tables")
    tables, ties = {}, []
    for name, coarse_values in coarse_run.items():
        fine_values = fine_run[name]
        check(len(coarse_values) == len(fine_values),
              f"{name}: the precisions produced different lengths")
        entries = []
        for index, (coarse, fine) in enumerate(zip(coarse_values, fine_values)):
            what = f"{name}[{index}]"
            if isinstance(coarse, Fraction) or isinstance(fine, Fraction):
                check(coarse == fine and type(coarse) is type(fine),
                      f"{what}: the exact rational differs between the precisions")
                rounded = nearest_double(coarse, 0, what)
                if is_halfway(coarse, rounded):
                    ties.append((name, index))
                entries.append(rounded)
                continue
            candidates = []
            for digits, value in zip(PRECISIONS, (coarse, fine)):
                exact = exact_rational(value)
                bound = abs(exact) * Fraction(10) ** -digits
                candidates.append((exact, bound, nearest_double(exact, bound, what)))
            (coarse_exact, coarse_bound, coarse_double), (fine_exact, _, fine_double) = candidates
            if abs(coarse_exact - fine_exact) > coarse_bound:
                raise GenerationError(
                    f"{what}: the {PRECISIONS[0]}-digit value is off by more than its bound")
            if coarse_double != fine_double:
                raise GenerationError(f"{what}: precisions round to different doubles")
            entries.append(coarse_double)
        tables[name] = entries
    return tables, ties


# ---------------------------------------------------------------------------------------------
# Validation of rounded rules


def strictly_increasing(values):
    return all(a < b for a, b in zip(values, values[1:]))


def strictly_decreasing(values):
    return all(a > b for a, b in zip(values, values[1:]))


def check_monomials(nodes, degree, moment, where):
    """Check that the rule [(x, w), ...] (doubles, or anything mpf accepts) integrates x^j for
    j = 0 ... degree to within MONOMIAL_TOLERANCE relative to sum |w x^j|; moment(j) is the
    exact integral of x^j against the rule's weight function (a Fraction). The sums run in
    fixed point with VALIDATION_DIGITS decimal digits, far below the tolerance."""
    bits = int(VALIDATION_DIGITS * 3.33) + FIXED_POINT_GUARD_BITS
    one = 1 << bits
    with mp.workdps(VALIDATION_DIGITS + 5):
        xs = [int(mp.nint(mp.ldexp(mpf(x), bits))) for x, _ in nodes]
        terms = [int(mp.nint(mp.ldexp(mpf(w), bits))) for _, w in nodes]  # w x^j, from j = 0
    tolerance = Fraction(MONOMIAL_TOLERANCE)
    for j in range(degree + 1):
        error = abs(Fraction(sum(terms), one) - moment(j))
        if error > tolerance * Fraction(sum(map(abs, terms)), one):
            raise GenerationError(f"{where}: the rule misses x^{j} by {float(error):.3g}")
        terms = [t * x >> bits for t, x in zip(terms, xs)]


def cosine(angle):
    """cos(angle) of a double angle at the validation's precision."""
    with mp.workdps(VALIDATION_DIGITS):
        return mp.cos(mpf(angle))


def legendre_moment(j):
    """Integral of x^j over [-1, 1]."""
    return Fraction(2, j + 1) if j % 2 == 0 else Fraction(0)


# ---------------------------------------------------------------------------------------------
# C++ source


def literal(value):
    text = repr(value)  # shortest round-trip decimal; always has '.' or an exponent
    check(float(text) == value and ("." in text or "e" in text), f"bad literal {text}")
    return text


def array(declaration, items):
    """A braced constexpr array definition, wrapped at LINE_WIDTH."""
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


def double_array(name, values):
    return array(f"constexpr double {name}[{len(values)}]", [literal(v) for v in values])


def tie_notes(ties):
    return [f"// {name}[{index}] lies exactly halfway between two doubles; it holds the even one."
            for name, index in ties]


def render_file(namespace, description, body):
    """A generated header: provenance, `description` (comment lines without the //), then the
    `body` lines inside `namespace`."""
    lines = [
        f"// Generated by tools/tables/generate.py ({COMMAND}); do not edit.",
        f"// Working precision {PRECISIONS[0]} digits, verified at {PRECISIONS[1]}; "
        "every value rounded once to binary64 (nearest double).",
        "//",
    ]
    lines += [f"// {line}".rstrip() for line in description]
    lines += ["#pragma once", "", f"namespace {namespace} {{", ""]
    lines += body
    lines += ["", f"}}  // namespace {namespace}"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# Files


def write_file(path, text):
    """Replace `path` with `text` atomically."""
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=".generate-")
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as file:
            file.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def differences(path, text):
    """None if `path` holds `text`, else a short report of how it differs."""
    try:
        current = path.read_text(encoding="utf-8")
    except OSError as error:
        return f"cannot read {path}: {error}"
    if current == text:
        return None
    diff = list(difflib.unified_diff(current.splitlines(), text.splitlines(),
                                     str(path), "regenerated", lineterm="", n=0))
    changed = sum(1 for line in diff if line[:1] in "+-" and line[:3] not in ("+++", "---"))
    return "\n".join([f"{path} is out of date ({changed} lines differ)"] + diff[:40])


def tables_by_order(orders, size, comment, tables):
    """Arrays Theta<n>[size(n)], X<n>[size(n)] (when the tables have nodes x) and W<n>[size(n)]
    for each order n, a comment line before each order's arrays (comment(n), or nothing when
    None), then the pointer tables Thetas[N], Xs[N] and Weights[N], N = max(orders) + 1, indexed
    by n (null for orders not generated)."""
    lines = []
    with_x = any(name.startswith("X") for name in tables)
    for n in orders:
        check(len(tables[f"Theta{n}"]) == size(n) == len(tables[f"W{n}"]),
              f"Theta{n}/W{n}: expected {size(n)} entries")
        if with_x:
            check(len(tables[f"X{n}"]) == size(n), f"X{n}: expected {size(n)} entries")
        if comment is not None:
            lines.append(f"// {comment(n)}")
        lines += double_array(f"Theta{n}", tables[f"Theta{n}"])
        if with_x:
            lines += double_array(f"X{n}", tables[f"X{n}"])
        lines += double_array(f"W{n}", tables[f"W{n}"])
    count = max(orders) + 1
    names = [f"{n}" if n in orders else None for n in range(count)]
    lines += ["", "// By order n; null where there is no such order."]
    lines += array(f"constexpr const double* Thetas[{count}]",
                   [f"Theta{n}" if n else "nullptr" for n in names])
    if with_x:
        lines += array(f"constexpr const double* Xs[{count}]",
                       [f"X{n}" if n else "nullptr" for n in names])
    lines += array(f"constexpr const double* Weights[{count}]",
                   [f"W{n}" if n else "nullptr" for n in names])
    return lines
