"""Accuracy of the Gauss-Lobatto and Gauss-Radau rules above order 100 against the independent
mpmath reference of family_reference.py (Newton's method on the Legendre polynomials of each
rule's definition, at 40 digits).

The limits every order must meet: angle within 1e-15 rad, x within 8.9e-16, weight within
1.8e-15 relative, and the angle measured from the nearer end of [-1, 1] within 1e-15 relative
to itself (so that weights near the ends, which go like the angle squared, keep their accuracy).

Measured by benchmarks/family_accuracy.py (the largest errors over the orders and nodes it
checks: every node of 16 orders from 101 to 2000; the first and last 25, the middle two and 40
random nodes of 8 orders from 2001 to 10^9; the first and last five nodes of 2^64 - 1):

    rule            orders            angle (rad)  x         weight    angle from nearer end
    Lobatto         101 ... 300       5.2e-16      4.5e-16   5.0e-16   3.2e-16
                    301 ... 2000      5.9e-16      5.3e-16   7.2e-16   4.6e-16
                    2001 ... 10^9     4.0e-16      3.7e-16   5.2e-16   3.7e-16
                    2^64 - 1          1.2e-16      2.6e-37   1.4e-16   4.4e-17
    Radau, end -1   101 ... 300       5.7e-16      5.3e-16   5.9e-16   4.0e-16
                    301 ... 2000      6.1e-16      5.4e-16   6.0e-16   4.0e-16
                    2001 ... 10^9     4.6e-16      3.9e-16   4.9e-16   4.1e-16
                    2^64 - 1          1.2e-16      3.3e-37   1.5e-16   4.9e-17
    Radau, end +1   101 ... 300       6.3e-16      5.3e-16   5.9e-16   4.0e-16
                    301 ... 2000      6.2e-16      5.4e-16   6.0e-16   4.0e-16
                    2001 ... 10^9     4.6e-16      3.7e-16   5.2e-16   3.3e-16
                    2^64 - 1          1.2e-16      3.3e-37   1.5e-16   4.9e-17
"""

import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

mpmath = pytest.importorskip("mpmath")

import family_reference as ref  # noqa: E402
from lenqua import _rules  # noqa: E402

REPO_ROOT = Path(__file__).resolve().parents[2]
LIMITS = {"theta": 1e-15, "x": 8.9e-16, "weight": 1.8e-15, "near": 1e-15}

RULES = {
    "lobatto": (lambda n: _rules.Lobatto(n), lambda n: _rules.Lobatto(n),
                lambda n, ks: ref.lobatto(n, ks)),
    "radau-1": (lambda n: _rules.Radau(n, -1), lambda n: _rules.Radau(n, 1),
                lambda n, ks: ref.radau(n, ks, -1)),
    "radau+1": (lambda n: _rules.Radau(n, 1), lambda n: _rules.Radau(n, -1),
                lambda n, ks: ref.radau(n, ks, 1)),
}


def check(rule, n, ks):
    make, mirror, reference = RULES[rule]
    errors = ref.errors(make(n), mirror(n), ks, reference(n, ks))
    assert all(errors[key] <= LIMITS[key] for key in LIMITS), errors


def sampled(n, seed):
    """The first and last 25 nodes, the middle ones, and 40 random nodes (seeded)."""
    rng = np.random.default_rng(seed)
    ks = set(range(1, 26)) | set(range(n - 24, n + 1)) | {n // 2, n // 2 + 1}
    ks |= {int(k) for k in rng.integers(1, n + 1, size=40)}
    return sorted(ks)


@pytest.mark.parametrize(("rule", "n"), [
    ("lobatto", 101), ("lobatto", 102), ("lobatto", 256), ("lobatto", 299),
    ("radau-1", 101), ("radau-1", 102), ("radau-1", 257), ("radau-1", 300),
    ("radau+1", 101), ("radau+1", 300),
])
def test_every_node(rule, n):
    check(rule, n, list(range(1, n + 1)))


@pytest.mark.slow  # some 10 s each
@pytest.mark.parametrize("rule", ["lobatto", "radau-1"])
def test_every_node_of_order_1000(rule):
    check(rule, 1000, list(range(1, 1001)))


@pytest.mark.slow  # some 5 s each: the reference sums series of P_n
@pytest.mark.parametrize("rule", sorted(RULES))
@pytest.mark.parametrize("n", [4097, 10**6 + 1, 10**9])
def test_sampled_nodes(rule, n):
    check(rule, n, sampled(n, n))


@pytest.mark.parametrize("rule", sorted(RULES))
def test_ends_of_the_largest_order(rule):
    n = 2**64 - 1
    check(rule, n, [1, 2, 3, 4, 5, n - 4, n - 3, n - 2, n - 1, n])


def test_reference_evaluations_agree():
    """The recurrence and the series of the reference agree where both apply."""
    n = 3001
    thetas = [mpmath.mpf(t) for t in ("0.0008", "0.05", "0.4", "1.2", "1.5707", "2.9", "3.1413")]
    with mpmath.workdps(ref.DIGITS + ref.GUARD):
        by_recurrence = ref.legendre_pairs(n, thetas, "recurrence")
        by_series = ref.legendre_pairs(n, thetas, "series")
        for (p, q), (ps, qs) in zip(by_recurrence, by_series):
            assert abs(p - ps) <= mpmath.mpf(10) ** -ref.DIGITS
            assert abs(q - qs) <= mpmath.mpf(10) ** -ref.DIGITS


@pytest.mark.slow  # about a minute: fits at 50 digits and Bessel values at 60 and 80
def test_generated_files_match_generator():
    generator = REPO_ROOT / "tools" / "tables" / "gen_asymptotic.py"
    result = subprocess.run([sys.executable, str(generator), "--check"],
                            capture_output=True, text=True, check=False, timeout=900)
    assert result.returncode == 0, result.stderr
