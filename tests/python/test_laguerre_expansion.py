"""The Gauss-Laguerre phase expansion (core/laguerre): its coefficient files (the expansion's and
the fitted starts') up to date with their generators, and the expansion itself against mpmath: at exact zeros of L_n^alpha the phase
theta(r) = (nu/2)(r/(1 + r^2) + atan r) + sum_m nu^(1-2m) F_m(r) equals (k + alpha/2 - 1/4) pi
and pi x^alpha / theta'(x) equals the scaled weight w e^x; and every node of rules with large
alpha that take most zeros from it."""

import math
import subprocess
import sys
from pathlib import Path

import pytest

import lenqua

mpmath = pytest.importorskip("mpmath")
sys.path.insert(0, str(Path(__file__).resolve().parent))

import laguerre_reference as ref  # noqa: E402

REPO_ROOT = Path(__file__).resolve().parents[2]
GENERATORS = [REPO_ROOT / "tools" / "tables" / name
              for name in ("laguerre_asymptotic.py", "kepler_tables.py")]
COEFFICIENTS = REPO_ROOT / "core" / "laguerre" / "asymptotic_coefficients.inc"


@pytest.mark.slow  # some 10 s of sympy or mpmath each
@pytest.mark.parametrize("generator", GENERATORS, ids=lambda path: path.name)
def test_coefficients_match_generator(generator):
    result = subprocess.run([sys.executable, str(generator), "--check"], capture_output=True,
                            text=True, check=False, timeout=900)
    assert result.returncode == 0, result.stderr


def phase_polynomials(alpha):
    """P_m(s) coefficients at alpha from the generated file (as exact decimal literals)."""
    text = COEFFICIENTS.read_text(encoding="utf-8")
    body = text[text.index("kPhase[kPhaseTerms]"):]
    rows = [row for row in body.split("{") if "}" in row and "," in row]
    values = [[float(v) for v in row.split("}")[0].split(",") if v.strip()] for row in rows]
    values = [v for v in values if len(v) == 9]
    terms = len(values) // 31
    a2 = mpmath.mpf(alpha) ** 2
    return [[sum(mpmath.mpf(c) * a2**i for i, c in enumerate(values[m * 31 + j])) for j in range(31)]
            for m in range(terms)]


@pytest.mark.parametrize(("n", "alpha", "k"), [
    (101, 0.0, 50), (101, 0.5, 35), (1000, -0.9, 60), (1000, 2.5, 500), (1000, 0.0, 980),
    (4000, 5.0, 100),
])
def test_phase_and_weight_at_exact_zeros(n, alpha, k):
    with mpmath.workdps(40):
        a = mpmath.mpf(alpha)
        nu = 4 * n + 2 * a + 2
        target = (k + a / 2 - mpmath.mpf(1) / 4) * mpmath.pi
        # Start from the leading-order phase, then refine on the polynomial itself.
        beta = mpmath.findroot(lambda b: nu / 4 * (b + mpmath.sin(b)) - target, 2 * target / nu)
        x, w, scaled, log_w = ref.refine(n, alpha, nu * mpmath.sin(beta / 2) ** 2)
        r = mpmath.sqrt(x / (nu - x))
        polys = phase_polynomials(alpha)
        theta = nu / 2 * (r / (1 + r * r) + mpmath.atan(r))
        dtheta = nu / (1 + r * r) ** 2
        for m, p in enumerate(polys, start=1):
            s = r * r
            value = sum(c * s**j for j, c in enumerate(p))
            deriv = sum(j * c * s ** (j - 1) for j, c in enumerate(p) if j)
            theta += nu ** (1 - 2 * m) * r ** (1 - 2 * m) * value
            dtheta += nu ** (1 - 2 * m) * ((1 - 2 * m) * r ** (-2 * m) * value
                                            + r ** (1 - 2 * m) * 2 * r * deriv)
        assert abs(theta - target) < 1e-15
        # theta'(x) = theta'(r) dr/dx, dr/dx = (1 + r^2)^2 / (2 r nu).
        dtheta_x = dtheta * (1 + r * r) ** 2 / (2 * r * nu)
        assert abs(mpmath.pi * x**a / dtheta_x / scaled - 1) < 1e-15


# Rules above the recurrence's orders with large alpha: the zeros within a phase of 8 alpha of
# x = 0 and the last 8 (12 up to n = 1000) come from the march (or the recurrence), the others
# from the expansion, whose corrections, summed in double, leave some 0.02 ulp in the zero before
# it is rounded.
# Where w e^x exceeds the largest double (most nodes of alpha = 170) it is inf.
@pytest.mark.slow
@pytest.mark.parametrize(("n", "alpha"), [(400, 30.0), (1000, 50.0), (3001, 170.0)])
def test_every_node_with_large_alpha_against_mpmath(n, alpha):
    rule = lenqua.Laguerre(n, alpha)
    x, w = rule.roots()
    _, scaled = rule.roots(weights="scaled")
    _, log_w = rule.roots(weights="log")
    with mpmath.workdps(ref.DPS):
        exact = ref.refine_many(n, alpha, [float(v) for v in x])
        for i, (xe, we, se, le) in enumerate(exact):
            ulp = math.ulp(float(xe))
            assert abs(mpmath.mpf(float(x[i])) - xe) <= 0.55 * ulp, (i, float(x[i]).hex())
            if we > sys.float_info.min:
                assert abs(mpmath.mpf(float(w[i])) / we - 1) <= 2e-15, (i, float(w[i]), we)
            if se > sys.float_info.max:
                assert scaled[i] == math.inf, (i, float(scaled[i]), se)
            else:
                assert abs(mpmath.mpf(float(scaled[i])) / se - 1) <= 1e-15, (i, float(scaled[i]), se)
            error = abs(mpmath.mpf(float(log_w[i])) - le) / max(abs(le), 1)
            assert error <= 1e-15, (i, float(log_w[i]), le)


# Rules of large alpha at large orders: the zeros within a phase of 8 alpha of x = 0 come from the
# march from x = 0 (of alpha^2 once). Next to its turning point (x about alpha^2 / nu) a step once spanned several
# zeros, so that the first zeros were lost and the table held later ones in their place, up to
# where the expansion took over and repeated them (alpha = 105, 113, ... 170 at n >= 10^5, where
# x_1 was zero 2). Zero k must be the one that Newton's method finds from j_(alpha,k)^2 / nu,
# within 7% of it, and the nodes must increase across the table's end.
@pytest.mark.parametrize(("n", "alpha"), [(10**5, 105.0), (10**6, 170.0), (10**9, 124.0),
                                          (57_715, 170.0), (2**64 - 1, 170.6), (3001, 170.0),
                                          (19_949, 100.0)])
def test_first_zeros_of_large_alpha_at_large_orders(n, alpha):
    rule = lenqua.Laguerre(n, alpha)
    nu = 4 * n + 2 * alpha + 2
    x, _ = rule.piece(0, 4)
    for k in range(1, 5):
        start = mpmath.besseljzero(alpha, k) ** 2 / nu
        exact = ref.refine_near_zero(n, alpha, start)[0]
        assert abs(mpmath.mpf(float(x[k - 1])) - exact) <= 0.55 * math.ulp(float(exact)), (k, x[k - 1])
    head, _ = rule.piece(0, min(n, 12_000))
    assert all(head[1:] > head[:-1])
