"""Gauss-Jacobi rules against an independent high-precision reference (jacobi_reference.py:
Newton's method on the three-term recurrence at 40 digits or in exact fixed point, weights from
the Christoffel formula with mpmath's gamma function; next to the ends at any order, Newton's
method on the terminating hypergeometric sum at 80 digits).

Tolerances, for -1 < alpha, beta <= 5: nodes within 2e-15 absolute, weights within 1e-14
relative; for 5 < max(alpha, beta) <= 30: nodes within 1e-14, weights within 1e-12. The weight
sum equals the total mass within 1e-13 relative. benchmarks/jacobi_accuracy.py measures the
same at more orders and parameters.
"""

import math

import mpmath
import pytest

import jacobi_reference as ref
from lenqua import _rules

# Corners near -1, the middle of the first tier, its upper edge, and the second tier.
TIER1 = [(-0.9, -0.9), (-0.999, 0.5), (0.3, -0.4), (-0.5, 0.0), (5.0, 5.0), (5.0, -0.99),
         (2.5, 1.5)]
TIER2 = [(-0.9, 30.0), (20.0, 3.0), (30.0, 30.0), (12.5, -0.5), (-0.99, 30.0)]


def tolerances(a, b):
    return (2e-15, 1e-14) if max(a, b) <= 5 else (1e-14, 1e-12)


def errors(n, a, b, slots):
    """Largest node error (absolute) and weight error (relative) over the given slots."""
    x, w = _rules.Jacobi(n, a, b).piece(0, n)
    xs = [float(x[s]) for s in slots]
    ws = [float(w[s]) for s in slots]
    exact = ref.refine_many(n, a, b, xs)
    node = max(abs(float(X - xi)) for (X, _), xi in zip(exact, xs))
    weight = max(abs(float(W / wi - 1)) for (_, W), wi in zip(exact, ws))
    return node, weight


@pytest.mark.parametrize("a, b", TIER1 + TIER2)
@pytest.mark.parametrize("n", [1, 2, 3, 5, 10, 33, 64, 100, 150])
def test_every_node_of_small_orders(n, a, b):
    node, weight = errors(n, a, b, range(n))
    node_tol, weight_tol = tolerances(a, b)
    assert node <= node_tol and weight <= weight_tol, (node, weight)


# Up to n = 100 every node comes from the recurrence with a double-double correction: each node
# is within one unit in the last place of the exact zero (the middle 0.0 of symmetric odd orders
# exactly), each weight within 2e-16 relative.
@pytest.mark.parametrize("a, b", TIER1 + TIER2)
def test_small_orders_to_the_last_bit(a, b):
    for n in [1, 2, 3, 4, 7, 16, 31, 50, 99, 100]:
        x, w = _rules.Jacobi(n, a, b).piece(0, n)
        exact = ref.refine_many(n, a, b, [float(v) for v in x])
        for s, ((X, W), xi, wi) in enumerate(zip(exact, x, w)):
            assert abs(X - float(xi)) <= math.ulp(float(X)), (n, s, float(xi), X)
            assert abs(W / float(wi) - 1) <= 2e-16, (n, s, float(wi), W)


def deep_terms(n, p, q):
    """Whether the coefficients A_l(p) / (4 rho)^l, l < 40, of the expansion at an end with
    exponent p all stay far inside the normal range (or vanish)."""
    four_rho = 4.0 * (n + (p + q + 1) / 2)
    coef = 1.0
    for l in range(40):
        if coef != 0.0 and not abs(coef) >= 2.0**-900:
            return False
        coef *= ((0.5 + p + l) * (0.5 - p + l)) / ((l + 1.0) * four_rho)
    return True


def expansion_edge(n, p, q):
    """rho theta from which the expansion takes the zeros next to an end with exponent p > 6
    above n = 2048: max(30, p^2/8) where its coefficients stay normal and p > 12, else
    max(30, p^2/4)."""
    deep = p > 12 and deep_terms(n, p, q)
    return max(30.0, (0.125 if deep else 0.25) * p * p)


