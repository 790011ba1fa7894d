"""The Python layer lenqua.rules (rule, integrate, rule_theta, rule_piece) and the compiled
module lenqua._rules under it."""

import doctest
import math
import types

import mpmath
import numpy as np
import pytest

import lenqua
import lenqua.rules
from lenqua import GLPair, _rules, integrate, roots_legendre, rule, rule_piece, rule_theta

EPS = np.finfo(np.float64).eps  # one unit in the last place of 1.0
LARGEST = 2**64 - 1
ORDER_ERROR = "n must satisfy 0 <= n <= 1152921504606846975"
RANGE_ERROR = r"start and stop must satisfy 0 <= start <= stop <= n \(got n={}, start={}, stop={}\)"


def hexes(array):
    return [float(v).hex() for v in array]


def symmetric_x(n, s):
    """Slot s of the n-point rule as the package defines it from GLPair: cos(theta) in the upper
    half (node k = n - s), the exact negative of its mirror slot in the lower half, and 0.0 for
    the middle node of an odd order."""
    k = n - s
    if k - 1 == n - k:
        return 0.0
    if k - 1 < n - k:
        return math.cos(GLPair(n, k).theta)
    return -math.cos(GLPair(n, s + 1).theta)


def same_bits(a, b):
    """Equal as arrays of float64 bit patterns (NaN-, zero-sign- and dtype-exact)."""
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype == np.float64 and a.shape == b.shape and a.tobytes() == b.tobytes()


# Orders on both sides of every boundary: empty, single node, odd and even tables, the last
# tabulated order, the first asymptotic ones, and larger odd and even orders.
ORDERS = [0, 1, 2, 3, 4, 5, 99, 100, 101, 102, 103, 1000, 1001]


def test_doctests_run():
    result = doctest.testmod(lenqua.rules, raise_on_error=False, report=True)
    assert result.failed == 0
    assert result.attempted > 0


def test_importing_lenqua_leaves_numpy_unimported(run_python):
    out = run_python("import sys, lenqua; print('numpy' in sys.modules)")
    assert out == "False\n"


def test_public_names():
    assert {"integrate", "rule", "rule_piece", "rule_theta"} <= set(lenqua.__all__)
    assert all(hasattr(lenqua, name) for name in lenqua.__all__)


# ---------------------------------------------------------------------------------------------
# rule


@pytest.mark.parametrize("n", ORDERS)
def test_rule_on_the_default_interval_is_roots_legendre(n):
    x, w = rule(n)
    rx, rw = roots_legendre(n)
    assert same_bits(x, rx) and same_bits(w, rw)


def test_rule_on_zero_one_pinned():
    # Each node within an ulp of the exact 1/2 -+ sqrt(15)/10.
    x, w = rule(3, 0.0, 1.0)
    assert hexes(x) == ["0x1.cda042f0236e0p-4", "0x1.0000000000000p-1", "0x1.c64bf7a1fb924p-1"]
    assert hexes(w) == ["0x1.1c71c71c71c72p-2", "0x1.c71c71c71c71cp-2", "0x1.1c71c71c71c72p-2"]


# (n, a, b): unit-like, shifted, wide, tiny, reversed, and ends whose sum and difference
# overflow in double.
INTERVALS = [
    (7, 0.0, 1.0),
    (8, 2.0, 5.0),
    (101, -3.5, 1e3),
    (10, 1e-300, 3e-300),
    (9, 1.0, -2.0),
    (6, -1e308, 1.5e308),
    (5, 1.7e308, 1.79e308),
]


@pytest.mark.parametrize("n, a, b", INTERVALS)
def test_rule_maps_roots_legendre_to_the_interval(n, a, b):
    """Against the exact affine map of the [-1, 1] rule, in 40 digits. The rounded half-width
    and midpoint, the product and the sum each err by half an ulp at most: each node lies within
    2 ulps of the interval's larger end, each weight within 2 ulps of itself."""
    x, w = rule(n, a, b)
    t, v = roots_legendre(n)
    scale = max(abs(a), abs(b))
    with mpmath.workdps(40):
        a_, b_ = mpmath.mpf(a), mpmath.mpf(b)
        half, mid = (b_ - a_) / 2, (a_ + b_) / 2
        for xi, wi, ti, vi in zip(x, w, t, v):
            exact_x = mid + half * mpmath.mpf(float(ti))
            exact_w = half * mpmath.mpf(float(vi))
            assert abs(mpmath.mpf(float(xi)) - exact_x) <= 2 * math.ulp(scale)
            assert abs(mpmath.mpf(float(wi)) - exact_w) <= 2 * math.ulp(float(exact_w))


