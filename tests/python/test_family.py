"""The family of rules through its one interface (lenqua.family): properties every rule shares,
tested once over every rule class that lenqua._rules provides, against exact values computed
here with mpmath; the SciPy-compatible roots_* functions; their refused arguments; and code
written for scipy.special run with lenqua in its place."""

import concurrent.futures
import doctest
import importlib
import math
import pickle

import mpmath
import numpy as np
import pytest

import lenqua
import lenqua.family
from lenqua import _rules
from lenqua._registry import REGISTRY
from lenqua.family import MAX_ORDER, MAX_RULE_ORDER, RULES, GaussRule

EPS = np.finfo(np.float64).eps
DIGITS = 50  # working precision of the references

# Each rule with the parameter values it is tested at: both ends of Radau, Jacobi rules with a
# singular end, a large exponent and equal exponents, and Gegenbauer's Chebyshev case.
PARAMETERS = {
    "legendre": [()],
    "lobatto": [()],
    "radau": [(-1,), (1,)],
    "jacobi": [(0.5, -0.25), (-0.9, 3.0), (2.0, 2.0)],
    "gegenbauer": [(1.5,), (0.0,)],
    "chebyt": [()],
    "chebyu": [()],
    "chebyv": [()],
    "chebyw": [()],
    "hermite": [()],
    "hermitee": [()],
    "laguerre": [(0.0,), (-0.9,), (2.5,)],
}

# What each rule is, written out independently of the package: the exponents (alpha, beta) of
# its weight function (1 - x)**alpha (1 + x)**beta, its fixed end nodes, its least order and
# the roots_* function that makes it whole.
TABLE = {
    "legendre": (lambda: (0.0, 0.0), (), 0, "roots_legendre"),
    "lobatto": (lambda: (0.0, 0.0), (-1, 1), 2, "roots_lobatto"),
    "radau": (lambda end: (0.0, 0.0), lambda end: (end,), 1, "roots_radau"),
    "jacobi": (lambda a, b: (a, b), (), 0, "roots_jacobi"),
    "gegenbauer": (lambda a: (a - 0.5, a - 0.5), (), 0, "roots_gegenbauer"),
    "chebyt": (lambda: (-0.5, -0.5), (), 0, "roots_chebyt"),
    "chebyu": (lambda: (0.5, 0.5), (), 0, "roots_chebyu"),
    "chebyv": (lambda: (-0.5, 0.5), (), 0, "roots_chebyv"),
    "chebyw": (lambda: (0.5, -0.5), (), 0, "roots_chebyw"),
    # The rules on unbounded intervals: the exponents of their power factors (x**alpha).
    "hermite": (lambda: (), (), 0, "roots_hermite"),
    "hermitee": (lambda: (), (), 0, "roots_hermite"),
    "laguerre": (lambda a: (a,), (), 0, "roots_genlaguerre"),
}
TABLE["hermitee"] = (*TABLE["hermitee"][:3], "roots_hermitenorm")

# The domain of each rule's nodes, and whether it is its own mirror image x -> -x: written out
# here for the rules whose weight functions are not (1 - x)**alpha (1 + x)**beta.
UNBOUNDED = {
    "hermite": ((-math.inf, math.inf), lambda: True),
    "hermitee": ((-math.inf, math.inf), lambda: True),
    "laguerre": ((0.0, math.inf), lambda a: False),
}


def case_id(name, parameters):
    return name + ("(" + ",".join(map(str, parameters)) + ")" if parameters else "")


# Every rule, for the properties every rule shares; and the rules on [-1, 1], for their angles,
# intervals and the moments of their weights.
EVERY_CASE = [
    pytest.param(name, parameters, id=case_id(name, parameters))
    for name in REGISTRY
    for parameters in PARAMETERS[name]
]
CASES = [case for case in EVERY_CASE if case.values[0] not in UNBOUNDED]


def make(name, n, parameters):
    return RULES[name](n, *parameters)


def least(name):
    """The least order, from the table above."""
    return TABLE[name][2]


def domain(name):
    return UNBOUNDED[name][0] if name in UNBOUNDED else (-1.0, 1.0)


def is_symmetric(name, parameters):
    """Whether the rule is its own mirror, from the tables above."""
    if name in UNBOUNDED:
        return UNBOUNDED[name][1](*parameters)
    alpha, beta, fixed, _ = described(name, parameters)
    return alpha == beta and sorted(fixed) == sorted(-e for e in fixed)


def described(name, parameters):
    """(alpha, beta, fixed ends, least order) from the table above."""
    exponents, fixed, low, _ = TABLE[name]
    fixed = fixed(*parameters) if callable(fixed) else fixed
    return (*exponents(*parameters), fixed, low)


def hexes(array):
    return [float(v).hex() for v in array]


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype == np.float64 and a.shape == b.shape and a.tobytes() == b.tobytes()


# Orders: empty and tiny ones, around the tables' end at 100, and larger odd and even ones.
ORDERS = [0, 1, 2, 3, 4, 5, 8, 99, 100, 101, 102, 1001, 4096]


def orders_of(name, parameters):
    low = least(name)
    return [n for n in ORDERS if n >= low]


# ---------------------------------------------------------------------------------------------
# The package's names and the rules' tables.


@pytest.mark.parametrize(
    "module", ["family", "_base", "_roots", "_mapping", "_checks", "expectation", "polynomial"]
)
def test_doctests_run(module):
    result = doctest.testmod(importlib.import_module(f"lenqua.{module}"), raise_on_error=False,
                             report=True)
    assert result.failed == 0


