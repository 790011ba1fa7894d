#!/usr/bin/env python3
"""The largest Gauss-Hermite zeros and their weights as functions of the order:
core/hermite/airy_fits.inc.

    python3 tools/tables/hermite_airy.py          rewrite the file (about a minute)
    python3 tools/tables/hermite_airy.py --check  exit 1 if it differs

With nu = 2n + 1 and z = nu^(-2/3), the Hermite function f (f'' = (x^2 - nu) f, decaying as
x -> +inf) in the Airy variable y, x = sqrt(nu) + sigma y, sigma = 2^(-1/3) z^(1/4), solves
f_yy = (y + eps y^2) f with eps = 2^(-4/3) z: one equation for every order, smooth in z down to
z = 0 (the Airy equation). Zero k from the largest is t_k = x_k / sqrt(nu) = 1 + z Y_k(z) and its
scaled weight w_k exp(x_k^2) = z^(1/4) G_k(z); both Y_k and G_k are smooth on 0 <= z <= Z_MAX,
which holds every order from 90 on.

For each of CHEB_POINTS values of z (the Chebyshev points of [0, Z_MAX]) the script integrates
the equation at 60 digits by Taylor series, from y = Y_RIGHT (where any solution that decays to
the right is, to 1e-30, the decaying one) down to a point y0 where the phase expansion of the
Hermite function (tools/tables/hermite_asymptotic.py) holds to 1e-23 or better; there the
amplitude of the expansion (M^2 theta' = 2 / pi) normalises the solution. The zeros come from
Newton's method on the Taylor polynomials. The Chebyshev coefficients of Y_k and G_k are then
written in double-double (hi + lo, each part rounded once to binary64), cut where the rest is
below 2^-75 of the function (Y_k) or 2^-60 (G_k). The fits are checked at the midpoints between
the Chebyshev points against the same integration.
"""

import argparse
import sys
from pathlib import Path

import mpmath
from mpmath import mpf

sys.path.insert(0, str(Path(__file__).resolve().parent))
import hermite_asymptotic  # noqa: E402
from proven import differences, write_file  # noqa: E402

OUTPUT = Path(__file__).resolve().parents[2] / "core" / "hermite" / "airy_fits.inc"
ZEROS = 14            # the largest zeros fitted, k = 1 ... ZEROS: as many as order 101 takes
Z_MAX = mpf(2) ** -5  # z = nu^(-2/3) up to 2^-5: nu >= 181
CHEB_POINTS = 40
Y_RIGHT = 14
DIGITS = 60


def amplitude_coefficients():
    return [[mpf(c.numerator) / c.denominator for c in p]
            for p in hermite_asymptotic.amplitude_terms()]


def horner(c, u):
    """c[0] + c[1] u + c[2] u^2 + ..."""
    total = mpf(0)
    for ci in reversed(c):
        total = total * u + ci
    return total


def series_S(P, t, nu):
    s2 = 1 - t * t
    X = nu * s2 * mpmath.sqrt(s2)
    u = t * t
    total = mpf(1)
    for k, p in enumerate(P, 1):
        total += horner(p, u) / X ** (2 * k)
    return total


def solve(P, z):
    """[(Y_k, G_k)] for k = 1 ... ZEROS at z."""
    nu = z ** mpf(-1.5)
    eps = mpf(2) ** (-mpf(4) / 3) * z
    sigma = mpf(2) ** (-mpf(1) / 3) * z ** (mpf(1) / 4)
    root_nu = mpmath.sqrt(nu)
    # y0: where X = nu (1 - t^2)^(3/2) = min(400, 0.9 nu)
    X0 = min(mpf(400), nu * mpf(0.9))
    t0 = mpmath.sqrt(1 - (X0 / nu) ** (mpf(2) / 3))
    y0 = (t0 - 1) / (mpf(2) ** (-mpf(1) / 3) * z)
    # start at Y_RIGHT from the WKB form g = q^(-1/4) exp(-int sqrt q)
    y = mpf(Y_RIGHT)
    q = y + eps * y * y
    g = mpf(1)
    gy = -(mpmath.sqrt(q) + (1 + 2 * eps * y) / (4 * q))
    zeros = []
    order = 60
    while y > y0:
        q0 = y + eps * y * y
        q1 = 1 + 2 * eps * y
        h = -min(mpf(1) / (2 * mpmath.sqrt(max(abs(q0), mpf(1)))), y - y0)
        c = [g, gy]
        for m in range(order - 1):
            acc = q0 * c[m]
            if m >= 1:
                acc += q1 * c[m - 1]
            if m >= 2:
                acc += eps * c[m - 2]
            c.append(acc / ((m + 2) * (m + 1)))
        value = lambda s: horner(c, s)  # noqa: E731
        dc = [m * c[m] for m in range(1, len(c))]
        slope = lambda s: horner(dc, s)  # noqa: E731
        gh = value(h)
        if gh * g < 0:
            s = h * g / (g - gh)
            for _ in range(60):
                step = value(s) / slope(s)
                s -= step
                if abs(step) < mpf(10) ** (-DIGITS + 5):
                    break
            zeros.append((y + s, slope(s)))
        g, gy = gh, slope(h)
        y = y + h
    # normalise at y0 (x0 = sqrt(nu) t0): theta'_x = sqrt(nu) s S, M'/M = -theta''/(2 theta')
    w = lambda t: mpmath.sqrt(1 - t * t) * series_S(P, t, nu)  # noqa: E731 (theta'_x / sqrt(nu))
    theta1 = root_nu * w(t0)
    theta2 = mpmath.diff(w, t0)  # d theta'_x / dx = (1 / sqrt(nu)) d(sqrt(nu) w) / dt
    log_amp = -theta2 / (2 * theta1)
    gx = gy / sigma
    A2 = (mpmath.pi * theta1 / 2) * (g * g + ((gx - log_amp * g) / theta1) ** 2)
    A = mpmath.sqrt(A2)
    assert len(zeros) >= ZEROS, (z, len(zeros))
    out = []
    for yk, sk in zeros[:ZEROS]:
        fx = sk / (sigma * A)
        scaled = 2 / (fx * fx)
        out.append((mpf(2) ** (-mpf(1) / 3) * yk, scaled / z ** (mpf(1) / 4)))
    return out


