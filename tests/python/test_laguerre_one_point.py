"""The one-point Gauss-Laguerre rule, x = alpha + 1 and w = Gamma(alpha + 1), against mpmath over
alpha in (-1, 170.62]: x the nearest double to alpha + 1, w within 0.5002 ulp (the nearest double
but where Gamma lies within 2e-4 ulp of a midpoint), w e^x within 2.2e-16 relative, log w within
1.2e-16 of max(1, |log w|); the compiled call and the class give the same bits. The total weight
(mu, the mass) of every order is that w, bit for bit."""

import math
import random
import re
import sys
from pathlib import Path

import pytest

import lenqua

mpmath = pytest.importorskip("mpmath")

HUGE = sys.float_info.max
# The largest alpha whose Gamma(alpha + 1) is a finite double, and the next one up.
LARGEST_ALPHA = 170.6243769563027
ALPHAS = [
    -1.0 + 2.0**-53, -1.0 + 2.0**-30, -0.999, -0.5, -2.0**-40, -5e-324, 5e-324, 1e-9,
    0.5, 1.0 - 2.0**-53, 1.0, 1.0 + 2.0**-52, 2.0, 6.0, 7.0 - 2.0**-50, 7.0, 7.0 + 2.0**-50,
    7.5, 29.999999999999996, 30.0, 30.000000000000004, 99.99999999999999, 100.0, 142.5, 143.5,
    169.99999999999997, 170.0, 170.5, LARGEST_ALPHA,
]


def _random_alphas(seed, count):
    rng = random.Random(seed)
    near_minus_one = [-1.0 + 10.0 ** rng.uniform(-16, 0) for _ in range(count // 4)]
    near_integers = [k + rng.choice([-1, 1]) * 2.0 ** rng.uniform(-52, -20)
                     for k in rng.sample(range(171), count // 4)]
    spread = [rng.uniform(-1.0, 170.0) for _ in range(count - 2 * (count // 4))]
    return [a for a in near_minus_one + near_integers + spread if -1.0 < a <= LARGEST_ALPHA]


def _ulps(value, exact):
    return abs(mpmath.mpf(value) - exact) / math.ulp(float(exact))


def _check(alpha):
    rule = lenqua.Laguerre(1, alpha)
    (x,), (w,) = rule.roots()
    _, (scaled,) = rule.roots(weights="scaled")
    _, (log_w,) = rule.roots(weights="log")
    fast = lenqua.roots_genlaguerre(1, alpha)
    assert (float(fast[0][0]).hex(), float(fast[1][0]).hex()) == (float(x).hex(), float(w).hex())
    assert x == alpha + 1.0
    with mpmath.workdps(40):
        exact_x = mpmath.mpf(alpha) + 1
        exact_log = mpmath.loggamma(exact_x)
        exact_w = mpmath.exp(exact_log)
        exact_scaled = mpmath.exp(exact_log + exact_x)
        assert _ulps(w, exact_w) <= 0.5002, (alpha, float(w).hex())
        log_tolerance = 1.2e-16 * max(1, abs(exact_log))
        assert abs(log_w - exact_log) <= log_tolerance, (alpha, float(log_w).hex())
        if exact_scaled > HUGE * (1 + 2.0**-53):
            assert scaled == math.inf, alpha
        elif exact_scaled < HUGE * (1 - 2.0**-52):
            assert abs(scaled / exact_scaled - 1) <= 2.2e-16, (alpha, float(scaled).hex())


@pytest.mark.parametrize("alpha", ALPHAS, ids=float.hex)
def test_one_point_rule_against_mpmath(alpha):
    _check(alpha)


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_one_point_rule_against_mpmath_at_random_alphas(seed):
    for alpha in _random_alphas(seed, 100):
        _check(alpha)


# Gamma(alpha + 1) of alpha + 1 rounded to a double would be hundreds of ulp off just below
# 2^k - 1 (there alpha + 1 rounds to half as many bits): 127.21938056532069 gave 503 ulp.
@pytest.mark.parametrize("alpha", [
    -0.9999999, -0.3, 0.3, 31.45649711829066, 63.29168750938212, 127.21938056532069,
    127.99999999999999, 150.3,
], ids=float.hex)
def test_mass_is_gamma_of_alpha_plus_one_at_every_order(alpha):
    masses = {float(lenqua.Laguerre(n, alpha).mass).hex() for n in (1, 2, 40, 2000)}
    masses.add(float(lenqua.roots_genlaguerre(3, alpha, mu=True)[2]).hex())
    masses.add(float(lenqua.roots_genlaguerre(1, alpha)[1][0]).hex())
    assert len(masses) == 1, masses
    with mpmath.workdps(40):
        assert _ulps(float.fromhex(masses.pop()), mpmath.gamma(mpmath.mpf(alpha) + 1)) <= 0.5002


@pytest.mark.parametrize("make", [
    lambda a: lenqua.Laguerre(1, a),
    lambda a: lenqua.roots_genlaguerre(1, a),
])
def test_one_point_rule_refused_where_gamma_overflows(make):
    make(LARGEST_ALPHA)
    with pytest.raises(OverflowError, match=r"Gamma\(alpha \+ 1\)"):
        make(math.nextafter(LARGEST_ALPHA, math.inf))


def test_log_table_holds_the_nearest_double_doubles():
    header = Path(__file__).resolve().parents[2] / "core" / "laguerre" / "one_point.hpp"
    body = re.search(r"kLogTable\[33\] = \{(.*?)\n\};", header.read_text(encoding="utf-8"), re.S)
    pairs = re.findall(r"\{([^,{}]+), ([^,{}]+)\}", body.group(1))
    assert len(pairs) == 33
    with mpmath.workdps(50):
        for j, (hi, lo) in enumerate(pairs):
            value = mpmath.log(1 + mpmath.mpf(j) / 32)
            assert float(hi) == float(value), j
            assert float(lo) == float(value - float(hi)), j