def test_every_compiled_rule_has_a_class():
    compiled = {name for name in dir(_rules) if isinstance(getattr(_rules, name), type)}
    assert {cls._compiled_class for cls in RULES.values()} == compiled


def test_public_names():
    # A rule added to the registry needs its rows in the tables here.
    assert list(REGISTRY) == list(RULES) == list(TABLE) == list(PARAMETERS)
    for name, cls in RULES.items():
        assert getattr(lenqua, cls.__name__) is cls and cls.__name__ in lenqua.__all__
        assert getattr(lenqua, TABLE[name][3]).__name__ == TABLE[name][3]
        assert TABLE[name][3] in lenqua.__all__
    assert lenqua.roots_legendre is lenqua.family.roots_legendre
    assert all(hasattr(lenqua, name) for name in lenqua.__all__)


def test_the_base_class_is_no_rule():
    with pytest.raises(TypeError, match="GaussRule is the base of the rules"):
        GaussRule(3)
    assert all(issubclass(cls, GaussRule) for cls in RULES.values())


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_every_rule_is_a_value(name, parameters):
    rule = make(name, 7, parameters)
    assert rule.n == 7 and rule.name == name and type(rule)._min_order == least(name)
    assert eval(repr(rule), vars(lenqua)) == rule
    assert pickle.loads(pickle.dumps(rule)) == rule
    assert hash(rule) == hash(make(name, 7, parameters)) and rule != make(name, 8, parameters)
    if name in UNBOUNDED:
        assert rule.degree == 2 * 7 - 1 and rule.exponents == TABLE[name][0](*parameters)
        assert rule.domain == domain(name)


@pytest.mark.parametrize("name, parameters", CASES)
def test_each_rule_describes_itself(name, parameters):
    alpha, beta, fixed, low = described(name, parameters)
    rule = make(name, 7, parameters)
    assert rule.exponents == (alpha, beta)
    assert sorted(rule.fixed_nodes) == sorted(fixed)
    assert rule.degree == 2 * 7 - 1 - len(fixed)
    assert type(rule)._min_order == low
    assert rule.n == 7 and rule.name == name
    assert eval(repr(rule), vars(lenqua)) == rule
    assert pickle.loads(pickle.dumps(rule)) == rule
    assert hash(rule) == hash(make(name, 7, parameters)) and rule != make(name, 8, parameters)


# ---------------------------------------------------------------------------------------------
# Pieces, angles and pairs.


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_pieces_join_to_the_whole_rule(name, parameters):
    rng = np.random.default_rng(7)
    for n in orders_of(name, parameters):
        rule = make(name, n, parameters)
        x, w = rule.roots()
        whole = rule.piece()
        assert same_bits(whole[0], x) and same_bits(whole[1], w), n
        cuts = np.unique(np.concatenate([[0, n], rng.integers(0, n + 1, size=5)])).tolist()
        pieces = [rule.piece(lo, hi) for lo, hi in zip(cuts, cuts[1:])]
        if pieces:
            assert same_bits(np.concatenate([p[0] for p in pieces]), x), n
            assert same_bits(np.concatenate([p[1] for p in pieces]), w), n
        low, high = domain(name)
        assert np.all(np.diff(x) >= 0) and np.all((low <= x) & (x <= high)), n
        # Weights of the rules on unbounded intervals may lie below the smallest double.
        assert np.all(w >= 0 if name in UNBOUNDED else w > 0), n


@pytest.mark.parametrize("name, parameters", CASES)
def test_angles_are_the_pairs(name, parameters):
    for n in orders_of(name, parameters):
        rule = make(name, n, parameters)
        theta, w = rule.theta()
        pairs = [rule.pair(k) for k in range(1, n + 1)]
        assert hexes(theta) == [p.theta.hex() for p in pairs], n
        assert hexes(w) == [p.weight.hex() for p in pairs], n
        assert all(type(p) is lenqua.QuadPair for p in pairs)
        assert np.all(np.diff(theta) >= 0) and np.all((0 <= theta) & (theta <= np.pi)), n


