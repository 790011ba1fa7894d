"""The largest zeros of the Gauss-Hermite rules above the tables (from their fits in the Airy
variable) and their weights in every form: against the three-term recurrence at 40 digits
(tests/python/hermite_reference.py) at orders where the count of fitted zeros changes, and, for
orders too large for the recurrence, against the Airy-variable equation integrated at 60 digits
(tools/tables/hermite_airy.py's solve, at the order's own z) and against its limit, the Airy
zeros a_k: t - 1 = 2^(-1/3) a_k z, scaled weight 2^(-1/3) z^(1/4) / Ai'(a_k)^2."""

import math
import sys
from pathlib import Path

import mpmath
import pytest

import lenqua

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "tables"))
import hermite_airy  # noqa: E402
import hermite_reference  # noqa: E402

LARGEST = 16  # two past the most zeros any order takes from the fits (14, at n = 101)
TINY = sys.float_info.min
# Bounds a little above the largest errors over every node of orders 101 to 2000
# (docs/family_accuracy.md), with room for the orders that report does not cover.
NODE_ULPS, WEIGHT, LOG = 0.77, 6.8e-16, 2.05e-16
RULES = [pytest.param(lenqua.Hermite, 1.0, id="hermite"),
         pytest.param(lenqua.HermiteE, math.sqrt(2.0), id="hermitee")]


def ulps(value, exact):
    return float(abs(mpmath.mpf(value) - exact)) / math.ulp(float(exact))


def relative(value, exact):
    return float(abs(mpmath.mpf(value) / exact - 1))


def largest(rule, n, count):
    """x, plain, scaled, log of the `count` largest nodes, largest first."""
    forms = [rule(n).piece(n - count, n, weights=form) for form in ("plain", "scaled", "log")]
    x = forms[0][0][::-1]
    return x, forms[0][1][::-1], forms[1][1][::-1], forms[2][1][::-1]


@pytest.mark.parametrize("rule, factor", RULES)
@pytest.mark.parametrize("n", [101, 119, 120, 197, 198, 647, 648, 2500])
def test_largest_nodes_against_the_recurrence(rule, factor, n):
    x, plain, scaled, log = largest(rule, n, LARGEST)
    with mpmath.workdps(50):
        refs = hermite_reference.positive_nodes(n, [float(v) / factor for v in x])
        for i, (xr, sr, lr) in enumerate(refs):
            if factor != 1.0:
                xr, sr, lr = xr * mpmath.sqrt(2), sr * mpmath.sqrt(2), lr + mpmath.log(2) / 2
            assert ulps(x[i], xr) <= NODE_ULPS, (n, i)
            assert relative(scaled[i], sr) <= WEIGHT, (n, i)
            assert relative(log[i], lr) <= LOG, (n, i)
            if lr > math.log(TINY):
                assert relative(plain[i], mpmath.exp(lr)) <= WEIGHT, (n, i)
            else:
                assert 0.0 <= plain[i] < TINY


@pytest.mark.parametrize("n", [10**7, 10**12, 2**64 - 1])
def test_largest_nodes_of_huge_orders_against_the_equation(n):
    x, _, scaled, log = largest(lenqua.Hermite, n, hermite_airy.ZEROS)
    with mpmath.workdps(hermite_airy.DIGITS):
        P = hermite_airy.amplitude_coefficients()
        nu = 2 * mpmath.mpf(n) + 1
        z = nu ** (-mpmath.mpf(2) / 3)
        for k, (Y, G) in enumerate(hermite_airy.solve(P, z)):
            xr = mpmath.sqrt(nu) * (1 + z * Y)
            sr = z ** (mpmath.mpf(1) / 4) * G
            assert ulps(x[k], xr) <= NODE_ULPS, k
            assert relative(scaled[k], sr) <= WEIGHT, k
            assert relative(log[k], mpmath.log(sr) - xr * xr) <= LOG, k
            # the Airy limit, to first order in z
            a = mpmath.airyaizero(k + 1)
            assert abs(Y / (mpmath.cbrt(0.5) * a) - 1) < 20 * z
            assert abs(G * mpmath.airyai(a, derivative=1) ** 2 / mpmath.cbrt(0.5) - 1) < 20 * z

