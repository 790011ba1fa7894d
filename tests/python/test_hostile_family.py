"""Hostile arguments to the package: every rule class and its methods, the roots_* functions and
the Legendre functions of lenqua (GLPair, roots_legendre_brute, rule, integrate, rule_piece,
rule_theta). Each call either returns the right result or raises the documented exception with
a message naming the argument; integer arguments are what operator.index makes of them, never a
truncated float, fraction or decimal."""

import decimal
import fractions
import operator

import mpmath
import numpy as np
import pytest

import lenqua
from lenqua._registry import REGISTRY
from lenqua.family import RULES

# Parameters of each rule beside its order, the same for every test here.
PARAMETERS = {
    "legendre": (), "lobatto": (), "radau": (1,), "jacobi": (0.5, -0.25),
    "gegenbauer": (1.5,), "chebyt": (), "chebyu": (), "chebyv": (), "chebyw": (),
    "hermite": (), "hermitee": (), "laguerre": (-0.5,),
}
# The rules on [-1, 1], which have the angle form (pair, theta) too.
ANGLE_RULES = [name for name, info in REGISTRY.items() if info.on_interval]
ROOTS = {
    "legendre": lenqua.roots_legendre, "lobatto": lenqua.roots_lobatto,
    "radau": lenqua.roots_radau, "jacobi": lenqua.roots_jacobi,
    "gegenbauer": lenqua.roots_gegenbauer, "chebyt": lenqua.roots_chebyt,
    "chebyu": lenqua.roots_chebyu, "chebyv": lenqua.roots_chebyv,
    "chebyw": lenqua.roots_chebyw, "hermite": lenqua.roots_hermite,
    "hermitee": lenqua.roots_hermitenorm, "laguerre": lenqua.roots_genlaguerre,
}


def test_every_rule_is_covered():
    assert list(PARAMETERS) == list(RULES) == list(ROOTS)


def rule_of(name, n=5):
    return RULES[name](n, *PARAMETERS[name])


# Each place that takes an integer: its name in the message, and a call with the value there
# (and plain, valid values elsewhere).
INTEGER_SLOTS = {
    "GLPair(n)": ("n", lambda v: lenqua.GLPair(v, 1)),
    "GLPair(k)": ("k", lambda v: lenqua.GLPair(5, v)),
    "roots_legendre_brute": ("n", lenqua.roots_legendre_brute),
    "rule": ("n", lambda v: lenqua.rule(v, 0.0, 1.0)),
    "integrate": ("n", lambda v: lenqua.integrate(np.cos, 0.0, 1.0, v)),
    "rule_piece(n)": ("n", lambda v: lenqua.rule_piece(v, 0, 1)),
    "rule_piece(start)": ("start", lambda v: lenqua.rule_piece(5, v, 3)),
    "rule_piece(stop)": ("stop", lambda v: lenqua.rule_piece(5, 0, v)),
    "rule_theta(n)": ("n", lenqua.rule_theta),
    **{f"{name}(n)": ("n", lambda v, name=name: RULES[name](v, *PARAMETERS[name]))
       for name in RULES},
    **{f"{name}.node": ("i", lambda v, name=name: rule_of(name).node(v)) for name in RULES},
    **{f"{name}.pair": ("k", lambda v, name=name: rule_of(name).pair(v)) for name in ANGLE_RULES},
    **{f"{name}.piece": ("start", lambda v, name=name: rule_of(name).piece(v, 3))
       for name in RULES},
    **{f"{name}.theta": ("stop", lambda v, name=name: rule_of(name).theta(0, v))
       for name in ANGLE_RULES},
}

# Values that hold an integer but are not one: refused, never truncated or rounded.
NOT_INTEGERS = [
    2.0, 2.9, np.float16(2.0), np.float32(2.9), np.float64(2.0), np.longdouble(2.0),
    np.longdouble(2.9), np.complex64(2), np.complex128(2), 2 + 0j, fractions.Fraction(5, 2),
    fractions.Fraction(4, 2), decimal.Decimal("2.5"), decimal.Decimal("2"), "2", b"2", None,
    np.array([2]), np.bool_(True),
]


@pytest.mark.parametrize("value", NOT_INTEGERS, ids=repr)
@pytest.mark.parametrize("slot", list(INTEGER_SLOTS))
def test_values_that_are_not_integers_are_refused(slot, value):
    name, call = INTEGER_SLOTS[slot]
    if value is None and name == "stop":
        return  # the default: up to n
    with pytest.raises(TypeError) as info:
        call(value)
    assert str(info.value) == f"{name} must be an integer (got {type_name(value)})"


