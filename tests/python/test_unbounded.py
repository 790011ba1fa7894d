"""The rules on unbounded intervals (Hermite, HermiteE, Laguerre) through the Python interface:
their weights in the three forms against references computed here with mpmath, the range of
significant weights, the maps to a location and scale or a shift and rate, integration and
refused arguments; lenqua.expectation against closed-form moments; lenqua.polynomial against
numpy.polynomial, as a loose peer."""

import math
import sys
from fractions import Fraction

import mpmath
import numpy as np
import pytest

import lenqua
from lenqua import expectation, polynomial
from lenqua._registry import REGISTRY
from lenqua.family import RULES

DIGITS = 40
EPS = np.finfo(np.float64).eps
TINY = sys.float_info.min  # the smallest normal double
FORMS = ("plain", "scaled", "log")

# Each rule with parameters that take its different paths (Laguerre: a singular weight at 0, the
# ordinary rule, a large exponent).
CASES = [
    pytest.param("hermite", (), id="hermite"),
    pytest.param("hermitee", (), id="hermitee"),
    pytest.param("laguerre", (0.0,), id="laguerre(0.0)"),
    pytest.param("laguerre", (-0.9,), id="laguerre(-0.9)"),
    pytest.param("laguerre", (3.5,), id="laguerre(3.5)"),
]


def test_every_rule_with_weight_forms_is_here():
    assert sorted({c.values[0] for c in CASES}) == sorted(
        name for name, info in REGISTRY.items() if info.weight_forms)


def make(name, n, parameters):
    return RULES[name](n, *parameters)


# ---------------------------------------------------------------------------------------------
# References from the definitions: the nodes are the zeros of the orthogonal polynomial p_n, the
# weights the Christoffel numbers
#   Hermite (exp(-x^2)):      w = 2^(n-1) n! sqrt(pi) / (n^2 H_(n-1)(x)^2)
#   Laguerre (x^a exp(-x)):   w = Gamma(n + a + 1) x / (n! (n + 1)^2 L_(n+1)^(a)(x)^2)
# and HermiteE's nodes and weights are sqrt(2) times Hermite's. Each zero is found by mpmath's
# findroot from the package's node; the n results must be n distinct zeros, so every zero is
# found once, whatever the starting values were.


def laguerre_values(n, a, x):
    """(L_n^(a)(x), L_(n+1)^(a)(x)) by the three-term recurrence, at the working precision."""
    previous, current = mpmath.mpf(0), mpmath.mpf(1)
    for k in range(n + 1):
        previous, current = current, ((2 * k + 1 + a - x) * current - (k + a) * previous) / (k + 1)
    return previous, current


def hermite_values(n, x):
    """(H_(n-1)(x), H_n(x)) by the three-term recurrence, at the working precision."""
    previous, current = mpmath.mpf(0), mpmath.mpf(1)
    for k in range(n):
        previous, current = current, 2 * x * current - 2 * k * previous
    return previous, current


def reference(name, parameters, nodes):
    """[(x, log w, log of the exponential factor at x)] at DIGITS digits."""
    n = len(nodes)
    with mpmath.workdps(DIGITS + 30):
        if name == "laguerre":
            a = mpmath.mpf(parameters[0])
            zeros = [mpmath.findroot(lambda t: laguerre_values(n, a, t)[0], mpmath.mpf(x))
                     for x in nodes]
            log_w = [mpmath.loggamma(n + a + 1) + mpmath.log(x) - mpmath.loggamma(n + 1)
                     - 2 * mpmath.log(n + 1) - 2 * mpmath.log(abs(laguerre_values(n, a, x)[1]))
                     for x in zeros]
            exponent = zeros  # exp(-x)
        else:
            factor = mpmath.sqrt(2) if name == "hermitee" else mpmath.mpf(1)
            zeros = [mpmath.findroot(lambda t: hermite_values(n, t)[1], mpmath.mpf(x) / factor)
                     for x in nodes]
            log_w = [(n - 1) * mpmath.log(2) + mpmath.loggamma(n + 1)
                     + mpmath.log(mpmath.sqrt(mpmath.pi)) - 2 * mpmath.log(n)
                     - 2 * mpmath.log(abs(hermite_values(n, x)[0])) + mpmath.log(factor)
                     for x in zeros]
            exponent = [x * x for x in zeros]  # exp(-x^2), and exp(-(sqrt(2) x)^2 / 2)
            zeros = [x * factor for x in zeros]
        assert all(b - a > mpmath.mpf(10) ** -20 for a, b in zip(zeros, zeros[1:])), (
            "the references are not n distinct zeros")
        return list(zip(zeros, log_w, exponent))