@pytest.mark.parametrize("name, parameters", CASES)
def test_pieces_and_pairs_of_orders_beyond_the_whole_rule(name, parameters):
    for n in [2**40 + 1, MAX_RULE_ORDER + 1, MAX_ORDER]:
        rule = make(name, n, parameters)
        for start, stop in [(0, 3), (n // 2 - 1, n // 2 + 2), (n - 3, n)]:
            theta, w = rule.theta(start, stop)
            pairs = [rule.pair(k) for k in range(start + 1, stop + 1)]
            assert hexes(theta) == [p.theta.hex() for p in pairs]
            assert hexes(w) == [p.weight.hex() for p in pairs]
            x, v = rule.piece(n - stop, n - start)
            assert hexes(v[::-1]) == hexes(w)
            assert np.all(np.diff(x) >= 0) and np.all(np.abs(x) <= 1)


# The nodes x of each rule's arrays against its angles: x is cos(theta) of the angle from the
# nearer end (the far half negated), or computed in extended precision (from the distance to the
# nearer end, or from a closed form), so within 2 ulps of 1 of cos(theta): both are within about
# an ulp of the exact node.
@pytest.mark.parametrize("name, parameters", CASES)
def test_nodes_are_the_cosines_of_the_angles(name, parameters):
    for n in orders_of(name, parameters) + [10**6 + 1]:
        rule = make(name, n, parameters)
        start = max(0, n - 5000)  # the last nodes, from x = -1 up, are enough at 10**6
        x, _ = rule.piece(0, n - start)
        theta, _ = rule.theta(start, n)
        cosines = np.cos(theta[::-1])
        assert np.all(np.abs(x - cosines) <= 2 * EPS), n


@pytest.mark.parametrize("name, parameters", CASES)
def test_the_mirrored_rule_is_the_exact_mirror(name, parameters):
    """The rule for the weight function mirrored by x -> -x is the same rule for symmetric
    weights, else its own (Radau's other end, Jacobi with alpha and beta swapped, Chebyshev's
    third and fourth kinds): either way the exact mirror, x -> -x with weights reversed, bit for
    bit, and a middle node is 0.0."""
    for n in orders_of(name, parameters) + [10**5 + 1]:
        rule = make(name, n, parameters)
        mirror = rule._mirror()
        alpha, beta = rule.exponents
        assert mirror.exponents == (beta, alpha)
        assert sorted(mirror.fixed_nodes) == sorted(-e for e in rule.fixed_nodes)
        x, w = rule.roots()
        y, v = mirror.roots()
        assert same_bits(v[::-1], w), n
        assert np.array_equal(-y[::-1], x), n  # +0.0 == -0.0 for a middle node at 0
        if n % 2 and mirror == rule:  # a symmetric rule of odd order
            assert same_bits(x[n // 2 : n // 2 + 1], np.zeros(1)), n


# ---------------------------------------------------------------------------------------------
# Exactness, masses and the interval map, against mpmath.


def jacobi_moment(degree, alpha, beta):
    """The integral of x**degree (1 - x)**alpha (1 + x)**beta over [-1, 1], exactly: with
    x = 2t - 1 it is 2**(alpha + beta + 1) times a sum of Beta functions."""
    a, b = mpmath.mpf(alpha), mpmath.mpf(beta)
    total = mpmath.fsum(
        mpmath.binomial(degree, j) * 2**j * (-1) ** (degree - j) * mpmath.beta(j + b + 1, a + 1)
        for j in range(degree + 1)
    )
    return 2 ** (a + b + 1) * total


@pytest.mark.parametrize("name, parameters", CASES)
def test_monomials_are_integrated_exactly_to_the_degree(name, parameters):
    """Relative to the mass (the integral of the weight, which bounds every moment's size):
    within 64 ulps for every monomial up to the rule's degree, and far from it for the next."""
    with mpmath.workdps(DIGITS):
        for n in range(max(1, described(name, parameters)[3]), 13):
            rule = make(name, n, parameters)
            x, w = rule.roots()
            for degree in range(rule.degree + 2):
                exact = jacobi_moment(degree, *rule.exponents)
                error = abs(mpmath.mpf(math.fsum(w * x**degree)) - exact) / rule.mass
                if degree <= rule.degree:
                    assert error <= 64 * EPS, (n, degree, float(error))
                else:
                    assert error > 1e-11, (n, degree)


@pytest.mark.parametrize("name, parameters", CASES)
def test_masses(name, parameters):
    alpha, beta = described(name, parameters)[:2]
    with mpmath.workdps(DIGITS):
        a, b = mpmath.mpf(alpha), mpmath.mpf(beta)
        exact = 2 ** (a + b + 1) * mpmath.gamma(a + 1) * mpmath.gamma(b + 1) / mpmath.gamma(a + b + 2)
    rule = make(name, 1000, parameters)
    assert abs(rule.mass - exact) <= math.ulp(rule.mass) / 2 * (1 + 1e-9)
    roots = getattr(lenqua, TABLE[name][3])
    for n in [n for n in orders_of(name, parameters) if n >= 1]:  # SciPy's functions: n >= 1
        x, w, mu = roots(n, *parameters, mu=True)
        assert mu == rule.mass and type(mu) is float
        assert same_bits(x, make(name, n, parameters).roots()[0])
        if n:
            assert abs(math.fsum(w) - mu) <= 1e-14 * mu, n
    assert len(roots(3, *parameters)) == 2 and len(roots(3, *parameters, mu=False)) == 2


# Orders around the ends of the compiled whole-rule functions' paths: rules kept up to
# CACHED_ORDERS, arrays written in place up to WHOLE_RULE_MAX (the classes' path above it).
WHOLE_RULE_ORDERS = [1, 2, 5, 100, _rules.CACHED_ORDERS, _rules.CACHED_ORDERS + 1,
                     _rules.WHOLE_RULE_MAX]


def argument_forms(n, parameters):
    """The same arguments as ints and floats (the compiled path, twice: the second call finds
    the rule kept) and as NumPy scalars and integral floats (the checked path)."""
    numpy_parameters = tuple(np.float64(p) if type(p) is float else np.int64(p)
                             for p in parameters)
    return [(n, parameters), (np.int64(n), parameters), (float(n), numpy_parameters),
            (n, parameters)]


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_whole_rule_functions_take_every_form_of_their_arguments_alike(name, parameters):
    """Each form gives the rule's own bits and mass, in new writable arrays that no later call
    touches, also when the rule of that order is kept from an earlier call."""
    roots = getattr(lenqua, TABLE[name][3])
    for n in [n for n in WHOLE_RULE_ORDERS if n >= least(name)]:
        rule = make(name, n, parameters)
        x0, w0 = rule.roots()
        for order, values in argument_forms(n, parameters):
            x, w, mu = roots(order, *values, mu=True)
            assert same_bits(x, x0) and same_bits(w, w0), (n, order, values)
            assert type(mu) is float and mu == rule.mass
            for array in (x, w):
                assert array.flags.writeable and array.flags.c_contiguous
            x[:] = np.nan
            w[:] = np.nan


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_whole_rules_never_share_storage_with_rules_alive(name, parameters):
    """From a few hundred nodes on, a whole rule's arrays view a block of memory kept from a
    rule released earlier where one fits: no rule shares storage with another still alive, and
    each rule written into a reused block (of its own order, a larger one or after values were
    written into it) has its own bits."""
    roots = getattr(lenqua, TABLE[name][3])
    for n in [n for n in (300, 1000, 1001) if n >= least(name)]:
        m = n - n // 3
        expected = {k: make(name, k, parameters).roots() for k in (n, m)}
        live = [roots(n, *parameters) for _ in range(4)]  # more rules than blocks are kept
        for _ in range(2):
            for x, w in live:
                x[:] = np.nan
                w[:] = -1.0
            del live[1:3]  # their blocks are kept
            live += [roots(n, *parameters), roots(m, *parameters)]
            arrays = [array for rule in live for array in rule]
            for i, a in enumerate(arrays):
                assert not any(np.shares_memory(a, b) for b in arrays[i + 1:]), (n, i)
            for x, w in live[2:]:
                x0, w0 = expected[len(x)]
                assert same_bits(x, x0) and same_bits(w, w0), (n, len(x))


@pytest.mark.parametrize(
    "arguments",
    [(0, 0.5), (-1, 0.5), (_rules.WHOLE_RULE_MAX + 1, 0.5), (2**64, 0.5), (True, 0.5),
     (np.int64(3), 0.5), (3.0, 0.5), ("3", 0.5), (3, np.float64(0.5)), (3, True), (3, "0.5"),
     (3, None), (3, 10**400), (3, -1.0), (3, math.nan), (3, math.inf), (3, 200.0)],
    ids=repr,
)
def test_compiled_whole_rule_leaves_other_arguments_to_the_checks(arguments):
    """The compiled function behind roots_genlaguerre answers None, raising nothing, for every
    argument it does not take as it is (other types, orders out of its range) and for every
    refusal of the rule (alpha <= -1, not finite, Gamma(alpha + 1) beyond the doubles)."""
    assert _rules.roots_laguerre(*arguments, False) is None
    x, w = _rules.roots_laguerre(3, 0.5, False)
    assert same_bits(x, lenqua.Laguerre(3, 0.5).roots()[0])
    with pytest.raises(TypeError):
        _rules.roots_laguerre(3, 0.5)


@pytest.mark.parametrize("name", [name for name in REGISTRY if len(PARAMETERS[name]) > 1])
def test_whole_rule_functions_alternating_parameters_at_one_order(name):
    """The rule kept for an order belongs to its parameters: calls alternating between
    parameters (-0.0 and 0.0 apart) each get their own rule."""
    roots = getattr(lenqua, TABLE[name][3])
    cases = PARAMETERS[name] + ([(-0.0,)] if name == "laguerre" else [])
    for n in (1, 7, _rules.CACHED_ORDERS):
        expected = [make(name, n, parameters).roots() for parameters in cases]
        for _ in range(2):
            for parameters, (x0, w0) in zip(cases, expected):
                x, w = roots(n, *parameters)
                assert same_bits(x, x0) and same_bits(w, w0), (n, parameters)


def test_whole_rule_functions_from_many_threads():
    """Threads that call at once, with parameters alternating at the same orders, each get
    their own rule's bits: a kept rule is replaced only with the interpreter lock held."""
    cases = [("jacobi", (0.5, -0.25)), ("jacobi", (2.0, 2.0)), ("laguerre", (2.5,)),
             ("laguerre", (-0.9,))]
    calls = [(name, parameters, n) for name, parameters in cases
             for n in (1, 7, _rules.CACHED_ORDERS, _rules.CACHED_ORDERS + 1)]
    expected = [make(name, n, parameters).roots() for name, parameters, n in calls]

    def work(seed):
        order = np.random.default_rng(seed).permutation(len(calls) * 8) % len(calls)
        for i in order:
            name, parameters, n = calls[i]
            x, w = getattr(lenqua, TABLE[name][3])(n, *parameters)
            if not (same_bits(x, expected[i][0]) and same_bits(w, expected[i][1])):
                return calls[i]
        return None

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        assert list(pool.map(work, range(8))) == [None] * 8


# (a, b): shifted, wide, reversed, tiny.
INTERVALS = [(0.0, 1.0), (-3.5, 100.0), (2.0, -1.0), (1e-3, 1.5e-3)]


@pytest.mark.parametrize("a, b", INTERVALS)
@pytest.mark.parametrize("name, parameters", CASES)
def test_interval_map(name, parameters, a, b):
    """Nodes: the exact affine image of the [-1, 1] rule within 2 ulps of the interval's larger
    end; weights: the [-1, 1] weights times sign(h) |h|**(1 + alpha + beta), h = (b - a)/2,
    within 4 ulps (the two powers, by exact exponents, and three products; h is exact here)."""
    n = 9
    rule = make(name, n, parameters)
    x, w = rule.rule(a, b)
    t, v = rule.roots()
    alpha, beta = rule.exponents
    scale = max(abs(a), abs(b))
    with mpmath.workdps(DIGITS):
        half, mid = (mpmath.mpf(b) - a) / 2, (mpmath.mpf(a) + b) / 2
        factor = mpmath.sign(half) * abs(half) ** (1 + mpmath.mpf(alpha) + beta)
        for xi, wi, ti, vi in zip(x, w, t, v):
            assert abs(mpmath.mpf(float(xi)) - (mid + half * float(ti))) <= 2 * math.ulp(scale)
            exact = factor * float(vi)
            assert abs(mpmath.mpf(float(wi)) - exact) <= 4 * math.ulp(float(exact))
    lo, hi = min(a, b), max(a, b)
    assert np.all((lo <= x) & (x <= hi))
    assert same_bits(rule.rule(b, a)[1], -w)
    assert all(same_bits(p, q) for p, q in zip(rule.rule(), rule.roots()))


def exponential_integral(c, a, b, alpha, beta):
    """The integral from a to b (a < b) of exp(c y) (b - y)**alpha (y - a)**beta, exactly: the
    series of exp(c y) about a, integrated term by term as Beta functions."""
    a, b, alpha, beta = map(mpmath.mpf, (a, b, alpha, beta))
    return mpmath.exp(c * a) * mpmath.nsum(
        lambda k: c**k / mpmath.factorial(k) * (b - a) ** (alpha + beta + k + 1)
        * mpmath.beta(beta + k + 1, alpha + 1),
        [0, mpmath.inf],
    )


@pytest.mark.parametrize("name, parameters", CASES)
def test_integrate_against_the_mapped_weight(name, parameters):
    """The integral from a to b of f(y) |b - y|**alpha |y - a|**beta, for f = exp(y / 3):
    1e-14 relative. With a and b swapped the weight's exponents swap ends, which is the
    mirrored rule's weight: minus its integral from a to b."""
    rule = make(name, 30, parameters)
    a, b = 0.5, 3.0
    got = rule.integrate(lambda y: np.exp(y / 3), a, b)
    with mpmath.workdps(DIGITS):
        exact = exponential_integral(mpmath.mpf(1) / 3, a, b, *rule.exponents)
    assert abs(got - exact) <= 1e-14 * abs(exact)
    both = rule.integrate(lambda y: np.stack([np.exp(y / 3), -np.exp(y / 3)]), a, b)
    assert both.shape == (2,) and both[0] == got == -both[1]
    backward = rule._mirror().integrate(lambda y: np.exp(y / 3), b, a)
    assert abs(backward + got) <= 8 * EPS * abs(got)


def test_interval_map_refusals():
    with pytest.raises(TypeError, match=r"a and b must be real numbers \(got str\)"):
        lenqua.Legendre(3).rule("0", 1.0)
    with pytest.raises(ValueError, match=r"a and b must be finite \(got a=0.0, b=inf\)"):
        lenqua.Legendre(3).rule(0.0, math.inf)
    with pytest.raises(ValueError, match=r"n must be at least 1 \(got n=0\)"):
        lenqua.Legendre(0).integrate(np.sin)
    with pytest.raises(ValueError, match=r"last axis has length n=3 \(got shape \(2,\)\)"):
        lenqua.Legendre(3).integrate(lambda x: x[:2])


def test_interval_map_of_singular_and_large_weights():
    singular = lenqua.Jacobi(4, -0.9, -0.5)  # 1 + alpha + beta = -0.4
    with pytest.raises(ValueError, match=r"is a point, where the weights .* infinite"):
        singular.rule(2.0, 2.0)
    x, w = lenqua.Jacobi(4, 0.5, 0.5).rule(2.0, 2.0)
    assert np.all(x == 2.0) and np.all(w == 0.0)
    with pytest.raises(OverflowError, match="exceed the largest double"):
        lenqua.Jacobi(3, 0.5, 0.5).rule(-1e300, 1e300)
    x, w = lenqua.Jacobi(3, 2.0, 2.0).rule(0.0, 1e-200)
    assert np.all(w == 0.0)  # (1e-200 / 2)**5 underflows, as documented


# ---------------------------------------------------------------------------------------------
# Barycentric weights against 1 / prod(x_j - x_i) from exact nodes.


def jacobi_value_and_slope(m, a, b, x):
    """P_m^(a, b)(x) and its derivative, by the three-term recurrence in mpmath, the derivative
    from P_m and P_(m-1): (2m + a + b)(1 - x^2) P_m' = m((a - b) - (2m + a + b) x) P_m
    + 2 (m + a)(m + b) P_(m-1)."""
    if m == 0:
        return mpmath.mpf(1), mpmath.mpf(0)
    previous, current = mpmath.mpf(1), (a + 1) + (a + b + 2) * (x - 1) / 2
    for k in range(2, m + 1):
        c = 2 * k + a + b
        current, previous = (
            (c - 1) * (c * (c - 2) * x + a * a - b * b) * current
            - 2 * (k + a - 1) * (k + b - 1) * c * previous
        ) / (2 * k * (k + a + b) * (c - 2)), current
    c = 2 * m + a + b
    slope = (m * ((a - b) - c * x) * current + 2 * (m + a) * (m + b) * previous) / (c * (1 - x * x))
    return current, slope


def exact_nodes(rule):
    """The rule's nodes to the working precision, ascending: its fixed ends and the zeros of the
    Jacobi polynomial whose zeros the others are, P^(alpha + [+1 fixed], beta + [-1 fixed]) of
    order n less the fixed ends, each by two Newton steps from the double node (which is within
    a few ulps: each step squares the relative error)."""
    alpha, beta = rule.exponents
    a = mpmath.mpf(alpha) + (1 in rule.fixed_nodes)
    b = mpmath.mpf(beta) + (-1 in rule.fixed_nodes)
    m = rule.n - len(rule.fixed_nodes)
    x, _ = rule.roots()
    nodes = []
    for start in x.tolist():
        z = mpmath.mpf(start)
        if not (abs(start) == 1.0 and int(start) in rule.fixed_nodes):
            for _ in range(2):
                value, slope = jacobi_value_and_slope(m, a, b, z)
                z -= value / slope
        nodes.append(z)
    return nodes


def relative_errors(got, exact):
    return [abs(mpmath.mpf(float(g)) - e) / abs(e) for g, e in zip(got, exact)]


@pytest.mark.parametrize(
    "n", [1, 2, 3, 10, 41, *(pytest.param(n, marks=pytest.mark.slow) for n in (101, 150))]
)
@pytest.mark.parametrize("name, parameters", CASES)
def test_barycentric_weights_against_exact_nodes(name, parameters, n):
    """Each weight within 8 ulps of its own exact value (so also the smallest, at the ends); the
    orders above 100 are those of the asymptotic expansions."""
    rule = make(name, max(n, described(name, parameters)[3]), parameters)
    got = rule.barycentric()
    with mpmath.workdps(32):
        nodes = exact_nodes(rule)
        exact = [1 / mpmath.fprod(xj - xi for xi in nodes if xi is not xj) for xj in nodes]
        largest = max(abs(v) for v in exact)
        exact = [v / largest for v in exact]
        errors = relative_errors(got, exact)
    assert max(errors) <= 8 * EPS, (max(errors), int(np.argmax(errors)))
    assert np.max(np.abs(got)) == 1.0 and got[-1] > 0
    assert np.all(np.sign(got[:-1]) == -np.sign(got[1:]))


@pytest.mark.parametrize("name, parameters", CASES)
def test_barycentric_weights_interpolate(name, parameters):
    """Through the nodes of a 40-point rule, exp(x) is interpolated to 1e-12 everywhere between
    the first and the last node, right up to the ends, where the nodes crowd (1e-15 for the
    Legendre nodes; a few hundred times that where the weight function pushes the nodes away
    from one end, as for beta = 3, whose Lebesgue constant is larger)."""
    rule = make(name, 40, parameters)
    x, _ = rule.roots()
    weights = rule.barycentric()
    t = np.linspace(x[0], x[-1], 1001)[1:-1]
    t = t[~np.isin(t, x)]
    c = weights / (t[:, None] - x)
    p = (c @ np.exp(x)) / c.sum(axis=1)
    assert np.max(np.abs(p - np.exp(t)) / np.exp(t)) <= 1e-12


# ---------------------------------------------------------------------------------------------
# Refused arguments: the same checks and messages for every class and function.

ORDER = r"n must satisfy {} <= n <= {} \(got n={}\)"


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_orders_refused_alike(name, parameters):
    """The classes take orders by operator.index, from their least order (one message form for
    every rule) to 2**64 - 1; whole rules up to 2**60 - 1. (The roots_* functions take orders as
    SciPy does: tests/python/test_scipy_orders.py.)"""
    low = least(name)
    title = RULES[name].__name__
    for n in sorted({low - 1, -1, -(2**70)}):
        if n < low:
            message = rf"n must satisfy n >= {low} for a {title} rule \(got n={n}\)"
            with pytest.raises(ValueError, match=message):
                make(name, n, parameters)
    with pytest.raises(ValueError, match=ORDER.format(low, MAX_ORDER, MAX_ORDER + 1)):
        make(name, MAX_ORDER + 1, parameters)
    huge = make(name, MAX_RULE_ORDER + 1, parameters)
    with pytest.raises(ValueError, match=ORDER.format(low, MAX_RULE_ORDER, MAX_RULE_ORDER + 1)):
        huge.roots()
    for n in [2.0, 3.5, "3", None, np.float64(3), 1j]:
        with pytest.raises(TypeError, match=rf"n must be an integer \(got {type(n).__name__}\)"):
            make(name, n, parameters)
    make(name, np.int64(max(low, 3)), parameters)
    make(name, np.uint8(max(low, 3)), parameters)


@pytest.mark.parametrize(
    "name, arguments, error, message",
    [
        ("radau", (0,), ValueError, r"end must be -1 or 1 \(got end=0\)"),
        ("radau", (2,), ValueError, r"end must be -1 or 1 \(got end=2\)"),
        ("radau", (True,), ValueError, r"end must be -1 or 1 \(got end=True\)"),
        ("radau", ("x",), ValueError, r"end must be -1 or 1 \(got end='x'\)"),
        ("radau", (math.nan,), ValueError, r"end must be -1 or 1 \(got end=nan\)"),
        ("jacobi", (-1.0, 0.0), ValueError, r"alpha must be finite and > -1 \(got alpha=-1.0\)"),
        ("jacobi", (0.0, -2), ValueError, r"beta must be finite and > -1 \(got beta=-2.0\)"),
        ("jacobi", (math.nan, 0.0), ValueError, r"alpha must be finite .* \(got alpha=nan\)"),
        ("jacobi", (0.0, math.inf), ValueError, r"beta must be finite .* \(got beta=inf\)"),
        ("jacobi", (10**400, 0.0), ValueError, r"alpha must be finite .* \(got alpha=inf\)"),
        ("jacobi", ("1", 0.0), TypeError, r"alpha must be a real number \(got str\)"),
        ("jacobi", (0.0, 1j), TypeError, r"beta must be a real number \(got complex\)"),
        ("gegenbauer", (-0.5,), ValueError, r"alpha must be finite and > -0.5 \(got alpha=-0.5\)"),
        ("gegenbauer", (None,), TypeError, r"alpha must be a real number \(got NoneType\)"),
    ],
)
def test_parameters_refused_alike(name, arguments, error, message):
    roots = getattr(lenqua, TABLE[name][3])
    for call in (lambda: roots(5, *arguments), lambda: RULES[name](5, *arguments)):
        with pytest.raises(error, match=message):
            call()


@pytest.mark.parametrize("name, parameters", CASES)
def test_pieces_and_pairs_refused_alike(name, parameters):
    rule = make(name, 5, parameters)
    for k in [0, 6, -1, 2**64]:
        with pytest.raises(IndexError, match=rf"k must satisfy 1 <= k <= n \(got n=5, k={k}\)"):
            rule.pair(k)
    with pytest.raises(TypeError, match=r"k must be an integer \(got float\)"):
        rule.pair(1.0)
    for method in (rule.piece, rule.theta):
        for start, stop in [(3, 2), (0, 6), (-1, 2)]:
            with pytest.raises(ValueError, match=rf"\(got n=5, start={start}, stop={stop}\)"):
                method(start, stop)
        with pytest.raises(TypeError, match=r"stop must be an integer \(got float\)"):
            method(0, 2.0)
    huge = make(name, MAX_ORDER, parameters)
    for method in (huge.piece, huge.theta):
        with pytest.raises(ValueError, match=r"an array holds at most 2\^60 - 1 doubles"):
            method(0, 2**60)


def test_bool_orders_are_integers():
    # operator.index's rule, as for range() and NumPy shapes.
    assert same_bits(lenqua.roots_legendre(True)[0], lenqua.roots_legendre(1)[0])


# ---------------------------------------------------------------------------------------------
# Code written for scipy.special, run with lenqua in its place.

SCIPY_STYLE = '''
import numpy as np
from {module} import roots_legendre


def fixed_order_quadrature(f, a, b, n=5):
    """A fixed-order Gauss-Legendre integral as SciPy users write it."""
    x, w = roots_legendre(n)
    y = (b - a) * (x + 1) / 2.0 + a
    return (b - a) / 2.0 * np.sum(w * f(y), axis=-1)


results = {{
    "three": roots_legendre(3),
    "mu": roots_legendre(5, mu=True),
    "numpy int": roots_legendre(np.int64(4)),
    "sin": fixed_order_quadrature(np.sin, 0.0, np.pi, 5),
    "cubic": fixed_order_quadrature(lambda y: y**3 - 2 * y, -2.0, 3.0, 2),
    "vector": fixed_order_quadrature(lambda y: np.stack([np.cos(y), np.exp(y)]), 0.0, 1.0, 10),
}}
'''

SCIPY_STYLE_FAMILY = {
    "jacobi": "roots_jacobi(6, 0.5, -0.3, mu=True)",
    "gegenbauer": "roots_gegenbauer(5, 1.5, mu=True)",
    "chebyt": "roots_chebyt(7, mu=True)",
    "chebyu": "roots_chebyu(7, mu=True)",
}


def run_scipy_style(module):
    namespace = {}
    exec(SCIPY_STYLE.format(module=module), namespace)
    results = namespace["results"]
    for name, call in SCIPY_STYLE_FAMILY.items():
        function = call.split("(")[0]
        namespace = {}
        exec(f"from {module} import {function}\nresult = {call}", namespace)
        results[name] = namespace["result"]
        x, w, _ = namespace["result"]
        results[name + " integral"] = float(np.sum(w * np.cos(x)))
    return results


def as_arrays(value):
    return [np.asarray(v) for v in value] if isinstance(value, tuple) else [np.asarray(value)]


def test_scipy_style_code_runs_with_lenqua_in_place_of_scipy():
    pytest.importorskip("scipy")
    ours, theirs = run_scipy_style("lenqua"), run_scipy_style("scipy.special")
    assert ours.keys() == theirs.keys()
    for key in ours:
        for a, b in zip(as_arrays(ours[key]), as_arrays(theirs[key]), strict=True):
            assert a.shape == b.shape and a.dtype == b.dtype, key
            assert np.allclose(a, b, rtol=1e-13, atol=1e-14), key


# ---------------------------------------------------------------------------------------------
# The node form, symmetry and empty rules, for every rule of the registry.


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_nodes_are_the_slots_of_the_whole_rule(name, parameters):
    for n in orders_of(name, parameters) + [10**5 + 1]:
        rule = make(name, n, parameters)
        x, w = rule.roots()
        slots = sorted({0, 1, n // 2, n - 2, n - 1} & set(range(n))) if n > 200 else range(n)
        for i in slots:
            node = rule.node(i)
            assert type(node) is lenqua.Node and node == (node.x, node.weight)
            assert (node.x.hex(), node.weight.hex()) == (x[i].hex(), w[i].hex()), (n, i)
        for i in [-1, n, 2**64]:
            message = rf"i must satisfy 0 <= i < n \(got n={n}, i={i}\)"
            with pytest.raises(IndexError, match=message):
                rule.node(i)
        with pytest.raises(TypeError, match=r"i must be an integer \(got float\)"):
            rule.node(0.0)


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_nodes_of_orders_beyond_the_whole_rule(name, parameters):
    for n in [2**40 + 1, MAX_ORDER]:
        rule = make(name, n, parameters)
        for start, stop in [(0, 3), (n // 2 - 1, n // 2 + 2), (n - 3, n)]:
            x, w = rule.piece(start, stop)
            nodes = [rule.node(i) for i in range(start, stop)]
            assert hexes(x) == [v.x.hex() for v in nodes]
            assert hexes(w) == [v.weight.hex() for v in nodes]


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_symmetric_rules_are_exactly_symmetric(name, parameters):
    """x == -x[::-1] and w == w[::-1] bit for bit (so a middle node is exactly 0.0), for every
    rule whose weight function is even."""
    if not is_symmetric(name, parameters):
        assert not REGISTRY[name].symmetric(*parameters)
        pytest.skip("not a symmetric rule")
    assert REGISTRY[name].symmetric(*parameters)
    for n in orders_of(name, parameters) + [10**5, 10**5 + 1]:
        x, w = make(name, n, parameters).roots()
        # Equal doubles other than zeros are equal bits; the middle zero is checked apart.
        assert np.array_equal(x, -x[::-1]), n
        assert hexes(w) == hexes(w[::-1]), n
        if n % 2:
            assert x[n // 2].hex() == "0x0.0p+0", n


def test_package_legendre_is_symmetric_and_the_frozen_module_is_unchanged():
    x, w = lenqua.roots_legendre(5)
    assert x[2].hex() == "0x0.0p+0" and np.array_equal(x, -x[::-1])
    # The frozen module keeps its own arithmetic: every node cos(theta).
    assert lenqua._lenqua.roots_legendre(5)[0][2] == math.cos(math.pi / 2)
    assert same_bits(lenqua.roots_legendre(5)[1], lenqua._lenqua.roots_legendre(5)[1])


@pytest.mark.parametrize("name, parameters", EVERY_CASE)
def test_empty_rules_alike(name, parameters):
    """n = 0 is two empty arrays for every rule without fixed nodes; a rule with fixed nodes
    refuses the orders below their number in one form."""
    fixed = () if name in UNBOUNDED else described(name, parameters)[2]
    if not fixed:
        rule = make(name, 0, parameters)
        if name in UNBOUNDED:
            everything = [rule.roots(), rule.piece(), rule.rule(),
                          *(rule.roots(weights=form) for form in ("scaled", "log")),
                          rule.significant_roots()]
            assert rule.significant() == (0, 0)
        else:
            everything = [rule.roots(), rule.piece(), rule.theta(), rule.rule(0.0, 3.0)]
            assert rule.barycentric().shape == (0,)
        for arrays in everything:
            assert [a.shape for a in arrays] == [(0,), (0,)]
            assert all(a.dtype == np.float64 for a in arrays)
        assert rule.degree == -1
        with pytest.raises(ValueError, match=r"n must be at least 1 \(got n=0\)"):
            rule.integrate(np.cos)
    else:
        title = RULES[name].__name__
        for n in range(len(fixed)):
            with pytest.raises(
                ValueError,
                match=rf"n must satisfy n >= {len(fixed)} for a {title} rule \(got n={n}\)",
            ):
                make(name, n, parameters)


# Pickles as the package wrote them before its modules were split (protocol 0, by __reduce__:
# the class in lenqua.family and the constructor's arguments): they must keep loading.
OLD_PICKLES = [
    (b"clenqua.family\nLegendre\np0\n(I7\ntp1\nRp2\n.", "Legendre(7)"),
    (b"clenqua.family\nLobatto\np0\n(I7\ntp1\nRp2\n.", "Lobatto(7)"),
    (b"clenqua.family\nRadau\np0\n(I7\nI1\ntp1\nRp2\n.", "Radau(7, end=1)"),
    (b"clenqua.family\nJacobi\np0\n(I7\nF0.5\nF-0.25\ntp1\nRp2\n.",
     "Jacobi(7, alpha=0.5, beta=-0.25)"),
    (b"clenqua.family\nGegenbauer\np0\n(I7\nF1.5\ntp1\nRp2\n.", "Gegenbauer(7, alpha=1.5)"),
    (b"clenqua.family\nChebyshevT\np0\n(I7\ntp1\nRp2\n.", "ChebyshevT(7)"),
    (b"clenqua.family\nChebyshevW\np0\n(I7\ntp1\nRp2\n.", "ChebyshevW(7)"),
]


@pytest.mark.parametrize("data, shown", OLD_PICKLES, ids=[s for _, s in OLD_PICKLES])
def test_pickles_written_before_the_split_load(data, shown):
    rule = pickle.loads(data)
    assert repr(rule) == shown and type(rule).__module__ == "lenqua.family"
    assert pickle.dumps(rule, protocol=0) == data


def test_every_rule_gives_the_same_bits_on_any_number_of_threads(run_python):
    """Every rule's whole rules and pieces (and, for the rules on unbounded intervals, every
    weight form), hashed, are the same with 1, 2 and 3 OpenMP threads."""
    cases = [(name, parameters) for name in REGISTRY for parameters in PARAMETERS[name]]
    code = f"""
        import hashlib
        import lenqua
        from lenqua._registry import REGISTRY
        from lenqua.family import RULES
        for name, parameters in {cases!r}:
            info = REGISTRY[name]
            forms = [{{"weights": f}} for f in ("plain", "scaled", "log")] if info.weight_forms \\
                else [{{}}]
            for n in (1001, 70001):
                rule = RULES[name](max(n, info.min_order), *parameters)
                for form in forms:
                    for arrays in (rule.roots(**form), rule.piece(n // 3, n - 7, **form)):
                        digest = hashlib.sha256(arrays[0].tobytes() + arrays[1].tobytes())
                        print(name, parameters, n, form, digest.hexdigest())
    """
    outputs = {run_python(code, OMP_NUM_THREADS=str(t)) for t in (1, 2, 3)}
    assert len(outputs) == 1 and len(next(iter(outputs)).splitlines()) > len(cases)