def type_name(value):
    kind = type(value)
    return f"numpy.{kind.__name__}" if kind.__name__ == "bool" else kind.__name__


def test_numpy_booleans_are_named_as_such():
    # They are refused where Python's bool is taken, so the message must not say "bool".
    with pytest.raises(TypeError, match=r"^n must be an integer \(got numpy\.bool\)$"):
        lenqua.Legendre(np.bool_(True))
    assert lenqua.Legendre(True).n == 1


# Values operator.index accepts: the call gives the same bits as with the plain int.
INTEGERS = [2, True, np.int8(2), np.uint64(2), np.int64(3), np.array(2)]


def same_bits(first, second):
    if isinstance(first, tuple):
        return len(first) == len(second) and all(map(same_bits, first, second))
    if isinstance(first, np.ndarray):
        return first.dtype == second.dtype and first.tobytes() == second.tobytes()
    if isinstance(first, lenqua.QuadPair):
        return (first.theta.hex(), first.weight.hex()) == (second.theta.hex(), second.weight.hex())
    return first == second


def outcome(call, value):
    try:
        return call(value)
    except (TypeError, ValueError, IndexError) as error:
        return type(error), str(error)


@pytest.mark.parametrize("value", INTEGERS, ids=repr)
@pytest.mark.parametrize("slot", list(INTEGER_SLOTS))
def test_integers_of_every_kind_act_as_the_int(slot, value):
    _, call = INTEGER_SLOTS[slot]
    assert same_bits(outcome(call, value), outcome(call, operator.index(value)))


# ---------------------------------------------------------------------------------------------
# Parameters and orders at their limits


@pytest.mark.parametrize(("rule", "a", "ks"), [
    # The first nodes beyond the table of zeros near an end came out NaN at orders near 2^63
    # (exponents of a few dozen, and even a = 0 at n = 2^63 + 1). Exponents above 30 are taken
    # only at small orders now; these are the largest that reach such orders.
    (lenqua.Gegenbauer(2**63 + 1, 0.5), 0.0, [1, 30, 31, 100]),
    (lenqua.Gegenbauer(2531906044452240275, 30.5), 30.0, [1, 280, 290, 300, 468]),
    (lenqua.Jacobi(10**18, 30.0, 2.5), 30.0, [1, 285, 300, 1000, 1200]),
])
def test_nodes_of_huge_orders_near_an_end_are_bessel_zeros(rule, a, ks):
    # Near x = +1, theta_k = j_(a,k) / rho to within O(theta^2) relative, nothing at these
    # orders; rho = n + (alpha + beta + 1) / 2.
    theta, w = rule.theta(0, max(ks))
    assert np.all(np.isfinite(theta)) and np.all(np.isfinite(w)) and np.all(w >= 0.0)
    assert np.all(np.diff(theta) > 0.0)
    alpha, beta = rule.exponents
    with mpmath.workdps(30):
        rho = mpmath.mpf(rule.n) + (mpmath.mpf(alpha) + beta + 1) / 2
        for k in ks:
            exact = mpmath.besseljzero(mpmath.mpf(a), k) / rho
            assert abs((theta[k - 1] - exact) / exact) <= 4e-16, k



# ---------------------------------------------------------------------------------------------
# Intervals at the limits of the doubles, for every rule on [-1, 1]

INTERVAL_RULES = [name for name, info in REGISTRY.items() if info.on_interval]


@pytest.mark.parametrize("name", INTERVAL_RULES)
@pytest.mark.parametrize("b", [10**400, -(10**400)])
def test_interval_ends_beyond_the_doubles_are_not_finite(name, b):
    message = r"^a and b must be finite \(got a=0\.0, b=-?inf\)$"
    with pytest.raises(ValueError, match=message):
        rule_of(name).rule(0, b)
    if name == "legendre":
        with pytest.raises(ValueError, match=message):
            lenqua.rule(3, 0, b)


def jacobi_weights_on_least_subnormal_interval(n, alpha, beta):
    """The weights on [0, 2**-1074] that the map must give: those on [-1, 1] times
    h**(1 + alpha + beta), h = 2**-1075, in 40-digit arithmetic."""
    with mpmath.workdps(40):
        _, w = lenqua.Jacobi(n, alpha, beta).roots()
        factor = mpmath.power(mpmath.mpf(2) ** -1075, 1 + mpmath.mpf(alpha) + beta)
        return [v * factor for v in w]