def ulps(got, exact):
    return float(abs(mpmath.mpf(got) - exact) / mpmath.mpf(math.ulp(float(exact)))) if exact \
        else abs(got) / math.ulp(0.0)


@pytest.mark.parametrize("n", [1, 2, 3, 4, 5, 8, 17, 30])
@pytest.mark.parametrize("name, parameters", CASES)
def test_nodes_and_every_weight_form_against_the_definition(name, parameters, n):
    """Nodes within 4 ulps (relative), each weight form within 1e-14 relative (the plain
    weight where it is a normal double; log w relative to max(1, |log w|))."""
    rule = make(name, n, parameters)
    x, plain = rule.roots()
    _, scaled = rule.roots(weights="scaled")
    _, log_w = rule.roots(weights="log")
    with mpmath.workdps(DIGITS):
        for i, (zero, exact_log, exponent) in enumerate(reference(name, parameters, x)):
            assert ulps(x[i], zero) <= 4, (i, x[i], zero)
            exact = mpmath.exp(exact_log)
            if exact > TINY:
                assert abs(plain[i] - exact) <= 1e-14 * exact, (i, plain[i], exact)
            exact_scaled = mpmath.exp(exact_log + exponent)
            assert abs(scaled[i] - exact_scaled) <= 1e-14 * exact_scaled, (i, scaled[i])
            assert abs(log_w[i] - exact_log) <= 1e-14 * max(1, abs(exact_log)), (i, log_w[i])


@pytest.mark.parametrize("name, parameters", CASES)
def test_forms_agree_where_the_weights_underflow(name, parameters):
    """At n = 3000 most plain weights are below the smallest double: they are 0.0 or subnormal
    (never negative or NaN) where log w says so, and the three forms agree where the plain
    weight is normal. The scaled weight is exp(log w + t) with t = x^2 (x^2 / 2, x) at the exact
    node, so against the rounded node it may differ by |dt/dx| ulp(x) relative."""
    rule = make(name, 3000, parameters)
    x, plain = rule.roots()
    _, scaled = rule.roots(weights="scaled")
    _, log_w = rule.roots(weights="log")
    assert np.all(np.isfinite(scaled)) and np.all(scaled > 0) and np.all(np.isfinite(log_w))
    assert np.all(plain >= 0) and np.all(np.isfinite(plain))
    assert np.count_nonzero(plain < TINY) > 0  # the point of the other forms
    assert np.all(plain[log_w < math.log(TINY) - 40] == 0.0)
    normal = plain >= TINY
    assert np.all(np.abs(np.log(plain[normal]) - log_w[normal])
                  <= 4 * EPS * np.maximum(1, np.abs(log_w[normal])))
    # The exponent t at a node and its slope dt/dx.
    exponent, slope = {
        "hermite": (lambda v: v * v, lambda v: 2 * abs(v)),
        "hermitee": (lambda v: v * v / 2, lambda v: abs(v)),
        "laguerre": (lambda v: v, lambda v: 1.0),
    }[name]
    with mpmath.workdps(30):
        for i in range(0, 3000, 97):
            expected = mpmath.exp(mpmath.mpf(log_w[i]) + exponent(mpmath.mpf(x[i])))
            bound = 1e-14 + 4 * EPS * abs(log_w[i]) + slope(x[i]) * math.ulp(x[i])
            assert abs(scaled[i] / expected - 1) <= bound, (i, x[i])


@pytest.mark.parametrize("name, parameters", CASES)
def test_weights_sum_to_the_mass(name, parameters):
    with mpmath.workdps(DIGITS):
        a = mpmath.mpf(parameters[0]) if parameters else None
        exact = {"hermite": mpmath.sqrt(mpmath.pi), "hermitee": mpmath.sqrt(2 * mpmath.pi),
                 "laguerre": mpmath.gamma(a + 1) if a is not None else None}[name]
    rule = make(name, 10, parameters)
    assert abs(rule.mass - exact) <= math.ulp(rule.mass)
    for n in [1, 10, 100, 1000, 10**5]:
        w = make(name, n, parameters).roots()[1]
        assert abs(math.fsum(w) - rule.mass) <= 1e-14 * rule.mass, n
    x, w, mu = getattr(lenqua, REGISTRY[name].function)(7, *parameters, mu=True)
    assert mu == rule.mass and type(mu) is float


