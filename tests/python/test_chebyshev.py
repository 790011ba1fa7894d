"""The four Gauss-Chebyshev rules against their exact closed forms, evaluated with mpmath: every
node within 0.501 units in the last place of the exact node (relative, so also near x = 0), every
weight within 4.5e-16 relative (the first kind's weight pi/n
rounded once), every angle within 1.2e-16 relative, and exactness on monomials."""

import math
import random
from fractions import Fraction
from math import comb

import pytest

from lenqua import _rules

mpmath = pytest.importorskip("mpmath")
mp, mpf = mpmath.mp, mpmath.mpf

NODE_BOUND = 0.501  # units in the last place of the exact node
WEIGHT_BOUND = 4.5e-16
ANGLE_BOUND = 1.2e-16

KINDS = {"T": _rules.ChebyshevT, "U": _rules.ChebyshevU, "V": _rules.ChebyshevV,
         "W": _rules.ChebyshevW}


def exact_node(kind, n, k):
    """(theta/pi, x, w) of node k (ascending angle) of the n-point rule of `kind`, at the current
    precision: theta/pi is a rational; x = cos(theta); the weights are the closed forms."""
    if kind == "T":
        r = mpf(2 * k - 1) / (2 * n)
        return r, mp.cospi(r), mp.pi / n
    if kind == "U":
        r = mpf(k) / (n + 1)
        return r, mp.cospi(r), mp.pi / (n + 1) * mp.sinpi(r) ** 2
    if kind == "V":
        r = mpf(2 * k - 1) / (2 * n + 1)
        return r, mp.cospi(r), 4 * mp.pi / (2 * n + 1) * mp.cospi(r / 2) ** 2
    r = mpf(2 * k) / (2 * n + 1)
    return r, mp.cospi(r), 4 * mp.pi / (2 * n + 1) * mp.sinpi(r / 2) ** 2


def node_ulps(x, exact_x):
    """|x - exact| in units in the last place of the exact node."""
    if exact_x == 0:
        return 0.0 if x == 0.0 else math.inf
    return float(abs(x - exact_x) / math.ulp(float(exact_x)))


def worst_errors(kind, n, ks):
    """Largest node, weight and angle errors over the nodes ks of the n-point rule, each node
    taken from a one-slot piece (x, w) and from pair(k) (theta, w)."""
    rule = KINDS[kind](n)
    worst = [0.0, 0.0, 0.0]
    with mp.workdps(60):  # nodes within 1e-19 of +-1 for the largest n need the digits
        for k in ks:
            x, w = (float(a[0]) for a in rule.piece(n - k, n - k + 1))
            theta, pair_weight = rule.pair(k)
            assert pair_weight == w, (kind, n, k)
            r, exact_x, exact_w = exact_node(kind, n, k)
            exact_theta = mp.pi * r
            worst[0] = max(worst[0], node_ulps(x, exact_x))
            worst[1] = max(worst[1], float(abs(w - exact_w) / exact_w))
            worst[2] = max(worst[2], float(abs(theta - exact_theta) / exact_theta))
    return worst


def whole_rule_errors(kind, n):
    """The same for every node of the whole rule, from one call."""
    rule = KINDS[kind](n)
    xs, ws = rule.piece(0, n)
    thetas, pair_weights = rule.angles(0, n)
    worst = [0.0, 0.0, 0.0]
    with mp.workdps(30):
        for k in range(1, n + 1):
            x, w, theta = xs[n - k], ws[n - k], thetas[k - 1]
            assert pair_weights[k - 1] == w, (kind, n, k)
            r, exact_x, exact_w = exact_node(kind, n, k)
            exact_theta = mp.pi * r
            worst[0] = max(worst[0], node_ulps(x, exact_x))
            worst[1] = max(worst[1], float(abs(w - exact_w) / exact_w))
            worst[2] = max(worst[2], float(abs(theta - exact_theta) / exact_theta))
    return worst


def check_bounds(worst, what):
    node, weight, angle = worst
    assert node <= NODE_BOUND, f"{what}: node error {node:.3g} ulp"
    assert weight <= WEIGHT_BOUND, f"{what}: weight error {weight:.3g}"
    assert angle <= ANGLE_BOUND, f"{what}: angle error {angle:.3g}"


@pytest.mark.parametrize("kind", KINDS)
def test_every_node_of_small_orders(kind):
    for n in range(1, 65):
        check_bounds(whole_rule_errors(kind, n), f"{kind} n={n}")


@pytest.mark.parametrize("kind", KINDS)
# 394 and 409 have nodes within 2e-3 ulp of a rounding midpoint (U, k = 54 and T, k = 89): a
# sine or cosine off by 2e-19 rounds them the wrong way.
# From 512 on, T of odd and U of even order turn the near quarter's angles for the far quarter.
@pytest.mark.parametrize("n", [100, 255, 394, 409, 511, 512, 513, 1000, 1999, 2000])
def test_every_node_of_larger_orders(kind, n):
    check_bounds(whole_rule_errors(kind, n), f"{kind} n={n}")


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("n", [10**9 + 7, 2**32 + 1, 2**53 + 1, 10**18, 2**63 + 1, 2**64 - 2,
                               2**64 - 1])