@pytest.mark.parametrize("n, a, b", INTERVALS)
def test_rule_nodes_stay_in_the_interval_in_order(n, a, b):
    x, w = rule(n, a, b)
    lo, hi = min(a, b), max(a, b)
    assert np.all((lo <= x) & (x <= hi))
    steps = np.diff(x)
    assert np.all(steps >= 0) if a < b else np.all(steps <= 0)
    assert np.all(w > 0) if a < b else np.all(w < 0)


def test_rule_of_a_point_interval():
    x, w = rule(4, 2.5, 2.5)
    assert hexes(x) == [(2.5).hex()] * 4
    assert hexes(w) == [(0.0).hex()] * 4


@pytest.mark.parametrize("a, b, node", [(1.0, 1.0 + EPS, 1.0), (-1.0 - EPS, -1.0, -1.0)])
def test_rule_clips_nodes_that_round_past_the_ends(a, b, node):
    # a + b rounds to even, so the midpoint is off by half an ulp, and the nodes of one half of
    # the rule would round to the double just outside the interval (1 - 2**-53, -1 + 2**-53).
    x, _ = rule(3, a, b)
    assert hexes(x) == [node.hex()] * 3


@pytest.mark.parametrize(
    "args, error, message",
    [
        ((-1,), ValueError, rf"{ORDER_ERROR} \(got n=-1\)"),
        ((2**60,), ValueError, rf"{ORDER_ERROR} \(got n=1152921504606846976\)"),
        ((3, math.inf, 1.0), ValueError, r"a and b must be finite \(got a=inf, b=1.0\)"),
        ((3, 0.0, math.nan), ValueError, r"a and b must be finite \(got a=0.0, b=nan\)"),
        ((3.0,), TypeError, "integer"),
        ((3, "0", 1.0), TypeError, r"a and b must be real numbers \(got str\)"),
        ((3, 0.0, 1j), TypeError, r"a and b must be real numbers \(got complex\)"),
    ],
)
def test_rule_refuses(args, error, message):
    with pytest.raises(error, match=message):
        rule(*args)


def test_rule_accepts_integer_like_arguments():
    x, w = rule(np.int64(3), np.float32(0.0), 1)
    assert same_bits(x, rule(3, 0.0, 1.0)[0]) and same_bits(w, rule(3, 0.0, 1.0)[1])


# ---------------------------------------------------------------------------------------------
# integrate


@pytest.mark.parametrize("n, a, b", [(1, 0.0, 2.0), (2, -1.0, 3.0), (5, 0.5, 2.0), (12, -2.0, 1.0)])
def test_integrate_is_exact_up_to_degree_2n_minus_1(n, a, b):
    """Monomials x**d, d <= 2n - 1, against their exact integrals; relative error at most
    64 ulps (the rule, the map and the sum each round)."""
    for degree in range(2 * n):
        exact = (b ** (degree + 1) - a ** (degree + 1)) / (degree + 1)
        got = integrate(lambda x: x**degree, a, b, n)
        assert abs(got - exact) <= 64 * EPS * max(abs(exact), 1.0), degree


@pytest.mark.parametrize(
    "f, a, b, n, exact",
    [
        (np.sin, 0.0, 3.0, 30, 1.0 - math.cos(3.0)),
        (np.exp, -1.0, 2.0, 20, math.exp(2.0) - math.exp(-1.0)),
        (lambda x: 1.0 / (1.0 + x * x), 0.0, 1.0, 40, math.pi / 4),
    ],
    ids=["sin", "exp", "arctan"],
)
def test_integrate_smooth_functions(f, a, b, n, exact):
    """Against the exact integral: relative error at most 8 ulps."""
    assert abs(integrate(f, a, b, n) - exact) <= 8 * EPS * abs(exact)


def test_integrate_sums_over_the_last_axis():
    got = integrate(lambda x: np.stack([np.ones_like(x), x, x * x]), 0.0, 3.0, 4)
    assert got.shape == (3,)
    assert np.all(np.abs(got - [3.0, 4.5, 9.0]) <= 8 * EPS * 9.0)


