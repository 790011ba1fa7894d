"""The one map of a rule to another place (lenqua._mapping), for the forms the rules use: an
interval for the rules on [-1, 1], a location and a scale for rules on the real line, a shift
and a rate for rules on a half-line; against mpmath."""

import math

import mpmath
import numpy as np
import pytest

import lenqua
from lenqua import _mapping

DIGITS = 40


# (shift, scale, exponents): a location and scale (weight exp(-t**2): no power factor), a
# half-line at a shift with rate 4 (scale 1/4, weight t**alpha), an interval's map backwards,
# and scales whose powers need exact exponents.
CASES = [
    (3.0, 0.5, ()),
    (-2.0, 0.25, (1.5,)),
    (1.0, -3.0, (0.5, -0.25)),
    (0.0, 1e-200, (0.3, 0.4)),
    (0.0, 1e150, (0.3, 0.4)),
]


@pytest.mark.parametrize("shift, scale, exponents", CASES)
def test_map_rule_against_mpmath(shift, scale, exponents):
    t = np.array([-1.5, -0.25, 0.0, 0.75, 2.0])
    v = np.array([0.1, 0.7, 1.0, 0.3, 2.5e-3])
    x, w = _mapping.map_rule(t.copy(), v.copy(), shift=shift, scale=scale, exponents=exponents,
                             mass=float(v.sum()))
    with mpmath.workdps(DIGITS):
        factor = mpmath.sign(scale) * abs(mpmath.mpf(scale)) ** (1 + mpmath.fsum(exponents))
        for xi, wi, ti, vi in zip(x, w, t, v):
            exact_x = mpmath.mpf(shift) + mpmath.mpf(scale) * ti
            assert abs(xi - exact_x) <= math.ulp(float(abs(exact_x)) or 1.0) + abs(scale) * 2**-52
            exact_w = factor * vi
            assert abs(wi - exact_w) <= 4 * math.ulp(float(abs(exact_w)))


def test_map_rule_refuses_overflowing_weights():
    t, v = np.array([0.0]), np.array([1.0])
    with pytest.raises(OverflowError, match=r"the weights on the line exceed the largest double"):
        _mapping.map_rule(t, v, shift=0.0, scale=1e300, exponents=(0.5,), mass=1.0,
                          where="on the line")


def test_the_interval_map_is_the_rule_method_and_the_piece_map():
    rule = lenqua.Jacobi(101, 0.5, -0.25)
    place = _mapping.interval_map(0.5, 3.0, rule.exponents)
    x, w = rule.rule(0.5, 3.0)
    for start, stop in [(0, 101), (0, 10), (40, 77), (100, 101)]:
        y, v = _mapping.to_interval(*rule.piece(start, stop), place, rule.exponents, rule.mass)
        assert y.tobytes() == x[start:stop].tobytes() and v.tobytes() == w[start:stop].tobytes()
