"""Uses every public name of lenqua with the types a user would write; `mypy --strict` on this
file must pass (tests/python/test_stubs.py runs it)."""

import numpy as np
from numpy.typing import NDArray

import lenqua
from lenqua import _rules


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


print(cosine_integral(10), polynomial_integral(2), node_angles(20), pieces(7, 3))
print(first_pair(5), whole_rules(4), compiled_pieces(6), made_pair())
