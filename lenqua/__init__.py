"""Gauss-Legendre quadrature nodes and weights of any order, exact to the last bit."""

from lenqua._lenqua import GLPair, QuadPair, roots_legendre, roots_legendre_brute
from lenqua.rules import integrate, rule, rule_piece, rule_theta

__all__ = [
    "GLPair",
    "QuadPair",
    "integrate",
    "roots_legendre",
    "roots_legendre_brute",
    "rule",
    "rule_piece",
    "rule_theta",
]
