#!/usr/bin/env python3
"""The coefficients of the Hermite phase expansion: core/hermite/asymptotic_coefficients.inc.

    python3 tools/tables/hermite_asymptotic.py          rewrite the file
    python3 tools/tables/hermite_asymptotic.py --check  exit 1 if it differs

With x = sqrt(nu) t, nu = 2n + 1, the Hermite function solves f'' + nu^2 (1 - t^2) f = 0 (in t),
and f = M sin(theta) with theta' = w exactly when w^2 = nu^2 (1 - t^2) + (3/4)(w'/w)^2 - w''/(2w).
Its non-oscillating solution is w = nu s S, s = sqrt(1 - t^2), S = 1 + sum_k P_k(t^2) X^(-2k),
X = nu s^3, found order by order in exact rational arithmetic (each term a polynomial in t over a
power of 1 - t^2). The phase term, the integral from 0 to t of s P_k(t^2) s^(-6k), is
t Q_k(t^2) s^(3 - 6k); Q_k comes from the recurrence that differentiating it gives, and the script
checks that the recurrence closes. Every coefficient is a rational rounded once to binary64.

The same file holds the starting values of Newton's method: the leading equations of the two
forms, 2 psi + sin 2 psi = c (from the middle) and 2 phi - sin 2 phi = a^3 / 6 (from the turning
point), inverted by polynomials psi = c g(z), phi = a h(z), z mapping an interval of w = c^2
(resp. a^2) to [-1, 1]: the Chebyshev interpolants of the exact inverses (mpmath, 40 digits),
converted to powers of z and rounded once. Their relative error (below 1e-12 on the ranges the
kernel uses them on) is printed by --check.
"""

import argparse
import sys
from fractions import Fraction as Fr
from pathlib import Path

OUTPUT = Path(__file__).resolve().parents[2] / "core" / "hermite" / "asymptotic_coefficients.inc"
TERMS = 9
# The starting polynomials: (name, form, lower and upper end of w, degree). The middle form takes
# the zeros with c = 4 target / nu below about 3 pi / 4 (w = c^2 <= 5.8 for n > 100), in two
# pieces; the turning-point form the others, a^3 / 6 <= 0.86 (w = a^2 <= 3.1).
STARTS = (("kMidStartLow", "middle", 0.0, 2.9, 10),
          ("kMidStartHigh", "middle", 2.9, 5.8, 12),
          ("kTopStart", "top", 0.0, 3.1, 10))


def padd(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0) for i in range(n)]