def test_integrate_result_types():
    assert type(integrate(np.cos, 0.0, 1.0, 5)) is float
    assert type(integrate(lambda x: np.exp(1j * x), 0.0, 1.0, 5)) is complex


def test_integrate_reversed_interval_negates():
    forward = integrate(np.exp, 0.0, 1.0, 20)
    backward = integrate(np.exp, 1.0, 0.0, 20)
    assert abs(forward + backward) <= 4 * EPS * forward


@pytest.mark.parametrize(
    "f, n, message",
    [
        (np.sin, 0, r"n must be at least 1 \(got n=0\)"),
        (lambda x: 1.0, 3, r"last axis has length n=3 \(got shape \(\)\)"),
        (lambda x: x[:-1], 3, r"last axis has length n=3 \(got shape \(2,\)\)"),
        (lambda x: np.stack([x, x]).T, 3, r"last axis has length n=3 \(got shape \(3, 2\)\)"),
    ],
)
def test_integrate_refuses(f, n, message):
    with pytest.raises(ValueError, match=message):
        integrate(f, 0.0, 1.0, n)


# ---------------------------------------------------------------------------------------------
# rule_theta


@pytest.mark.parametrize("n", ORDERS)
def test_rule_theta_is_glpair_node_for_node(n):
    theta, w = rule_theta(n)
    pairs = [GLPair(n, k) for k in range(1, n + 1)]
    assert hexes(theta) == [p.theta.hex() for p in pairs]
    assert hexes(w) == [p.weight.hex() for p in pairs]


@pytest.mark.parametrize("n", ORDERS)
def test_rule_theta_reversed_gives_roots_legendre(n):
    theta, w = rule_theta(n)
    x, rw = roots_legendre(n)
    upper = n // 2  # slots n // 2 ... n - 1: cos(theta) itself, but the middle node 0.0
    cosines = np.cos(theta[::-1])
    if n % 2:
        cosines[upper] = 0.0
    assert same_bits(cosines[upper:], x[upper:]) and same_bits(w[::-1], rw)
    assert same_bits(-x[::-1][:upper], x[:upper])


def test_rule_theta_pinned():
    theta, w = rule_theta(3)
    assert hexes(theta) == ["0x1.5e9383efad0d1p-1", "0x1.921fb54442d18p+0", "0x1.3a7ad448578e4p+1"]
    assert hexes(w) == ["0x1.1c71c71c71c72p-1", "0x1.c71c71c71c71cp-1", "0x1.1c71c71c71c72p-1"]


def test_angles_stay_distinct_where_nodes_coalesce():
    n = 10**9
    theta, _ = rule_theta(n, 0, 5)
    x, _ = rule_piece(n, n - 5, n)
    assert np.all(np.diff(theta) > 0)
    assert len(set(x.tolist())) < 5  # the nodes nearest +1 round to equal doubles
    assert same_bits(np.cos(theta[::-1]), x)


@pytest.mark.parametrize(
    "n, start, stop",
    [(101, 0, 0), (101, 50, 51), (1001, 499, 503), (2**40, 0, 4), (2**40, 2**40 - 3, 2**40)]
    + [(LARGEST, 0, 3), (LARGEST, 2**63 - 2, 2**63 + 1), (LARGEST, LARGEST - 3, LARGEST)],
)
def test_rule_theta_pieces_of_any_order_are_glpair(n, start, stop):
    theta, w = rule_theta(n, start, stop)
    pairs = [GLPair(n, k) for k in range(start + 1, stop + 1)]
    assert hexes(theta) == [p.theta.hex() for p in pairs]
    assert hexes(w) == [p.weight.hex() for p in pairs]


# ---------------------------------------------------------------------------------------------
# rule_piece


# Pieces across the middle of odd and even orders, at both ends, empty and whole.
PIECES = [
    (1, 0, 1),
    (3, 1, 2),
    (4, 0, 2),
    (5, 0, 0),
    (5, 5, 5),
    (99, 40, 60),
    (100, 49, 51),
    (101, 0, 101),
    (101, 50, 51),
    (102, 99, 102),
    (1001, 0, 7),
    (1001, 500, 501),
    (4096, 1000, 3100),
]