@pytest.mark.parametrize(("alpha", "beta"), [(-0.9, -0.9), (-0.5, -0.75), (0.0, -0.95)])
def test_half_width_that_rounds_to_zero_keeps_the_weights(alpha, beta):
    # [0, 5e-324]: half the width rounds to 0, where weights of a negative total exponent are
    # large, not zero.
    x, w = lenqua.Jacobi(7, alpha, beta).rule(0.0, 5e-324)
    expected = jacobi_weights_on_least_subnormal_interval(7, alpha, beta)
    assert np.all((x == 0.0) | (x == 5e-324))
    for got, want in zip(w, expected):
        assert abs(got - want) <= 1e-14 * want


@pytest.mark.parametrize("name", INTERVAL_RULES)
def test_least_subnormal_interval_gives_what_rounding_gives(name):
    rule = rule_of(name, 1 if name != "lobatto" else 2)
    alpha, beta = rule.exponents
    total = 1 + alpha + beta
    try:
        x, w = rule.rule(0.0, 5e-324)
    except OverflowError:
        assert total < -0.9  # (2**-1075)**total beyond the doubles
        return
    _, v = rule.roots()
    with mpmath.workdps(40):
        exact = [mpmath.mpf(float(t)) * mpmath.power(mpmath.mpf(2) ** -1075, total) for t in v]
    for got, want in zip(w, exact):
        # within rounding to the subnormal grid, or 1e-14 relative where normal
        assert abs(got - want) <= max(2.5e-324, 1e-14 * abs(want))


def test_legendre_one_point_on_the_least_interval_is_exact():
    assert lenqua.Legendre(1).rule(0.0, 5e-324)[1].tolist() == [5e-324]


def test_negative_total_exponent_overflowing_on_a_subnormal_interval_raises():
    with pytest.raises(OverflowError, match=r"exceed the largest double"):
        lenqua.Jacobi(7, -0.99, -0.99).rule(0.0, 5e-324)


# ---------------------------------------------------------------------------------------------
# Integrands of every kind


def squares_as_objects(x):
    return np.array([float(v * v) for v in x], dtype=object)


@pytest.mark.parametrize("name", INTERVAL_RULES)
def test_integrand_returning_an_object_array(name):
    rule = rule_of(name, 9)
    expected = rule.integrate(lambda x: x * x)
    assert rule.integrate(squares_as_objects) == pytest.approx(expected, rel=1e-15)


def test_package_integrate_with_an_object_array():
    assert lenqua.integrate(squares_as_objects, 0.0, 1.0, 9) == pytest.approx(1 / 3, rel=1e-15)



# ---------------------------------------------------------------------------------------------
# lenqua.dask: argument errors from the call itself, before any task reaches a worker


@pytest.mark.parametrize(("call", "args", "kwargs"), [
    ("rule", (1, -1.7e308, 1.7e308), {}),
    ("rule", (10**6, -1.7e308, 1.7e308), {"chunks": 1000}),
    ("rule", (7, 0.0, 5e-324), {"rule": "jacobi", "alpha": -0.99, "beta": -0.99}),
    ("integrate", (np.cos, -1.7e308, 1.7e308, 1), {"chunks": 1}),
    ("integrate", (np.cos, 0.0, 5e-324, 7), {"rule": "gegenbauer", "alpha": -0.49}),
])
def test_dask_weights_beyond_the_doubles_raise_at_the_call(call, args, kwargs):
    ld = pytest.importorskip("lenqua.dask")
    with pytest.raises(OverflowError, match="exceed the largest double"):
        getattr(ld, call)(*args, **kwargs)


@pytest.mark.parametrize("name", [n for n, info in REGISTRY.items() if not info.on_interval])
@pytest.mark.parametrize("weights", ["plain", "log"])
def test_nodes_moved_beyond_the_doubles_raise(name, weights):
    # A scale (Hermite) or a rate (Laguerre) that takes the outer nodes past the largest double
    # is refused, never answered with infinite nodes.
    place = (0.0, 1e308) if name.startswith("hermite") else (0.0, 1e-308)
    with pytest.raises(OverflowError, match="^the nodes .*exceed the largest double"):
        rule_of(name, 9).rule(*place, weights=weights)