def pmul(a, b):
    c = [Fr(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x:
            for j, y in enumerate(b):
                c[i + j] += x * y
    return c


def pder(a):
    return [i * a[i] for i in range(1, len(a))] or [Fr(0)]


OM = [Fr(1), Fr(0), Fr(-1)]  # 1 - t^2


def ompow(k):
    r = [Fr(1)]
    for _ in range(k):
        r = pmul(r, OM)
    return r


class R:
    """N(t) (1 - t^2)^(-p)."""

    def __init__(self, N, p):
        self.N, self.p = N, p

    def __add__(self, o):
        p = max(self.p, o.p)
        return R(padd(pmul(self.N, ompow(p - self.p)), pmul(o.N, ompow(p - o.p))), p)

    def __mul__(self, o):
        return R(pmul(self.N, o.N), self.p + o.p)

    def scale(self, f):
        return R([x * f for x in self.N], self.p)

    def d(self):
        return R(padd(pmul(pder(self.N), OM), [x * 2 * self.p for x in pmul([Fr(0), Fr(1)], self.N)]),
                 self.p + 1)


ZERO, ONE = R([Fr(0)], 0), R([Fr(1)], 0)


def series_mul(a, b):
    c = [ZERO] * (TERMS + 1)
    for i in range(TERMS + 1):
        for j in range(TERMS + 1 - i):
            c[i + j] = c[i + j] + a[i] * b[j]
    return c


def amplitude_terms():
    """P_k as coefficient lists in u = t^2, k = 1 ... TERMS: F = S solves
    F^2 = 1 + e/(1 - t^2) (L'^2/4 - L''/2), L = log s + log F, e = nu^-2, by iteration."""
    F = [ONE] + [ZERO] * TERMS
    for _ in range(TERMS):
        inv = [ONE] + [ZERO] * TERMS
        for k in range(1, TERMS + 1):
            acc = ZERO
            for j in range(1, k + 1):
                acc = acc + F[j] * inv[k - j]
            inv[k] = acc.scale(-1)
        Lp = series_mul([f.d() for f in F], inv)
        Lp[0] = Lp[0] + R([Fr(0), Fr(-1)], 1)
        Lpp = [f.d() for f in Lp]
        LL = series_mul(Lp, Lp)
        G = [(LL[k].scale(Fr(1, 4)) + Lpp[k].scale(Fr(-1, 2))) * R([Fr(1)], 1)
             for k in range(TERMS + 1)]
        new = [ONE] + [ZERO] * TERMS
        for k in range(1, TERMS + 1):
            acc = G[k - 1]
            for j in range(1, k):
                acc = acc + (new[j] * new[k - j]).scale(-1)
            new[k] = acc.scale(Fr(1, 2))
        F = new
    out = []
    for k in range(1, TERMS + 1):
        num, D = F[k].N[:], ompow(F[k].p - 3 * k)
        quo = [Fr(0)] * max(len(num) - len(D) + 1, 1)
        for i in range(len(num) - len(D), -1, -1):
            c = num[i + len(D) - 1] / D[-1]
            quo[i] = c
            for j, dj in enumerate(D):
                num[i + j] -= c * dj
        assert all(x == 0 for x in num), f"term {k} is not over (1 - t^2)^{3 * k}"
        while len(quo) > 1 and quo[-1] == 0:
            quo.pop()
        assert all(quo[i] == 0 for i in range(1, len(quo), 2)), f"term {k} is not even in t"
        out.append([quo[i] for i in range(0, len(quo), 2)])
    return out


def phase_terms(P):
    Q = []
    for k, p in enumerate(P, 1):
        m = 3 * k - 2
        pp = p + [Fr(0)] * (m + 2 - len(p))
        assert all(x == 0 for x in pp[m + 1:]), k
        q = []
        for i in range(m + 1):
            prev = q[i - 1] if i else Fr(0)
            q.append((pp[i] - (6 * k - 2 - 2 * i) * prev) / (2 * i + 1))
        assert (6 * k - 2 - 2 * (m + 1)) * q[m] == pp[m + 1], f"phase term {k} does not close"
        Q.append(q)
    return Q


def start_polynomial(inverse, w0, w1, degree):
    """Powers of z = (2 w - w0 - w1) / (w1 - w0) of the Chebyshev interpolant of inverse(r) / r,
    w = r^2, of the given degree on [w0, w1]."""
    import mpmath as mp

    count = degree + 1
    values = []
    for k in range(count):
        z = mp.cos(mp.pi * (k + mp.mpf(1) / 2) / count)
        r = mp.sqrt((z * (w1 - w0) + w0 + w1) / 2)
        values.append(inverse(r) / r)
    cheb = [2 * mp.fsum(values[k] * mp.cos(mp.pi * j * (k + mp.mpf(1) / 2) / count)
                        for k in range(count)) / count for j in range(count)]
    cheb[0] /= 2
    basis = [[mp.mpf(1)], [mp.mpf(0), mp.mpf(1)]]
    for j in range(2, count):
        twice = [mp.mpf(0)] + [2 * c for c in basis[j - 1]]
        before = basis[j - 2] + [mp.mpf(0)] * (len(twice) - len(basis[j - 2]))
        basis.append([a - b for a, b in zip(twice, before)])
    powers = [mp.mpf(0)] * count
    for j in range(count):
        for i, c in enumerate(basis[j]):
            powers[i] += cheb[j] * c
    return [float(c) for c in powers]


def start_inverses():
    import mpmath as mp

    mp.mp.dps = 40
    middle = lambda c: mp.findroot(lambda u: u + mp.sin(u) - c, c / 2) / 2  # noqa: E731
    top = lambda a: mp.findroot(lambda e: e - mp.sin(e) - a**3 / 6, a) / 2  # noqa: E731
    return middle, top


def start_error(inverse, coefficients, w0, w1):
    """Largest relative error of a start polynomial, on 400 points of its range, in doubles."""
    import mpmath as mp

    worst = 0.0
    for i in range(1, 401):
        r = (w0 + (w1 - w0) * i / 400) ** 0.5
        z = (2.0 * (r * r) - (w0 + w1)) / (w1 - w0)
        p = coefficients[-1]
        for c in reversed(coefficients[:-1]):
            p = p * z + c
        exact = inverse(mp.mpf(r))
        worst = max(worst, float(abs((p * r - exact) / exact)))
    return worst


def render():
    P = amplitude_terms()
    Q = phase_terms(P)
    fmt = lambda c: repr(float(c))  # noqa: E731  (Fraction -> nearest double)
    deg, degq = max(len(p) for p in P), max(len(q) for q in Q)
    lines = [
        "// Generated by tools/tables/hermite_asymptotic.py (python3 tools/tables/hermite_asymptotic.py);",
        "// do not edit. Exact rationals, each rounded once to binary64 (nearest double).",
        "// S(u, X) = 1 + sum_k P_k(u) X^(-2k) and the phase term sum_k Q_k(u) X^(-2k), u = t^2,",
        "// coefficients from the lowest power of u up.",
        f"constexpr int kTerms = {TERMS};",
        f"constexpr int kPDegree = {deg};\nconstexpr int kQDegree = {degq};",
        "constexpr double kP[kTerms][kPDegree] = {",
    ]
    lines += ["    {" + ", ".join(fmt(c) for c in p + [0] * (deg - len(p))) + "}," for p in P]
    lines += ["};", "constexpr double kQ[kTerms][kQDegree] = {"]
    lines += ["    {" + ", ".join(fmt(c) for c in q + [0] * (degq - len(q))) + "}," for q in Q]
    lines += ["};"]
    lines.append("constexpr int kPLength[kTerms] = {" + ", ".join(str(len(p)) for p in P) + "};")
    lines.append("constexpr int kQLength[kTerms] = {" + ", ".join(str(len(q)) for q in Q) + "};")
    lines.append("// sum of |coefficients|: bounds of |P_k(u)|, |Q_k(u)| on 0 <= u <= 1")
    lines.append("constexpr double kPBound[kTerms] = {"
                 + ", ".join(fmt(sum(abs(c) for c in p)) for p in P) + "};")
    lines.append("constexpr double kQBound[kTerms] = {"
                 + ", ".join(fmt(sum(abs(c) for c in q)) for q in Q) + "};")
    inverses = dict(zip(("middle", "top"), start_inverses()))
    lines.append("// Starting values psi = c g(z) (middle form, w = c^2) and phi = a h(z) (turning-point form,")
    lines.append("// w = a^2), z = (2 w - w0 - w1) / (w1 - w0) on each polynomial's interval [w0, w1].")
    for name, form, w0, w1, degree in STARTS:
        coefficients = start_polynomial(inverses[form], w0, w1, degree)
        lines.append(f"constexpr double {name}W[2] = {{{w0!r}, {w1!r}}};")
        lines.append(f"constexpr double {name}[{degree + 1}] = {{"
                     + ", ".join(repr(c) for c in coefficients) + "};")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = render()
    if args.check:
        inverses = dict(zip(("middle", "top"), start_inverses()))
        for name, form, w0, w1, degree in STARTS:
            error = start_error(inverses[form], start_polynomial(inverses[form], w0, w1, degree),
                                w0, w1)
            print(f"{name}: relative error {error:.2e}")
        if OUTPUT.read_text(encoding="utf-8") != text:
            print(f"{OUTPUT} is out of date; rerun tools/tables/hermite_asymptotic.py",
                  file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
