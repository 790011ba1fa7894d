"""Gauss rules under the names and conventions of ``numpy.polynomial``.

``leggauss``, ``chebgauss``, ``hermgauss``, ``hermegauss`` and ``laggauss`` take the arguments of
the functions of the same names in ``numpy.polynomial.legendre``, ``.chebyshev``, ``.hermite``,
``.hermite_e`` and ``.laguerre`` and return the same rules in the same order, so that code
switches by changing its import::

    from lenqua.polynomial import hermgauss   # was: from numpy.polynomial.hermite import hermgauss

They refuse arguments with the same exception classes as NumPy's: ``TypeError`` for a degree that
is not an integer (``operator.index`` decides: floats, strings, ``None`` and ``Fraction`` are
refused, ``bool`` is taken), ``ValueError`` for a degree below 1. Unlike NumPy's, the weights of
large rules do not overflow or underflow to NaN: weights below the smallest double are 0.0 or
subnormal (the rule classes give them scaled or as logarithms).
"""

from __future__ import annotations

import operator
from typing import TYPE_CHECKING, SupportsIndex

import numpy as np

import lenqua

if TYPE_CHECKING:
    from numpy.typing import NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["chebgauss", "hermegauss", "hermgauss", "laggauss", "leggauss"]


def _degree(deg: SupportsIndex) -> int:
    try:
        n = operator.index(deg)
    except TypeError:
        raise TypeError(f"deg must be an integer (got {deg!r})") from None
    if n < 1:
        raise ValueError(f"deg must be an integer >= 1 (got deg={n})")
    return n


def leggauss(deg: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Gauss-Legendre rule of ``deg`` points, as ``numpy.polynomial.legendre.leggauss``.

    Nodes ascending on [-1, 1] and their weights (weight function 1); exactly symmetric, the
    middle node of odd ``deg`` exactly 0.0.
    """
    x, w = lenqua.Legendre(_degree(deg)).roots()
    return x, w


def chebgauss(deg: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Gauss-Chebyshev rule of ``deg`` points, as ``numpy.polynomial.chebyshev.chebgauss``.

    Weight function 1/sqrt(1 - x^2). As NumPy's, the nodes come in descending order,
    cos((2k - 1) pi / (2 deg)) for k = 1 ... deg, and every weight is pi / deg.
    """
    x, w = lenqua.ChebyshevT(_degree(deg)).roots()
    return np.ascontiguousarray(x[::-1]), np.ascontiguousarray(w[::-1])


def hermgauss(deg: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Gauss-Hermite rule of ``deg`` points, as ``numpy.polynomial.hermite.hermgauss``.

    Weight function exp(-x^2) on the real line; nodes ascending, exactly symmetric.
    """
    x, w = lenqua.Hermite(_degree(deg)).roots()
    return x, w


def hermegauss(deg: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Gauss-Hermite rule of ``deg`` points for the weight exp(-x^2/2), as
    ``numpy.polynomial.hermite_e.hermegauss``; nodes ascending, exactly symmetric.
    """
    x, w = lenqua.HermiteE(_degree(deg)).roots()
    return x, w


def laggauss(deg: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Gauss-Laguerre rule of ``deg`` points, as ``numpy.polynomial.laguerre.laggauss``.

    Weight function exp(-x) on [0, inf); nodes ascending.
    """
    x, w = lenqua.Laguerre(_degree(deg)).roots()
    return x, w
