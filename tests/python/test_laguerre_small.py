"""Gauss-Laguerre rules of small orders, whose every zero comes from the three-term recurrence,
against the mpmath reference (laguerre_reference.py): every node within an ulp of the exact
zero, relative (the first zero is tiny for alpha near -1), and every weight form within a few
units of 1e-16 relative, whatever the size of the weight. The same for the zeros next to the
ends of somewhat larger orders, which come from the recurrence too."""

import math
import sys
from pathlib import Path

import pytest

import lenqua

mpmath = pytest.importorskip("mpmath")
sys.path.insert(0, str(Path(__file__).resolve().parent))

import laguerre_reference as ref  # noqa: E402

ORDERS = [1, 2, 3, 5, 10, 20, 50, 100]
# The largest order the recurrence serves (some 3 s of mpmath per alpha), and orders above it
# that it serves when alpha > 50 (up to n = 3000).
LARGEST = 300
LARGE_ALPHA = [(700, 60.0), (1000, 100.0)]
ALPHAS = [-0.9, -0.5, 0.5, 2.5, 10.0, 30.0]
NEAR_MINUS_ONE = [(5, -0.999), (100, -0.999), (5, -1.0 + 2.0**-30), (50, -1.0 + 2.0**-30)]
TINY = sys.float_info.min


def relative(got, exact):
    return abs(mpmath.mpf(got) / exact - 1)


CASES = ([(n, a) for a in ALPHAS for n in ORDERS] + NEAR_MINUS_ONE
         + [pytest.param(LARGEST, a, marks=pytest.mark.slow) for a in ALPHAS]
         + [pytest.param(n, a, marks=pytest.mark.slow) for n, a in LARGE_ALPHA])


@pytest.mark.parametrize("n, alpha", CASES)
def test_every_node_and_weight_form_against_mpmath(n, alpha):
    rule = lenqua.Laguerre(n, alpha)
    x, w = rule.roots()
    _, scaled = rule.roots(weights="scaled")
    _, log_w = rule.roots(weights="log")
    # The reference refines our nodes and checks that it found n distinct zeros whose weights
    # sum to Gamma(alpha + 1).
    exact = ref.rule(n, alpha, [float(v) for v in x])
    for i, (xe, we, se, le) in enumerate(exact):
        ulp = math.ulp(float(xe))
        assert abs(mpmath.mpf(float(x[i])) - xe) <= ulp, (i, float(x[i]).hex(), xe)
        if we > TINY:
            assert relative(float(w[i]), we) <= 2.5e-16, (i, float(w[i]), we)
        else:
            assert 0.0 <= w[i] <= 2 * TINY, (i, float(w[i]), we)
        if se < sys.float_info.max:
            assert relative(float(scaled[i]), se) <= 5e-16, (i, float(scaled[i]), se)
        else:
            assert scaled[i] == math.inf
        assert relative(float(log_w[i]), le) <= 2.5e-16, (i, float(log_w[i]), le)


# Orders above LARGEST whose zeros next to the ends come from the recurrence, node by node (the
# expansion serves the others), and the slots checked: the first 40 and the last 15, some of
# them from the expansion, whose weights are within 7.2e-16 (w), 5.7e-16 (w e^x) and 4.8e-16
# (log w) at these orders (docs/family_accuracy.md).
END_CASES = [(301, -1.0 + 2.0**-30), (400, 30.0), (700, 2.5), (1000, -0.5), (1000, 50.0)]


@pytest.mark.parametrize("n, alpha", END_CASES)
def test_zeros_next_to_the_ends_against_mpmath(n, alpha):
    rule = lenqua.Laguerre(n, alpha)
    slots = list(range(40)) + list(range(n - 15, n))
    got = [[rule.node(i, weights=f) for f in ("plain", "scaled", "log")] for i in slots]
    exact = ref.refine_many(n, alpha, [g[0][0] for g in got])
    with mpmath.workdps(ref.DPS):
        for i, (plain, scaled, log_w), (xe, we, se, le) in zip(slots, got, exact):
            assert abs(mpmath.mpf(plain[0]) - xe) <= 0.5 * math.ulp(float(xe)) * 1.01, (i, xe)
            if we > TINY:
                assert relative(plain[1], we) <= 7.5e-16, (i, plain[1], we)
            assert relative(scaled[1], se) <= 6e-16, (i, scaled[1], se)
            assert abs(mpmath.mpf(log_w[1]) - le) <= 5e-16 * max(abs(le), 1), (i, log_w[1], le)