def test_sampled_nodes_of_huge_orders(kind, n):
    rng = random.Random(n)
    ks = {1, 2, 3, n // 2, n // 2 + 1, (n + 1) // 2 + 1, n - 2, n - 1, n}
    ks |= {rng.randrange(1, n + 1) for _ in range(12)}
    check_bounds(worst_errors(kind, n, sorted(ks)), f"{kind} n={n}")


def test_first_kind_weight_is_pi_over_n_rounded_once():
    # math.pi / n is one unit in the last place off for 538 of these orders.
    with mp.workdps(40):
        wrong = [n for n in range(1, 2001)
                 if _rules.ChebyshevT(n).pair(1)[1] != float(mp.pi / n)]
    assert wrong == []


def cosine_power_integral(j):
    """Integral of cos(t)^j over [0, pi], divided by pi: C(j, j/2) / 2^j for even j, else 0."""
    return Fraction(comb(j, j // 2), 2**j) if j % 2 == 0 else Fraction(0)


# Integral of x^j against each weight function, divided by pi, with x = cos(t):
# T  dt,  U  sin(t)^2 dt,  V  (1 + cos t) dt,  W  (1 - cos t) dt.
MOMENTS = {
    "T": cosine_power_integral,
    "U": lambda j: cosine_power_integral(j) - cosine_power_integral(j + 2),
    "V": lambda j: cosine_power_integral(j) + cosine_power_integral(j + 1),
    "W": lambda j: cosine_power_integral(j) - cosine_power_integral(j + 1),
}


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("n", [1, 2, 3, 4, 5, 8, 13, 21, 40])
def test_monomials_to_degree_2n_minus_1(kind, n):
    xs, ws = KINDS[kind](n).piece(0, n)
    with mp.workdps(40):
        for j in range(2 * n):
            terms = [mpf(float(w)) * mpf(float(x)) ** j for x, w in zip(xs, ws)]
            moment = MOMENTS[kind](j)
            exact = mp.pi * moment.numerator / moment.denominator
            error = abs(mp.fsum(terms) - exact)
            assert error <= 2e-15 * mp.fsum(abs(t) for t in terms), (j, float(error))


@pytest.mark.parametrize("kind", KINDS)
def test_mass_and_errors(kind):
    rule_class = KINDS[kind]
    assert rule_class(7).mass == float(mp.pi / 2 if kind == "U" else mp.pi)
    empty = rule_class(0)
    assert empty.size == 0
    assert [a.size for a in empty.piece(0, 0) + empty.angles(0, 0)] == [0, 0, 0, 0]
    with pytest.raises(IndexError, match=r"^i must satisfy 0 <= i < n \(got n=0, i=0\)$"):
        empty.node(0)
    with pytest.raises(IndexError, match=r"1 <= k <= n \(got n=7, k=8\)"):
        rule_class(7).pair(8)
    with pytest.raises(ValueError, match="0 <= start <= stop <= n"):
        rule_class(7).piece(3, 2)


def test_sine_table_matches_generator():
    import subprocess
    import sys
    from pathlib import Path

    generator = Path(__file__).resolve().parents[2] / "tools" / "tables" / "sincos_table.py"
    result = subprocess.run([sys.executable, str(generator), "--check"], capture_output=True,
                            text=True, check=False, timeout=300)
    assert result.returncode == 0, result.stderr


# Whole rules and pieces (of every index width, mirror pairs included) whose bits must not depend
# on the vector path the fill runs (LENQUA_VECTOR_ISA caps the one detected at load time); with
# them Jacobi and Gegenbauer rules whose zeros come from the recurrence, many at once on the
# wider paths.
DIGEST_SCRIPT = """
import hashlib, sys
import lenqua
from lenqua import _rules
digest = hashlib.sha256()
for n, alpha, beta in ((1000, 30.0, 30.0), (1001, 30.0, 0.1), (777, -0.99, 30.0), (2048, 0.1, 30.0),
                       (100, 3.0, -0.5), (400, 100.0, 100.0)):
    for array in lenqua.roots_jacobi(n, alpha, beta) + _rules.Jacobi(n, alpha, beta).piece(7, n - 5):
        digest.update(array.tobytes())
for n in (999, 2048):
    for array in lenqua.roots_gegenbauer(n, 30.0):
        digest.update(array.tobytes())
for name in ("ChebyshevT", "ChebyshevU", "ChebyshevV", "ChebyshevW"):
    rule_class = getattr(_rules, name)
    for n in (1, 2, 7, 1000, 1001, 4097, 100_003):
        for array in rule_class(n).piece(0, n):
            digest.update(array.tobytes())
    for n in (2**24 + 1, 2**52 + 3, 2**64 - 1):
        for start in (0, n // 2 - 2000, n - 4000):
            for array in rule_class(n).piece(start, start + 4000):
                digest.update(array.tobytes())
print(digest.hexdigest())
"""


def rules_digest(**environment):
    import os
    import subprocess
    import sys

    result = subprocess.run([sys.executable, "-P", "-c", DIGEST_SCRIPT], capture_output=True,
                            text=True, check=True, timeout=120,
                            env={**os.environ, **environment})
    return result.stdout.strip()


def test_every_vector_path_gives_the_same_bits():
    default = rules_digest()
    for path in ("baseline", "avx2", "avx512", "none-such"):
        assert rules_digest(LENQUA_VECTOR_ISA=path) == default, path
    assert rules_digest(LENQUA_VECTOR_ISA="baseline", OMP_NUM_THREADS="3") == default