# ---------------------------------------------------------------------------------------------
# The significant range.


@pytest.mark.parametrize("name, parameters", CASES)
def test_significant_range_holds_exactly_the_weights_above_the_threshold(name, parameters):
    for n in [0, 1, 7, 300, 2500]:
        rule = make(name, n, parameters)
        x, w = rule.roots()
        for threshold in [0.0, TINY, 1e-300, 1e-10, 0.3, 1e300]:
            start, stop = rule.significant(threshold)
            assert 0 <= start <= stop <= n and type(start) is int and type(stop) is int
            assert np.all(w[start:stop] > threshold), (n, threshold)
            assert np.all(w[:start] <= threshold) and np.all(w[stop:] <= threshold)
            y, v = rule.significant_roots(threshold, weights="log")
            expected = rule.piece(start, stop, weights="log")
            assert y.tobytes() == expected[0].tobytes() and v.tobytes() == expected[1].tobytes()
        assert rule.significant() == rule.significant(TINY)


@pytest.mark.parametrize("name, parameters", CASES)
def test_significant_range_of_a_huge_rule(name, parameters):
    n = 10**8
    rule = make(name, n, parameters)
    start, stop = rule.significant()
    assert 0 <= start < stop <= n and stop - start < n // 10
    assert rule.node(start).weight > TINY and rule.node(stop - 1).weight > TINY
    if start > 0:
        assert rule.node(start - 1).weight <= TINY
    if stop < n:
        assert rule.node(stop).weight <= TINY
    if name != "laguerre":
        assert start + stop == n  # symmetric


@pytest.mark.parametrize("threshold, error, message", [
    (-1.0, ValueError, r"threshold must be a number >= 0 \(got threshold=-1.0\)"),
    (math.nan, ValueError, r"threshold must be a number >= 0 \(got threshold=nan\)"),
    ("1e-3", TypeError, r"threshold must be a real number \(got str\)"),
])
@pytest.mark.parametrize("name, parameters", CASES)
def test_refused_thresholds(name, parameters, threshold, error, message):
    rule = make(name, 10, parameters)
    for call in (rule.significant, rule.significant_roots):
        with pytest.raises(error, match=message):
            call(threshold)


@pytest.mark.parametrize("form", ["Plain", "exp", None, 1, b"log"])
@pytest.mark.parametrize("name, parameters", CASES)
def test_refused_weight_forms(name, parameters, form):
    rule = make(name, 10, parameters)
    message = r"weights must be 'plain', 'scaled' or 'log' \(got weights="
    for call in (lambda: rule.roots(weights=form), lambda: rule.piece(0, 2, weights=form),
                 lambda: rule.node(0, weights=form), lambda: rule.rule(weights=form),
                 lambda: rule.significant_roots(weights=form)):
        with pytest.raises(ValueError, match=message):
            call()


@pytest.mark.parametrize("name, parameters", CASES)
def test_nodes_in_every_form_are_the_slots_of_the_whole_rule(name, parameters):
    rule = make(name, 1001, parameters)
    for form in FORMS:
        x, w = rule.roots(weights=form)
        for i in [0, 1, 500, 999, 1000]:
            node = rule.node(i, weights=form)
            assert (node.x.hex(), node.weight.hex()) == (x[i].hex(), w[i].hex())
        y, v = rule.piece(300, 700, weights=form)
        assert y.tobytes() == x[300:700].tobytes() and v.tobytes() == w[300:700].tobytes()


# ---------------------------------------------------------------------------------------------
# Maps and integration.

MAPS = [(0.0, 1.0), (3.0, 0.5), (-1e3, 40.0), (1e-3, 1e-4)]


