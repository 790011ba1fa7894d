"""Uses every public name of lenqua with the types a user would write; `mypy --strict` on this
file must pass (tests/python/test_stubs.py runs it)."""

import numpy as np
from numpy.typing import NDArray

import lenqua
from lenqua import _rules, expectation, polynomial


def cosine_integral(n: int) -> float:
    x, w = lenqua.rule(n, 0.0, np.pi / 2)
    return float(np.sum(w * np.cos(x)))


def polynomial_integral(n: int) -> float:
    value: float = lenqua.integrate(lambda x: x * x, -1.0, 1.0, n)
    return value


def node_angles(n: int) -> NDArray[np.float64]:
    theta, _ = lenqua.rule_theta(n, 0, min(n, 10))
    return theta


def pieces(n: int, size: int) -> list[NDArray[np.float64]]:
    return [lenqua.rule_piece(n, start, min(start + size, n))[0] for start in range(0, n, size)]


def first_pair(n: int) -> tuple[float, float, float]:
    pair: lenqua.QuadPair = lenqua.GLPair(n, 1)
    return pair.theta, pair.weight, pair.x()


def whole_rules(n: int) -> tuple[int, int]:
    x, w = lenqua.roots_legendre(n)
    xb, wb = lenqua.roots_legendre_brute(n)
    return x.shape[0] + w.shape[0], xb.size + wb.size


def compiled_pieces(n: int) -> int:
    x, _ = _rules.Legendre(n).piece(0, n)
    theta, _ = _rules.Legendre(n).angles(0, n)
    return x.size + theta.size


def made_pair() -> str:
    return repr(lenqua.QuadPair(0.5, 1.0)) + repr(lenqua.QuadPair())


def scipy_style(n: int) -> float:
    x, w = lenqua.roots_jacobi(n, 0.5, -0.5)
    xs, ws, mu = lenqua.roots_radau(n, 1, mu=True)
    xl, wl, total = lenqua.roots_lobatto(n, mu=True)
    xc, wc = lenqua.roots_chebyt(n, mu=False)
    return float(w @ x + ws @ xs + wl @ xl + wc @ xc) + mu + total


def family(n: int) -> list[float]:
    rules: list[lenqua.IntervalRule] = [
        lenqua.Legendre(n),
        lenqua.Lobatto(n),
        lenqua.Radau(n, end=1),
        lenqua.Jacobi(n, 0.5, 1.5),
        lenqua.Gegenbauer(n, 1.0),
        lenqua.ChebyshevU(n),
    ]
    results: list[float] = []
    for rule in rules:
        x, w = rule.rule(0.0, 2.0)
        theta, v = rule.theta(0, 2)
        piece_x, _ = rule.piece(1, n)
        pair: lenqua.QuadPair = rule.pair(1)
        barycentric: NDArray[np.float64] = rule.barycentric()
        alpha, beta = rule.exponents
        integral: float = rule.integrate(np.cos, -1.0, 1.0)
        degree: int = rule.degree
        node: lenqua.Node = rule.node(0)
        results += [node.x, node.weight]
        results += [float(w.sum()), float(theta[0]), pair.weight, integral, rule.mass, alpha]
        results += [float(barycentric[0] + piece_x[0] + v[0] + x[0]), beta + degree]
    return results


def unbounded(n: int) -> list[float]:
    rules: list[lenqua.UnboundedRule] = [
        lenqua.Hermite(n), lenqua.HermiteE(n), lenqua.Laguerre(n, alpha=0.5)]
    results: list[float] = []
    for rule in rules:
        x, log_w = rule.roots(weights="log")
        y, v, mu = rule.roots(mu=True)
        start, stop = rule.significant(1e-300)
        z, scaled = rule.significant_roots(weights="scaled")
        node: lenqua.Node = rule.node(0, weights="scaled")
        results += [float(log_w[0] + x[0] + y[0] + v[0] + z[0] + scaled[0]), mu, node.weight]
        results += [float(start + stop)]
    hermite_y, hermite_w = lenqua.Hermite(n).rule(loc=1.0, scale=2.0)
    laguerre_y, laguerre_w = lenqua.Laguerre(n).rule(shift=1.0, rate=2.0)
    results += [float(hermite_y[0] + hermite_w[0] + laguerre_y[0] + laguerre_w[0])]
    results += [lenqua.HermiteE(n).integrate(np.cos, loc=0.5, scale=2.0)]
    results += [expectation.normal(np.cos, mean=1.0, std=2.0),
                expectation.gamma(np.cos, 2.0, scale=0.5), expectation.beta(np.cos, 2.0, 3.0)]
    hx, hw = polynomial.hermgauss(n)
    lx, lw, lmu = lenqua.roots_genlaguerre(n, 0.5, mu=True)
    results += [float(hx[0] + hw[0] + lx[0] + lw[0]), lmu]
    return results


print(cosine_integral(10), polynomial_integral(2), node_angles(20), pieces(7, 3))
print(first_pair(5), whole_rules(4), compiled_pieces(6), made_pair())
print(scipy_style(5), family(6), unbounded(6))