@pytest.mark.parametrize("n, start, stop", PIECES)
def test_rule_piece_is_the_slice_of_the_whole_rule(n, start, stop):
    x, w = rule_piece(n, start, stop)
    rx, rw = roots_legendre(n)
    assert same_bits(x, rx[start:stop]) and same_bits(w, rw[start:stop])


@pytest.mark.parametrize("n", [3, 100, 101, 10007])
def test_seeded_random_pieces_join_to_the_whole_rule(n):
    rng = np.random.default_rng(n)
    cuts = np.unique(np.concatenate([[0, n], rng.integers(0, n + 1, size=6)])).tolist()
    pieces = [rule_piece(n, lo, hi) for lo, hi in zip(cuts, cuts[1:])]
    rx, rw = roots_legendre(n)
    assert same_bits(np.concatenate([p[0] for p in pieces]), rx)
    assert same_bits(np.concatenate([p[1] for p in pieces]), rw)


@pytest.mark.parametrize("n", [2**60, LARGEST])
def test_rule_piece_serves_orders_beyond_the_whole_rule(n):
    for start, stop in [(0, 3), (n // 2 - 1, n // 2 + 2), (n - 3, n)]:
        x, w = rule_piece(n, start, stop)
        pairs = [GLPair(n, n - s) for s in range(start, stop)]
        assert hexes(x) == [symmetric_x(n, s).hex() for s in range(start, stop)]
        assert hexes(w) == [p.weight.hex() for p in pairs]
        assert np.all(np.diff(x) >= 0)


def compiled_piece(n, start, stop):
    return _rules.Legendre(n).piece(start, stop)


def compiled_angles(n, start, stop):
    return _rules.Legendre(n).angles(start, stop)


PIECE_FUNCTIONS = [rule_piece, rule_theta, compiled_piece, compiled_angles]


@pytest.mark.parametrize("function", PIECE_FUNCTIONS, ids=lambda f: f.__name__)
def test_piece_arrays_view_one_capsule(function):
    x, w = function(10, 2, 7)
    assert isinstance(x.base, types.CapsuleType) and x.base is w.base
    assert not x.flags.owndata and x.flags.writeable and x.flags.c_contiguous
    empty, _ = function(10, 4, 4)
    assert empty.shape == (0,) and empty.dtype == np.float64 and empty.base is None


@pytest.mark.parametrize("function", [rule_piece, rule_theta], ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "n, start, stop",
    [(5, 3, 2), (5, 0, 6), (5, -1, 2), (0, 0, 1), (LARGEST, LARGEST, LARGEST + 1)],
)
def test_pieces_out_of_range_are_refused(function, n, start, stop):
    with pytest.raises(ValueError, match=RANGE_ERROR.format(n, start, stop)):
        function(n, start, stop)


@pytest.mark.parametrize("function", [rule_piece, rule_theta], ids=lambda f: f.__name__)
def test_pieces_refuse_bad_orders_and_types(function):
    with pytest.raises(ValueError, match=r"n must satisfy 0 <= n <= 18446744073709551615"):
        function(2**64, 0, 0)
    with pytest.raises(TypeError):
        function(5.0, 0, 1)
    with pytest.raises(TypeError):
        function(5, 0.0, 1)


@pytest.mark.parametrize("function", [compiled_piece, compiled_angles], ids=lambda f: f.__name__)
def test_compiled_pieces_check_their_range(function):
    with pytest.raises(ValueError, match=RANGE_ERROR.format(5, 0, 6)):
        function(5, 0, 6)
    with pytest.raises(ValueError, match=r"an array holds at most 2\^60 - 1 doubles"):
        function(LARGEST, 0, 2**60)
    with pytest.raises(TypeError):
        function(5, -1, 2)


def test_pieces_do_not_depend_on_the_number_of_threads(run_python):
    code = """
        import hashlib, lenqua
        for n, start, stop in [(100, 0, 100), (1001, 3, 1000), (2**50, 2**49 - 500, 2**49 + 500)]:
            for arrays in (lenqua.rule_piece(n, start, stop), lenqua.rule_theta(n, start, stop)):
                print(hashlib.sha256(arrays[0].tobytes() + arrays[1].tobytes()).hexdigest())
    """
    outputs = {run_python(code, OMP_NUM_THREADS=str(t)) for t in (1, 2, 3)}
    assert len(outputs) == 1
