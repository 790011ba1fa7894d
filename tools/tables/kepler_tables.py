#!/usr/bin/env python3
"""The inverses of the two Kepler-type equations that the leading terms of the Hermite and
Laguerre phases give (core/common/kepler.hpp, the starts of their Newton and Halley steps):

    python3 tools/tables/kepler_tables.py          write core/common/kepler_tables.inc
    python3 tools/tables/kepler_tables.py --check  regenerate in memory; exit 1 if it differs

beta + sin(beta) = c (Laguerre from the left end, Hermite from the middle with beta = 2 psi) and
gamma - sin(gamma) = c (both from the turning point; Hermite's gamma = 2 phi).
Both inverses are odd-looking near 0 and are fitted in a form that keeps relative accuracy there:
    beta = c g(c^2),            g on [0, 7] in seven pieces [i, i + 1], each a polynomial of
                                t = 2 (c^2 - i) - 1 in [-1, 1];
    gamma = v h(v^2), v = (6c)^(1/3),   h on [0, 3.2], one polynomial of t = 0.625 v^2 - 1.
Each polynomial is the Chebyshev interpolant at DEGREE + 1 Chebyshev points, computed with mpmath
at 40 digits, written in powers of t and its coefficients rounded once to binary64. Before writing,
the generator evaluates the rounded polynomials exactly as the kernel does (in double, one rounding
per operation, as E(t^2) + t O(t^2) with the even and odd parts E and O by Horner's rule) at 4000
points per piece and checks them against mpmath within TOLERANCE relative.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from proven import REPO_ROOT, differences, write_file  # noqa: E402

from mpmath import mp, mpf  # noqa: E402

OUTPUT = "core/common/kepler_tables.inc"
COMMAND = "python3 tools/tables/kepler_tables.py"
LEFT_PIECES = 7  # c^2 in [0, 7]: c up to 2.645 > 1 + pi/2
LEFT_DEGREE = 9
# v^2 up to 3.2: Laguerre's right end needs (6 (pi/2 - 1))^(2/3) = 2.2745..., Hermite's turning
# point (6 c)^(2/3) <= 2.99 (c = 4 (K - 1/4) pi / (2n + 1) at n = 101, K = 14).
RIGHT_LIMIT = 3.2
RIGHT_SCALE = 0.625  # t = RIGHT_SCALE v^2 - 1
RIGHT_DEGREE = 10
TOLERANCE = 2e-13
DIGITS = 40


def beta_over_c(sigma):
    """g(sigma) = beta / c with beta + sin(beta) = c = sqrt(sigma)."""
    if sigma == 0:
        return mpf(1) / 2
    c = mp.sqrt(sigma)
    return mp.findroot(lambda b: b + mp.sin(b) - c, c / 2) / c


def gamma_over_v(s):
    """h(s) = gamma / v with gamma - sin(gamma) = v^3 / 6, v = sqrt(s)."""
    if s == 0:
        return mpf(1)
    v = mp.sqrt(s)
    c = v**3 / 6
    return mp.findroot(lambda g: g - mp.sin(g) - c, v) / v


def monomial_fit(f, lo, hi, degree):
    """Coefficients (t^0 first) of the Chebyshev interpolant of f on [lo, hi], t in [-1, 1]."""
    m = degree + 1
    points = [mp.cos(mp.pi * (j + mpf(1) / 2) / m) for j in range(m)]
    values = [f((lo + hi) / 2 + (hi - lo) / 2 * t) for t in points]
    cheb = [2 * sum(values[j] * mp.cos(k * mp.pi * (j + mpf(1) / 2) / m) for j in range(m)) / m
            for k in range(m)]
    cheb[0] /= 2
    # T_0 = 1, T_1 = t, T_(k+1) = 2 t T_k - T_(k-1), as coefficient lists.
    basis = [[mpf(1)], [mpf(0), mpf(1)]]
    while len(basis) < m:
        a, b = basis[-1], basis[-2]
        nxt = [mpf(0)] + [2 * v for v in a]
        for i, v in enumerate(b):
            nxt[i] -= v
        basis.append(nxt)
    coeffs = [mpf(0)] * m
    for k in range(m):
        for i, v in enumerate(basis[k]):
            coeffs[i] += cheb[k] * v
    return [float(c) for c in coeffs]


def horner(coeffs, t):
    p = coeffs[-1]
    for c in reversed(coeffs[:-1]):
        p = p * t + c
    return p


def even_odd(coeffs, t):
    """The kernel's series_even_odd: E(t^2) + t O(t^2), each part by Horner."""
    t2 = t * t
    return horner(coeffs[0::2], t2) + t * horner(coeffs[1::2], t2)


