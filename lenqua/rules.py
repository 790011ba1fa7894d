"""The Gauss-Legendre functions that lenqua had before its family of rules, each one method of
:class:`lenqua.Legendre` under its old name and signature."""

from __future__ import annotations

from collections.abc import Callable
from typing import TYPE_CHECKING, Any, SupportsIndex

from lenqua import _checks
from lenqua._checks import MAX_RULE_ORDER
from lenqua.family import Legendre

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["integrate", "rule", "rule_piece", "rule_theta"]


def rule(n: SupportsIndex, a: float = -1.0, b: float = 1.0) -> tuple[FloatArray, FloatArray]:
    """The n-point Gauss-Legendre rule on [a, b]: ``Legendre(n).rule(a, b)``
    (:meth:`lenqua.IntervalRule.rule`), for 0 <= n <= 2**60 - 1.

    >>> import lenqua
    >>> lenqua.rule(3, 0.0, 1.0)[0]
    array([0.11270167, 0.5       , 0.88729833])
    """
    return Legendre(_checks.order(n, 0, MAX_RULE_ORDER)).rule(a, b)


def integrate(
    f: Callable[[FloatArray], ArrayLike], a: float, b: float, n: SupportsIndex
) -> Any:
    """The integral of f from a to b by the n-point Gauss-Legendre rule:
    ``Legendre(n).integrate(f, a, b)`` (:meth:`lenqua.IntervalRule.integrate`), for
    1 <= n <= 2**60 - 1.

    >>> import lenqua
    >>> lenqua.integrate(lambda x: x * x * x, 0.0, 2.0, 2)  # degree 3 = 2n - 1
    4.0
    """
    return Legendre(_checks.order(n, 0, MAX_RULE_ORDER)).integrate(f, a, b)


def rule_theta(
    n: SupportsIndex, start: SupportsIndex = 0, stop: SupportsIndex | None = None
) -> tuple[FloatArray, FloatArray]:
    """Nodes k = start + 1, ..., stop of the n-point Gauss-Legendre rule as angles, theta
    ascending: ``Legendre(n).theta(start, stop)`` (:meth:`lenqua.IntervalRule.theta`), for
    0 <= n <= 2**64 - 1.

    >>> import lenqua
    >>> lenqua.rule_theta(4)[0]
    array([0.53329568, 1.22389959, 1.91769307, 2.60829697])
    """
    return Legendre(n).theta(start, stop)


def rule_piece(
    n: SupportsIndex, start: SupportsIndex, stop: SupportsIndex
) -> tuple[FloatArray, FloatArray]:
    """Slots start, ..., stop - 1 of the n-point Gauss-Legendre rule, x ascending, made
    without the rest: ``Legendre(n).piece(start, stop)`` (:meth:`lenqua.GaussRule.piece`), for
    0 <= n <= 2**64 - 1.

    >>> import lenqua
    >>> lenqua.rule_piece(5, 1, 3)[0]
    array([-0.53846931,  0.        ])
    """
    return Legendre(n).piece(start, stop)