def from_series(n, p, q, k):
    """Whether zero k next to an end with exponent p comes from that end's hypergeometric
    series: for p <= 6 those with (k + p/2 - 1/4) pi <= Z + 1, Z = max(30, p^2); above n = 2048
    for 6 < p <= 12, and up to 18 where the expansion keeps its terms, those that McMahon's
    first correction puts at rho theta <= expansion_edge + 1."""
    beta = (k + p / 2 - 0.25) * math.pi
    if p <= 6:
        return beta <= max(30.0, p * p) + 1
    if n <= 2048 or not (p <= 12 or (p <= 18 and deep_terms(n, p, q))):
        return False
    return beta - (4 * p * p - 1) / (8 * beta) <= expansion_edge(n, p, q) + 1


# The zeros nearest each end at orders up to 2^64 - 1, from the end's hypergeometric series:
# each angle within one unit in the last place of the exact angle from its own end, each x
# within one unit of the exact x, each weight within 3e-16 relative; and the next few, from the
# expansion or the march, within the tolerances above. The zeros near x = -1 are those of the
# mirrored rule near x = +1, bit for bit.
@pytest.mark.parametrize("n, a, b", [
    (101, -0.999, 0.5), (150, 5.0, 5.0), (1000, 0.3, -0.4), (10**4, 5.47, -0.9),
    (10**6, -0.5, 2.5), (10**9, 1.0, 4.0), (2**40 + 3, 0.0, 0.5), (2**64 - 1, 5.0, -0.99),
    (3000, 5.5, 0.0), (10**6, 5.83, 5.83), (2**64 - 1, 5.8309518948453, -0.5),
    (300, 6.0, -0.99), (4097, 6.0, 0.0), (10**9, 5.95, 6.0), (2**64 - 1, 6.0, 0.5),
    (2049, 6.5, 30.0), (4097, 8.0, 8.0), (10**6, 10.0, -0.99), (10**9, 10.95, 0.1),
    (10**5, 12.0, 12.0), (2**41 + 1, 12.0, 5.0), (4097, 15.0, 0.1), (10**6, 18.0, 18.0),
    (2049, 17.9, -0.99), (10**5, 12.5, 30.0),
])
def test_zeros_next_to_the_ends(n, a, b):
    for p, q in [(a, b), (b, a)]:
        rule = _rules.Jacobi(n, p, q)
        for k in range(1, 14):
            angle, weight = rule.pair(k)
            theta, x, w = ref.refine_near_end(n, p, q, angle)
            node_x, node_weight = rule.node(n - k)
            assert node_weight == weight
            if from_series(n, p, q, k):
                assert abs(theta - angle) <= math.ulp(float(theta)), (p, q, k, angle, theta)
                assert abs(x - node_x) <= math.ulp(float(x)), (p, q, k, node_x, x)
                assert abs(w / weight - 1) <= 3e-16, (p, q, k, weight, w)
            else:
                node_tol, weight_tol = tolerances(p, q)
                assert abs(x - node_x) <= node_tol and abs(w / weight - 1) <= weight_tol


# Every small order of corner parameters: the recurrence's root finder must find each zero in
# turn even where a Newton iterate lands exactly on another zero (n = 7, (-0.99, 30) did, and
# the rule was refused with a RuntimeError).
@pytest.mark.parametrize("a, b", [(-0.99, 30.0), (30.0, -0.99), (-0.999999, 29.9),
                                  (30.0, 30.0), (-0.9, 5.5), (10.0, -0.5)])
def test_every_small_order_is_made(a, b):
    for n in range(1, 131):
        rule = _rules.Jacobi(n, a, b)
        x, w = rule.piece(0, n)
        assert x[0] >= -1.0 and x[-1] <= 1.0 and all(x[1:] > x[:-1]) and all(w > 0), n
        assert abs(math.fsum(w) / rule.mass - 1) <= 1e-13, n


