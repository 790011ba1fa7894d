"""The whole-rule functions roots_legendre and roots_legendre_brute and their NumPy arrays."""

import contextlib
import ctypes
import io
import math
import os
import sys
import types

import mpmath
import numpy as np
import pytest
import scipy.special

from lenqua._lenqua import GLPair, roots_legendre, roots_legendre_brute

EPS = np.finfo(np.float64).eps  # one unit in the last place of 1.0
SIGNATURE = "(n: typing.SupportsInt | typing.SupportsIndex) -> tuple[numpy.ndarray, numpy.ndarray]"
TOO_LARGE = "cannot create std::vector larger than max_size()"


class Index:
    def __index__(self):
        return 3


class IntOnly:
    def __int__(self):
        return 3


class FloatOnly:
    def __float__(self):
        return 3.0


def hexes(array):
    return [float(v).hex() for v in array]


# ---------------------------------------------------------------------------------------------
# Docstrings


def test_roots_legendre_docstring():
    assert roots_legendre.__doc__ == (
        f"roots_legendre{SIGNATURE}\n\n"
        "\nReturn all Gauss\u2013Legendre nodes and weights for order *n*.\n\n"
        "Returns\n-------\n(theta, weight) : tuple(ndarray, ndarray)\n"
        "    Two 1\u2011D NumPy arrays of length *n* (zero\u2011copy).\n\n"
    )


def test_roots_legendre_brute_docstring():
    assert roots_legendre_brute.__doc__ == (
        f"roots_legendre_brute{SIGNATURE}\n\n"
        "Return (x, w) as NumPy arrays for Gauss\u2013Legendre rule of order n.\n"
    )


# ---------------------------------------------------------------------------------------------
# Argument conversion

BOTH = [roots_legendre, roots_legendre_brute]


@pytest.mark.parametrize("function", BOTH, ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    ("argument", "n"),
    [
        (0, 0),
        (5, 5),
        (True, 1),
        (False, 0),
        (np.int64(3), 3),
        (np.uint8(4), 4),
        (np.float32(3.0), 3),  # no float subclass: through int()
        (np.float32(3.9), 3),  # int() truncates
        (Index(), 3),
        (IntOnly(), 3),
    ],
)
def test_accepts(function, argument, n):
    x, w = function(argument)
    assert (x.shape, w.shape) == ((n,), (n,))


def test_accepts_keyword():
    assert roots_legendre(n=4)[0].shape == roots_legendre_brute(n=4)[0].shape == (4,)


@pytest.mark.parametrize(
    ("function", "argument"),
    [
        (function, argument)
        for function in BOTH
        for argument in [3.0, np.float64(3.0), FloatOnly(), "3", None, 2**64, -(2**31) - 1, [3]]
    ]
    + [(roots_legendre, -1), (roots_legendre, -(2**31)), (roots_legendre_brute, 2**31),
       (roots_legendre_brute, 2**60)],
    ids=lambda v: getattr(v, "__name__", repr(v)),
)
def test_refuses(function, argument):
    with pytest.raises(TypeError) as info:
        function(argument)
    assert str(info.value).startswith(f"{function.__name__}(): incompatible ")


@pytest.mark.parametrize("function", BOTH, ids=lambda f: f.__name__)
def test_type_error_text(function):
    with pytest.raises(TypeError) as info:
        function(3.0)
    assert str(info.value) == (
        f"{function.__name__}(): incompatible function arguments. "
        f"The following argument types are supported:\n    1. {SIGNATURE}\n"
        "\nInvoked with: 3.0"
    )


@pytest.mark.parametrize(
    ("function", "n"),
    [(roots_legendre, 2**60), (roots_legendre, 2**64 - 1), (roots_legendre_brute, -1),
     (roots_legendre_brute, -(2**31))],
)
def test_value_error(function, n):
    with pytest.raises(ValueError) as info:
        function(n)
    assert str(info.value) == TOO_LARGE


def test_memory_error():
    # 2^60 - 1 passes the size check; 2^63 bytes can never be allocated.
    with pytest.raises(MemoryError) as info:
        roots_legendre(2**60 - 1)
    assert str(info.value) == "std::bad_alloc"


# ---------------------------------------------------------------------------------------------
# Array layout and ownership


def capsule_name(capsule):
    get_name = ctypes.pythonapi.PyCapsule_GetName
    get_name.restype = ctypes.c_char_p
    get_name.argtypes = [ctypes.py_object]
    return get_name(capsule)


