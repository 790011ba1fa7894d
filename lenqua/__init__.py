"""Gauss-Legendre quadrature nodes and weights of any order, exact to the last bit."""

from lenqua._lenqua import GLPair, QuadPair, roots_legendre, roots_legendre_brute

__all__ = ["GLPair", "QuadPair", "roots_legendre", "roots_legendre_brute"]