def chebyshev(values):
    N = len(values)
    coeffs = []
    for m in range(N):
        acc = mpf(0)
        for j, v in enumerate(values):
            acc += v * mpmath.cos(m * mpmath.pi * (j + mpf(1) / 2) / N)
        coeffs.append(acc * 2 / N if m else acc / N)
    return coeffs


def clenshaw(coeffs, u):
    b1 = b2 = mpf(0)
    for c in coeffs[:0:-1]:
        b1, b2 = 2 * u * b1 - b2 + c, b1
    return u * b1 - b2 + coeffs[0]


def cut(coeffs, rel):
    scale = abs(coeffs[0])
    length = len(coeffs)
    while length > 1 and sum(abs(c) for c in coeffs[length - 1:]) < rel * scale:
        length -= 1
    return coeffs[:length]


def split(c):
    hi = float(c)
    lo = float(c - mpf(hi))
    return hi, lo


def compute():
    P = amplitude_coefficients()
    N = CHEB_POINTS
    zs = [Z_MAX * (1 + mpmath.cos(mpmath.pi * (j + mpf(1) / 2) / N)) / 2 for j in range(N)]
    samples = [solve(P, z) for z in zs]
    fits = []
    for k in range(ZEROS):
        Y = cut(chebyshev([s[k][0] for s in samples]), mpf(2) ** -75)
        G = cut(chebyshev([s[k][1] for s in samples]), mpf(2) ** -60)
        fits.append((Y, G))
    # check between the points
    worst_Y = worst_G = mpf(0)
    for j in range(N - 1):
        z = (zs[j] + zs[j + 1]) / 2
        u = 2 * z / Z_MAX - 1
        for k, (yk, gk) in enumerate(solve(P, z)):
            Y, G = fits[k]
            worst_Y = max(worst_Y, abs(clenshaw(Y, u) - yk) / abs(yk))
            worst_G = max(worst_G, abs(clenshaw(G, u) / gk - 1))
    assert worst_Y < mpf(2) ** -70 and worst_G < mpf(2) ** -56, (worst_Y, worst_G)
    return fits, worst_Y, worst_G


def render(fits):
    lines = [
        "// Generated by tools/tables/hermite_airy.py (python3 tools/tables/hermite_airy.py);",
        f"// do not edit. Integrated at {DIGITS} digits; each coefficient a double-double, both",
        "// parts rounded once to binary64. Chebyshev coefficients in u = 2 z / kAiryZMax - 1 of",
        "// Y_k (zero k from the largest: t = 1 + z Y_k) and G_k (its scaled weight z^(1/4) G_k).",
        f"constexpr int kAiryZeros = {len(fits)};",
        f"constexpr double kAiryZMax = {float(Z_MAX)!r};",
        "constexpr int kAiryYLength[kAiryZeros] = {"
        + ", ".join(str(len(Y)) for Y, _ in fits) + "};",
        "constexpr int kAiryGLength[kAiryZeros] = {"
        + ", ".join(str(len(G)) for _, G in fits) + "};",
    ]
    ylen = max(len(Y) for Y, _ in fits)
    glen = max(len(G) for _, G in fits)
    lines.append(f"constexpr DD kAiryY[kAiryZeros][{ylen}] = {{")
    for Y, _ in fits:
        parts = [split(c) for c in Y] + [(0.0, 0.0)] * (ylen - len(Y))
        lines.append("    {" + ", ".join(f"{{{hi!r}, {lo!r}}}" for hi, lo in parts) + "},")
    lines.append("};")
    lines.append(f"constexpr DD kAiryG[kAiryZeros][{glen}] = {{")
    for _, G in fits:
        parts = [split(c) for c in G] + [(0.0, 0.0)] * (glen - len(G))
        lines.append("    {" + ", ".join(f"{{{hi!r}, {lo!r}}}" for hi, lo in parts) + "},")
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    mpmath.mp.dps = DIGITS
    fits, worst_Y, worst_G = compute()
    print(f"fits checked between the points: Y within {float(worst_Y):.2e} relative, "
          f"G within {float(worst_G):.2e}", file=sys.stderr)
    text = render(fits)
    if args.check:
        report = differences(OUTPUT, text)
        if report is not None:
            print(f"tools/tables/hermite_airy.py: {report}", file=sys.stderr)
        return 0 if report is None else 1
    write_file(OUTPUT, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
