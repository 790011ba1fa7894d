"""Gauss quadrature nodes and weights of any order: Legendre, Lobatto, Radau, Jacobi, Gegenbauer
and the four Chebyshev rules, whole, in pieces or one pair at a time.

roots_legendre and GLPair were checked against 70-digit references (every node of orders 1 to 102
and of six more up to 2000, samples of orders up to 10^9; docs/accuracy.md): all lie within
6.2e-16 of the exact rule, the angle and x absolute, the weight relative.
"""

from lenqua._lenqua import QuadPair
from lenqua.family import (
    ChebyshevT,
    ChebyshevU,
    ChebyshevV,
    ChebyshevW,
    GaussRule,
    Gegenbauer,
    Jacobi,
    Legendre,
    Lobatto,
    Radau,
    roots_chebyt,
    roots_chebyu,
    roots_chebyv,
    roots_chebyw,
    roots_gegenbauer,
    roots_jacobi,
    roots_legendre,
    roots_lobatto,
    roots_radau,
)
from lenqua.rules import GLPair, integrate, roots_legendre_brute, rule, rule_piece, rule_theta

__all__ = [
    "ChebyshevT",
    "ChebyshevU",
    "ChebyshevV",
    "ChebyshevW",
    "GLPair",
    "GaussRule",
    "Gegenbauer",
    "Jacobi",
    "Legendre",
    "Lobatto",
    "QuadPair",
    "Radau",
    "integrate",
    "roots_chebyt",
    "roots_chebyu",
    "roots_chebyv",
    "roots_chebyw",
    "roots_gegenbauer",
    "roots_jacobi",
    "roots_legendre",
    "roots_legendre_brute",
    "roots_lobatto",
    "roots_radau",
    "rule",
    "rule_piece",
    "rule_theta",
]