# Above n = 2048 an end whose exponent p exceeds 6 takes its nearest zeros from its series
# (p <= 12, or 18 where the expansion keeps its terms) or the march, and the expansion the others: the zeros on both sides of that switch
# and near rho theta = p^2, against the recurrence at 40 digits.
@pytest.mark.parametrize("n, a, b", [(4097, 30.0, 0.1), (4097, 10.0, 10.0), (5000, 0.1, 20.0),
                                     (2049, 15.0, -0.5), (10**5, 25.0, 25.0)])
def test_zeros_where_the_march_stops(n, a, b):
    slots = set()
    for p, q, from_plus in ((a, b, True), (b, a, False)):
        if p <= 6:
            continue
        first = int(expansion_edge(n, p, q) / math.pi - p / 2 + 0.25)
        for k in (first - 1, first, first + 1, first + 2, int(p * p / math.pi - p / 2)):
            slots.add(n - k if from_plus else k - 1)
    node, weight = errors(n, a, b, sorted(slots))
    node_tol, weight_tol = tolerances(a, b)
    assert node <= node_tol and weight <= weight_tol, (node, weight)


def end_and_middle_slots(n):
    return sorted({0, 1, 2, 5, 20, n // 2 - 1, n // 2, n - 21, n - 6, n - 3, n - 2, n - 1})


@pytest.mark.parametrize("a, b", [(-0.9, -0.9), (0.3, -0.4), (5.0, -0.99), (-0.9, 30.0)])
def test_ends_and_middle_of_order_ten_thousand(a, b):
    node, weight = errors(10_000, a, b, end_and_middle_slots(10_000))
    node_tol, weight_tol = tolerances(a, b)
    assert node <= node_tol and weight <= weight_tol, (node, weight)


@pytest.mark.slow
@pytest.mark.parametrize("a, b", [(-0.999, -0.5)])
def test_every_node_of_order_thousand(a, b):
    node, weight = errors(1000, a, b, range(1000))
    node_tol, weight_tol = tolerances(a, b)
    assert node <= node_tol and weight <= weight_tol, (node, weight)


@pytest.mark.slow
@pytest.mark.parametrize("a, b", [(-0.5, 0.0), (30.0, 1.5)])
def test_ends_and_middle_of_order_hundred_thousand(a, b):
    node, weight = errors(100_000, a, b, [0, 1, 2, 50_000, 99_997, 99_998, 99_999])
    node_tol, weight_tol = tolerances(a, b)
    assert node <= node_tol and weight <= weight_tol, (node, weight)


@pytest.mark.parametrize("n, a, b", [
    (1_000_000, -0.5, 0.0), (1_000_000, -0.9, -0.9), (1_000_000, -0.9, 30.0),
    (1_000_000, 0.3, -0.4), (65_536, -0.9, 0.0), (100_000, 5.0, -0.999), (999_999, 30.0, 30.0),
])
def test_weights_sum_to_the_mass(n, a, b):
    rule = _rules.Jacobi(n, a, b)
    _, w = rule.piece(0, n)
    mass = ref.mass(a, b)
    assert abs(float(rule.mass / mass - 1)) <= 2.3e-16
    assert abs(math.fsum(w.tolist()) / float(mass) - 1) <= 1e-13


def moment(a, b, j):
    """Integral of x^j (1 - x)^a (1 + x)^b over [-1, 1], exactly, from Beta functions."""
    with mpmath.workdps(60):
        a, b = mpmath.mpf(a), mpmath.mpf(b)
        # x = 2y - 1: 2^(a+b+1) sum_i C(j, i) 2^i (-1)^(j-i) B(b + i + 1, a + 1).
        return sum(mpmath.binomial(j, i) * 2 ** i * (-1) ** (j - i) * mpmath.beta(b + i + 1, a + 1)
                   for i in range(j + 1)) * 2 ** (a + b + 1)


@pytest.mark.parametrize("a, b", [(-0.9, -0.9), (0.3, -0.4), (5.0, -0.99), (-0.9, 30.0),
                                  (2.0, 2.0)])
@pytest.mark.parametrize("n", [1, 2, 3, 4, 7, 10])
def test_monomials_to_degree_2n_minus_1(n, a, b):
    x, w = _rules.Jacobi(n, a, b).piece(0, n)
    for j in range(2 * n):
        exact = moment(a, b, j)
        terms = [mpmath.mpf(float(wi)) * mpmath.mpf(float(xi)) ** j for xi, wi in zip(x, w)]
        size = sum(abs(t) for t in terms)
        assert abs(sum(terms) - exact) <= 1e-13 * max(abs(exact), size / 8), (j, sum(terms), exact)


def golub_welsch(n, a, b):
    """The rule from the eigenvalues and eigenvectors of the Jacobi matrix of the monic
    recurrence, at 60 digits: a reference independent of Newton's method, which holds for the
    crowded zeros of huge exponents too."""
    with mpmath.workdps(60):
        A, B = mpmath.mpf(a), mpmath.mpf(b)
        J = mpmath.zeros(n)
        for j in range(n):
            J[j, j] = (B - A) / (A + B + 2) if j == 0 else (B * B - A * A) / (
                (2 * j + A + B) * (2 * j + A + B + 2))
        for j in range(1, n):
            s = 2 * j + A + B
            J[j - 1, j] = J[j, j - 1] = mpmath.sqrt(
                4 * j * (j + A) * (j + B) * (j + A + B) / (s * s * (s + 1) * (s - 1)))
        E, Q = mpmath.eigsy(J)
        mass = 2 ** (A + B + 1) * mpmath.gamma(A + 1) * mpmath.gamma(B + 1) / mpmath.gamma(A + B + 2)
        return sorted((E[i], mass * Q[0, i] ** 2) for i in range(n))


# Huge exponents crowd the zeros far closer together than 1/n^2 (about 1e-7 apart at 1e13):
# Newton's method once stopped there with the outer nodes a few per cent off.
@pytest.mark.parametrize("n, a, b", [(2, 1e13, 1e13), (5, 1e13, 1e13), (5, 1e15, 1e15),
                                     (20, 1e13, 1e13), (40, 1e10, 1e10), (8, -0.5, 900.0),
                                     (8, 700.0, 0.5)])
def test_huge_exponents(n, a, b):
    x, w = _rules.Jacobi(n, a, b).piece(0, n)
    for (X, W), xi, wi in zip(golub_welsch(n, a, b), x, w):
        if abs(X) > 1e-30:
            assert abs(float((xi - X) / X)) <= 4.5e-16, (xi, X)
        else:
            assert xi == 0.0
        assert abs(float(wi / W - 1)) <= 2e-15, (wi, W)


def test_gegenbauer_is_jacobi():
    g = _rules.Gegenbauer(101, 1.25)
    j = _rules.Jacobi(101, 0.75, 0.75)
    assert g.piece(0, 101)[0].tobytes() == j.piece(0, 101)[0].tobytes()
    assert g.piece(0, 101)[1].tobytes() == j.piece(0, 101)[1].tobytes()


def test_errors():
    with pytest.raises(ValueError, match=r"^alpha must be finite and > -1 \(got alpha=-1.0\)$"):
        _rules.Jacobi(5, -1.0, 0.0)
    with pytest.raises(ValueError, match=r"^beta must be finite and > -1 \(got beta=nan\)$"):
        _rules.Jacobi(5, 0.0, float("nan"))
    with pytest.raises(ValueError, match=r"^alpha must be finite and > -0.5 \(got alpha=-0.5\)$"):
        _rules.Gegenbauer(5, -0.5)
    with pytest.raises(OverflowError, match=r"exceeds the largest double"):
        _rules.Jacobi(5, 1038.0, 0.5)