@pytest.mark.parametrize("function", BOTH, ids=lambda f: f.__name__)
@pytest.mark.parametrize("n", [0, 1, 2, 3, 100, 101, 1000])
def test_layout(function, n):
    result = function(n)
    assert type(result) is tuple and len(result) == 2
    for array in result:
        assert type(array) is np.ndarray
        assert array.dtype == np.float64
        # NumPy gives every empty array the stride 0.
        assert (array.shape, array.strides) == ((n,), (8,) if n else (0,))
        assert array.flags.c_contiguous and array.flags.writeable


@pytest.mark.parametrize("n", [1, 2, 101, 1000])
def test_roots_legendre_arrays_share_one_capsule(n):
    x, w = roots_legendre(n)
    assert not x.flags.owndata and not w.flags.owndata
    assert x.base is w.base
    assert type(x.base) is types.CapsuleType
    assert type(x.base).__name__ == "PyCapsule"
    assert capsule_name(x.base) is None


@pytest.mark.parametrize("function", BOTH, ids=lambda f: f.__name__)
def test_empty_rule_arrays_are_numpy_owned(function):
    for array in function(0):
        assert array.flags.owndata and array.base is None


@pytest.mark.parametrize("n", [1, 2, 3, 200])
def test_brute_arrays_own_their_data(n):
    for array in roots_legendre_brute(n):
        assert array.flags.owndata and array.base is None


def test_writing_into_x_leaves_w_unchanged():
    x, w = roots_legendre(50)
    nodes, weights = x.copy(), w.copy()
    x[:] = -7.0
    assert hexes(w) == hexes(weights)
    assert hexes(roots_legendre(50)[0]) == hexes(nodes)  # every call has storage of its own