@pytest.mark.parametrize("loc, scale", MAPS)
@pytest.mark.parametrize("name", ["hermite", "hermitee"])
def test_location_and_scale(name, loc, scale):
    """sum(w y^k) against the moments of exp(-((y - loc) / scale)^2) (HermiteE: halved
    exponent): scale c0 (loc^k + ...), with c0 the mass and the second moment of the weight."""
    rule = make(name, 20, ())
    y, w = rule.rule(loc=loc, scale=scale)
    c2 = 0.5 if name == "hermite" else 1.0  # the weight's second moment over its mass
    with mpmath.workdps(30):
        m, s = mpmath.mpf(loc), mpmath.mpf(scale)
        mass = s * mpmath.mpf(rule.mass)
        exact = [mass, mass * m, mass * (m * m + c2 * s * s),
                 mass * (m**3 + 3 * c2 * m * s * s)]
        bound = [mass, mass * abs(m), mass * (m * m + s * s), mass * (abs(m) + s) ** 3]
        for k in range(4):
            got = mpmath.fsum(mpmath.mpf(a) * mpmath.mpf(b) ** k for a, b in zip(w, y))
            assert abs(got - exact[k]) <= 1e-14 * bound[k], (k, got, exact[k])
    assert np.all(np.diff(y) > 0)
    _, log_w = rule.rule(loc=loc, scale=scale, weights="log")
    assert np.allclose(np.exp(log_w), w, rtol=1e-14, atol=0)
    _, scaled = rule.rule(loc=loc, scale=scale, weights="scaled")
    assert np.allclose(scaled, rule.roots(weights="scaled")[1] * scale, rtol=4 * EPS, atol=0)


@pytest.mark.parametrize("shift, rate", MAPS)
@pytest.mark.parametrize("alpha", [0.0, -0.9, 3.5])
def test_shift_and_rate(alpha, shift, rate):
    """sum(w y^k) against the integral of y^k (y - shift)^alpha exp(-rate (y - shift)) from
    shift: Gamma(alpha + 1) / rate^(alpha + 1) times E[(shift + G / rate)^k], G ~ Gamma(alpha + 1)."""
    rule = lenqua.Laguerre(20, alpha)
    y, w = rule.rule(shift=shift, rate=rate)
    with mpmath.workdps(30):
        a, s, r = mpmath.mpf(alpha), mpmath.mpf(shift), mpmath.mpf(rate)
        mass = mpmath.gamma(a + 1) / r ** (a + 1)
        g1, g2 = (a + 1), (a + 1) * (a + 2)
        exact = [mass, mass * (s + g1 / r), mass * (s * s + 2 * s * g1 / r + g2 / r**2)]
        bound = [mass, mass * (abs(s) + g1 / r), mass * (s * s + 2 * abs(s) * g1 / r + g2 / r**2)]
        for k in range(3):
            got = mpmath.fsum(mpmath.mpf(c) * mpmath.mpf(b) ** k for c, b in zip(w, y))
            assert abs(got - exact[k]) <= 1e-14 * bound[k], (k, got, exact[k])
    assert np.all(y >= shift)
    _, log_w = rule.rule(shift=shift, rate=rate, weights="log")
    assert np.allclose(np.exp(log_w), w, rtol=1e-13, atol=0)