def left_start(pieces, c):
    """beta from c as the kernel computes it."""
    sigma = c * c
    i = min(int(sigma), LEFT_PIECES - 1)
    t = 2.0 * (sigma - i) - 1.0
    return c * even_odd(pieces[i], t)


def right_start(poly, c):
    """gamma from c as the kernel computes it, v = (6c)^(1/3) given."""
    v = float(mp.cbrt(6 * mpf(c)))
    t = (v * v) * RIGHT_SCALE - 1.0
    return v * even_odd(poly, t)


def validate(left, right):
    worst_left = 0.0
    for i in range(LEFT_PIECES):
        for j in range(4000):
            sigma = i + (j + 0.5) / 4000
            c = float(mp.sqrt(sigma))
            exact = beta_over_c(mpf(c) ** 2) * c
            worst_left = max(worst_left, float(abs(left_start(left, c) / exact - 1)))
    worst_right = 0.0
    for j in range(4000):
        s = RIGHT_LIMIT * (j + 0.5) / 4000
        c = float(mpf(s) ** mpf(1.5) / 6)
        v = mp.cbrt(6 * mpf(c))
        exact = gamma_over_v(v**2) * v
        worst_right = max(worst_right, float(abs(right_start(right, c) / exact - 1)))
    if not (worst_left < TOLERANCE and worst_right < TOLERANCE):
        sys.exit(f"tools/tables/kepler_tables.py: fit errors {worst_left:.3g} (left), "
                 f"{worst_right:.3g} (right) exceed {TOLERANCE}; nothing written")
    return worst_left, worst_right


def generate():
    mp.dps = DIGITS
    left = [monomial_fit(beta_over_c, mpf(i), mpf(i + 1), LEFT_DEGREE) for i in range(LEFT_PIECES)]
    right = monomial_fit(gamma_over_v, mpf(0), mpf(RIGHT_LIMIT), RIGHT_DEGREE)
    worst_left, worst_right = validate(left, right)
    lines = [
        f"// Generated by tools/tables/kepler_tables.py ({COMMAND}); do not edit.",
        f"// Chebyshev interpolants computed with mpmath at {DIGITS} digits, in powers of t, each",
        "// coefficient rounded once to binary64 (see the generator): beta + sin(beta) = c has",
        "// beta = c g(c^2), g on [i, i + 1] the polynomial kPlusStart[i] of t = 2 (c^2 - i) - 1;",
        "// gamma - sin(gamma) = c has gamma = v h(v^2), v = (6c)^(1/3), h the polynomial kMinusStart",
        f"// of t = {RIGHT_SCALE!r} v^2 - 1. Largest relative error in double at 4000 points per piece:",
        f"// {worst_left:.1e} (beta), {worst_right:.1e} (gamma).",
        "#pragma once",
        "",
        "namespace lenqua::detail {",
        "",
        f"constexpr int kPlusPieces = {LEFT_PIECES};",
        f"constexpr double kMinusScale = {RIGHT_SCALE!r};",
        "",
        f"constexpr double kPlusStart[kPlusPieces][{LEFT_DEGREE + 1}] = {{",
    ]
    for piece in left:
        lines.append("    {" + ", ".join(repr(v) for v in piece) + "},")
    lines += ["};", "", f"constexpr double kMinusStart[{RIGHT_DEGREE + 1}] = {{"]
    lines.append("    " + ", ".join(repr(v) for v in right) + ",")
    lines += ["};", "", "}  // namespace lenqua::detail", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        report = differences(REPO_ROOT / OUTPUT, generate())
        if report is not None:
            print(f"tools/tables/kepler_tables.py: {report}", file=sys.stderr)
        sys.exit(0 if report is None else 1)
    write_file(REPO_ROOT / OUTPUT, generate())