def test_capsule_references_follow_the_arrays():
    x, w = roots_legendre(10)
    capsule = x.base
    held = sys.getrefcount(capsule)  # x, w, the local name, and what getrefcount itself adds
    view = x[::2]
    assert view.base is x  # the view keeps x alive, not another reference to the capsule
    del x
    assert sys.getrefcount(capsule) == held
    del view
    assert sys.getrefcount(capsule) == held - 1
    del w
    assert sys.getrefcount(capsule) == held - 2


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_storage_lives_until_the_last_array_goes():
    # 6e6 doubles are 48 MB per vector: above glibc's largest mmap threshold, so each vector is
    # its own mapping and returns to the system as soon as it is freed.
    n = 6_000_000
    size = 2 * 8 * n
    before = resident_bytes()
    x, w = roots_legendre(n)
    after_call = resident_bytes()
    assert after_call - before > 0.75 * size
    weights = w[[0, n // 2, n - 1]].copy()
    view = w[n // 2 :]
    del x
    del w
    assert resident_bytes() > after_call - 0.25 * size  # the view keeps both vectors alive
    assert hexes(view[[0, -1]]) == hexes(weights[1:])
    assert view[-1] == GLPair(n, 1).weight
    del view
    assert resident_bytes() < after_call - 0.75 * size


# ---------------------------------------------------------------------------------------------
# Values


def test_empty_rules():
    for function in BOTH:
        assert [a.tolist() for a in function(0)] == [[], []]


def test_brute_of_order_one():
    x, w = roots_legendre_brute(1)
    assert (hexes(x), hexes(w)) == (["0x0.0p+0"], ["0x1.0000000000000p+1"])


@pytest.mark.parametrize("n", [*range(1, 131), 199, 200, 1000, 1001, 4097])
def test_roots_legendre_slot_for_slot_is_glpair(n):
    x, w = roots_legendre(n)
    pairs = [GLPair(n, n - s) for s in range(n)]
    assert hexes(x) == [math.cos(p.theta).hex() for p in pairs]
    assert hexes(w) == [p.weight.hex() for p in pairs]


@pytest.mark.parametrize("n", [10**6 + 1, 2**22])
def test_roots_legendre_sampled_slots_of_large_orders_are_glpair(n):
    x, w = roots_legendre(n)
    slots = np.random.default_rng(n).integers(0, n, 200).tolist() + [0, n // 2, n - 1]
    pairs = [GLPair(n, n - s) for s in slots]
    assert hexes(x[slots]) == [math.cos(p.theta).hex() for p in pairs]
    assert hexes(w[slots]) == [p.weight.hex() for p in pairs]


@pytest.mark.parametrize("n", [1, 2, 3, 4, 5, 64, 65, 99, 100, 101, 200, 333])
def test_brute_rule_is_symmetric_and_ascending(n):
    x, w = roots_legendre_brute(n)
    outer = n // 2
    assert hexes(x[:outer]) == hexes(-x[::-1][:outer])
    assert hexes(w) == hexes(w[::-1])
    assert np.all(np.diff(x) > 0)


def exact_rule_pair(n, x0):
    """The node nearest x0 and its weight, by Newton's method on the three-term recurrence in
    113-bit arithmetic, starting from the double x0."""
    with mpmath.workprec(113):
        z = mpmath.mpf(x0)
        for _ in range(3):
            before, p = mpmath.mpf(1), z
            for k in range(2, n + 1):
                before, p = p, ((2 * k - 1) * z * p - (k - 1) * before) / k
            if n == 1:
                before = mpmath.mpf(1)
            derivative = n * (z * p - before) / (z * z - 1)
            z -= p / derivative
        return z, 2 / ((1 - z * z) * derivative**2)


def test_roots_legendre_against_exact_rule():
    # Nodes within 4 units of 2^-52 absolute (x lies in [-1, 1]); weights within 4 ulps relative.
    rng = np.random.default_rng(7)
    for n in [1, 2, 3, 4, 5, 7, 10, 31, 64, 99, 100, 101, 102, 103, 150, 200, 333, 999, 1000,
              1001, 4097]:
        x, w = roots_legendre(n)
        for s in {0, n - 1, (n - 1) // 2, n // 2, *rng.integers(0, n, 4).tolist()}:
            node, weight = exact_rule_pair(n, x[s])
            assert abs(float(x[s] - node)) <= 4 * EPS, (n, s)
            assert abs(float((w[s] - weight) / weight)) <= 4 * EPS, (n, s)


def test_brute_nodes_against_exact_rule():
    rng = np.random.default_rng(8)
    for n in [1, 2, 3, 4, 5, 31, 100, 101, 200, 333]:
        x, _ = roots_legendre_brute(n)
        for s in {0, n - 1, (n - 1) // 2, *rng.integers(0, n, 3).tolist()}:
            node, _ = exact_rule_pair(n, x[s])
            assert abs(float(x[s] - node)) <= 4 * EPS, (n, s)


def scipy_errors(x, w, n):
    """Node error in units of 2^-52 (absolute; nodes lie in [-1, 1]) and weight error relative
    to the largest weight, in the same units, against SciPy's rule."""
    xs, ws = scipy.special.roots_legendre(n)
    return np.max(np.abs(x - xs)) / EPS, np.max(np.abs(w - ws)) / np.max(ws) / EPS


# SciPy's weights come from the Golub-Welsch eigenvectors and lose accuracy in the small end
# weights (about 2e-8 relative at x = ±1 for n near 1000, 1.3e-10 for n = 200, against a 113-bit
# reference); its nodes are good to a few units. So weights are compared in the max norm
# relative to the largest weight, with a tolerance that covers SciPy's own error.


def test_brute_against_scipy():
    for n in range(1, 201):
        node_error, weight_error = scipy_errors(*roots_legendre_brute(n), n)
        assert node_error <= 4, n
        assert weight_error <= 2**13, n  # 1.8e-12


def test_roots_legendre_against_scipy():
    orders = [*range(1, 201), *range(211, 1001, 53), 1000]
    orders += np.random.default_rng(9).integers(201, 1001, 5).tolist()
    for n in orders:
        node_error, weight_error = scipy_errors(*roots_legendre(n), n)
        assert node_error <= 4, n
        assert weight_error <= 2**20, n  # 2.3e-10


@pytest.mark.parametrize("n", [0, 1, 2, 3, 4, 7, 100, 101, 200])
def test_both_rules_have_the_same_form(n):
    fast, brute = roots_legendre(n), roots_legendre_brute(n)
    for a, b in zip(fast, brute):
        assert (a.shape, a.dtype, a.strides) == (b.shape, b.dtype, b.strides)
    assert np.all(np.abs(fast[0] - brute[0]) <= 4 * EPS)


DIGESTS = """
import hashlib
from lenqua import roots_legendre, roots_legendre_brute
for function, orders in [(roots_legendre, [1, 2, 3, 7, 100, 101, 1001, 12345, 100003]),
                         (roots_legendre_brute, [1, 2, 3, 4, 5, 64, 101, 200, 333])]:
    for n in orders:
        x, w = function(n)
        print(function.__name__, n, hashlib.sha256(x.tobytes() + w.tobytes()).hexdigest())
"""


def test_results_do_not_depend_on_the_number_of_threads(run_python):
    here = io.StringIO()
    with contextlib.redirect_stdout(here):
        exec(DIGESTS, {})
    for threads in ("1", "2", "3"):
        assert run_python(DIGESTS, OMP_NUM_THREADS=threads) == here.getvalue(), threads