@pytest.mark.parametrize("call, error, message", [
    (lambda: lenqua.Hermite(5).rule(loc=math.inf), ValueError, r"loc must be finite"),
    (lambda: lenqua.Hermite(5).rule(scale=0.0), ValueError, r"scale must be finite and > 0"),
    (lambda: lenqua.HermiteE(5).integrate(np.cos, scale=-1.0), ValueError, r"scale must be"),
    (lambda: lenqua.HermiteE(5).rule(loc="0"), TypeError, r"loc must be a real number"),
    (lambda: lenqua.Laguerre(5).rule(rate=math.nan), ValueError, r"rate must be finite and > 0"),
    (lambda: lenqua.Laguerre(5).integrate(np.cos, shift=-math.inf), ValueError,
     r"shift must be finite"),
    (lambda: lenqua.Laguerre(10, 3.5).rule(rate=1e-100), OverflowError,
     r"the weights at shift=0.0, rate=1e-100 exceed the largest double"),
    # The scaled weights of large nodes exceed the mass, which bounds only the plain ones.
    (lambda: lenqua.Laguerre(1000, 3.5).rule(rate=10 ** (-300 / 4.5), weights="scaled"),
     OverflowError, r"exceed the largest double"),
    (lambda: lenqua.Laguerre(5, -1.0), ValueError, r"alpha must be finite and > -1 \(got alpha=-1.0\)"),
    (lambda: lenqua.Laguerre(5, math.nan), ValueError, r"\(got alpha=nan\)"),
    (lambda: lenqua.Laguerre(5, "0"), TypeError, r"alpha must be a real number \(got str\)"),
    (lambda: lenqua.Laguerre(5, 200.0), OverflowError, r"Gamma\(alpha \+ 1\)"),
    (lambda: lenqua.roots_genlaguerre(5, -1.1), ValueError, r"alpha must be finite and > -1"),
    (lambda: lenqua.roots_genlaguerre(5, None), TypeError, r"alpha must be a real number"),
    (lambda: lenqua.Hermite(10).integrate(lambda x: 1.0), ValueError, r"f must return an array"),
    (lambda: lenqua.Laguerre(2**61).integrate(np.cos), ValueError, r"for a whole rule"),
])
def test_refused_arguments(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_integrate_skips_the_nodes_whose_weights_are_zero():
    # exp(x^2 / 2) overflows at the outer nodes of the 3000-point rule, whose weights are 0.0:
    # the integral of exp(-x^2 / 2) is still there, and no overflow is met (warnings are
    # errors in these tests).
    rule = lenqua.Hermite(3000)
    with np.errstate(over="ignore"):
        assert rule.roots()[1][0] == 0.0 and np.isinf(np.exp(rule.roots()[0][0] ** 2 / 2))
    value = rule.integrate(lambda x: np.exp(x * x / 2))
    assert abs(value - math.sqrt(2 * math.pi)) <= 1e-13
    both = rule.integrate(lambda x: np.stack([np.ones_like(x), x * x]))
    assert both.shape == (2,) and abs(both[1] - math.sqrt(math.pi) / 2) <= 1e-14


@pytest.mark.parametrize("alpha, shift, rate", [(0.0, 0.0, 1.0), (0.5, 2.0, 3.0), (-0.5, -1.0, 0.5)])
def test_laguerre_integrates_on_the_half_line(alpha, shift, rate):
    # The integral of cos(y - shift) (y - shift)^alpha exp(-rate (y - shift)) from shift:
    # Gamma(alpha + 1) Re (rate - i)^-(alpha + 1).
    rule = lenqua.Laguerre(200, alpha)
    value = rule.integrate(lambda y: np.cos(y - shift), shift=shift, rate=rate)
    exact = math.gamma(alpha + 1) * (complex(rate, -1.0) ** -(alpha + 1)).real
    assert abs(value - exact) <= 1e-12 * math.gamma(alpha + 1) / rate ** (alpha + 1)


def test_roots_laguerre_is_genlaguerre_with_alpha_zero():
    for n in [1, 5, 150]:
        a = lenqua.roots_laguerre(n, mu=True)
        b = lenqua.roots_genlaguerre(n, 0.0, mu=True)
        assert a[0].tobytes() == b[0].tobytes() and a[1].tobytes() == b[1].tobytes()
        assert a[2] == b[2] == 1.0
    assert lenqua.roots_laguerre(3.0)[0].tobytes() == lenqua.Laguerre(3).roots()[0].tobytes()


# ---------------------------------------------------------------------------------------------
# Expectations against closed forms.

EXPECTATIONS = [
    # normal
    (lambda: expectation.normal(lambda x: x**4, 0.0, 2.0), 48.0),
    (lambda: expectation.normal(lambda x: x * x, 1.5, 0.5), 1.5**2 + 0.25),
    (lambda: expectation.normal(lambda x: x**3, -2.0, 3.0), -8.0 - 3 * 2.0 * 9.0),
    (lambda: expectation.normal(np.exp, 1.0, 0.5), math.exp(1.0 + 0.125)),
    (lambda: expectation.normal(np.cos, 0.3, 1.0, n=60), math.cos(0.3) * math.exp(-0.5)),
    # gamma: E[X^k] = k(k+1)...(k+m-1) scale^m; E[exp(-X)] = (1 + scale)^-k
    (lambda: expectation.gamma(lambda x: x, 3.0, 2.0), 6.0),
    (lambda: expectation.gamma(lambda x: x * x, 0.5), 0.75),
    (lambda: expectation.gamma(lambda x: x**3, 2.5, 0.5), 2.5 * 3.5 * 4.5 * 0.125),
    (lambda: expectation.gamma(lambda x: np.exp(-x), 0.2, 3.0), 4.0**-0.2),
    # beta: mean a / (a + b), E[X^2] = a (a + 1) / ((a + b)(a + b + 1))
    (lambda: expectation.beta(lambda y: y, 2.0, 3.0), 0.4),
    (lambda: expectation.beta(lambda y: y * y, 0.5, 0.5), 0.375),
    (lambda: expectation.beta(lambda y: y, 0.1, 5.0), 0.1 / 5.1),
    (lambda: expectation.beta(lambda y: y**3, 4.0, 1.0, n=2), 4 / 7),
]


@pytest.mark.parametrize("compute, exact", EXPECTATIONS)
def test_expectations_against_closed_forms(compute, exact):
    value = compute()
    assert type(value) is float
    assert abs(value - exact) <= 8 * EPS * max(1.0, abs(exact)), (value, exact)


def test_expectations_of_several_functions_at_once():
    value = expectation.normal(lambda x: np.stack([x, x * x]), mean=2.0, std=3.0)
    assert value.shape == (2,) and np.allclose(value, [2.0, 13.0], rtol=1e-15, atol=0)


@pytest.mark.parametrize("call, error, message", [
    (lambda: expectation.normal(np.cos, std=0.0), ValueError, r"std must be finite and > 0"),
    (lambda: expectation.normal(np.cos, mean=math.nan), ValueError, r"mean must be finite"),
    (lambda: expectation.normal(np.cos, n=0), ValueError, r"n must satisfy 1 <= n"),
    (lambda: expectation.normal(np.cos, n=2.5), TypeError, r"n must be an integer"),
    (lambda: expectation.gamma(np.cos, 0.0), ValueError, r"shape must be finite and > 0"),
    (lambda: expectation.gamma(np.cos, 1.0, scale=-2.0), ValueError, r"scale must be"),
    (lambda: expectation.gamma(np.cos, "2"), TypeError, r"shape must be a real number"),
    (lambda: expectation.beta(np.cos, -1.0, 1.0), ValueError, r"a must be finite and > 0"),
    (lambda: expectation.beta(np.cos, 1.0, math.inf), ValueError, r"b must be finite and > 0"),
    (lambda: expectation.beta(lambda y: 0.0, 1.0, 1.0), ValueError, r"f must return an array"),
])
def test_expectation_arguments_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


# ---------------------------------------------------------------------------------------------
# NumPy's names: same arguments, same order, the same rules to NumPy's accuracy.

NUMPY = [(name, info.numpy) for name, info in REGISTRY.items() if info.numpy]


@pytest.mark.parametrize("name, where", NUMPY, ids=[n for n, _ in NUMPY])
def test_numpy_names_give_numpys_rules(name, where):
    module, function = where.split(".")
    peer = getattr(getattr(np.polynomial, module), function)
    ours = getattr(polynomial, function)
    for deg in [1, 2, 3, 4, 7, 20, 50]:
        x, w = ours(deg)
        y, v = peer(deg)
        assert x.shape == y.shape == w.shape == (deg,) and x.dtype == w.dtype == np.float64
        assert np.array_equal(np.sign(np.diff(x)), np.sign(np.diff(y)))  # the same order
        assert np.allclose(x, y, rtol=1e-12, atol=1e-13), deg
        assert np.allclose(w, v, rtol=1e-10, atol=1e-300), deg
    assert ours(True)[0].shape == (1,)


@pytest.mark.parametrize("deg", [2.5, 3.0, "3", None, Fraction(3), 3 + 0j])
@pytest.mark.parametrize("name, where", NUMPY, ids=[n for n, _ in NUMPY])
def test_numpy_names_refuse_what_numpy_refuses(name, where, deg):
    module, function = where.split(".")
    peer = getattr(getattr(np.polynomial, module), function)
    with pytest.raises(Exception) as refused:
        peer(deg)
    with pytest.raises(refused.type, match=r"deg must be an integer"):
        getattr(polynomial, function)(deg)


@pytest.mark.parametrize("deg", [0, -1])
@pytest.mark.parametrize("name, where", NUMPY, ids=[n for n, _ in NUMPY])
def test_numpy_names_refuse_degrees_below_one(name, where, deg):
    module, function = where.split(".")
    with pytest.raises(ValueError):
        getattr(getattr(np.polynomial, module), function)(deg)
    with pytest.raises(ValueError, match=rf"deg must be an integer >= 1 \(got deg={deg}\)"):
        getattr(polynomial, function)(deg)


def test_numpy_names_keep_large_rules_finite():
    x, w = polynomial.hermgauss(600)
    assert np.all(np.isfinite(w)) and np.all(w >= 0)
    assert abs(math.fsum(w) - math.sqrt(math.pi)) <= 1e-14 * math.sqrt(math.pi)
    x, w = polynomial.laggauss(600)
    assert np.all(np.isfinite(w)) and abs(math.fsum(w) - 1.0) <= 1e-14
