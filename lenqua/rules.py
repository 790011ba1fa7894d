"""The Gauss-Legendre functions that lenqua had before its family of rules: rule, integrate,
rule_theta and rule_piece, each one method of :class:`lenqua.Legendre` under its old name and
signature, and GLPair and roots_legendre_brute, the compiled module's functions with the
arguments checked as the rule classes check them."""

from __future__ import annotations

from collections.abc import Callable
from typing import TYPE_CHECKING, Any, SupportsIndex

from lenqua import _checks, _lenqua
from lenqua._checks import MAX_ORDER, MAX_RULE_ORDER
from lenqua._lenqua import QuadPair
from lenqua.family import Legendre

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["GLPair", "integrate", "roots_legendre_brute", "rule", "rule_piece", "rule_theta"]

MAX_NEWTON_ORDER = 2**31 - 1  # the Newton iteration takes a 32-bit signed order


def GLPair(n: SupportsIndex, k: SupportsIndex) -> QuadPair:  # noqa: N802 (the module's name)
    """Node k of the n-point Gauss-Legendre rule, as its angle and weight, in constant time.

    The same bits as ``lenqua.Legendre(n).pair(k)`` and as slot n - k of
    ``roots_legendre(n)``; the arguments are checked as the rule classes check them.

    Parameters
    ----------
    n : int
        Order: 0 <= n <= 2**64 - 1.
    k : int
        Node number, 1 <= k <= n, by ascending angle theta (k = 1 is the node nearest
        x = +1).

    Returns
    -------
    QuadPair
        The angle ``theta`` (x = cos(theta), ``.x()``) and the ``weight``.

    Raises
    ------
    TypeError
        If n or k is not an integer (anything ``operator.index`` accepts is one; floats,
        fractions and decimals are not, even with an integral value).
    ValueError
        If n is out of range.
    IndexError
        If k is out of range.

    Examples
    --------
    >>> import lenqua
    >>> lenqua.GLPair(3, 2)
    <QuadPair theta=1.570796, weight=0.888889>
    >>> lenqua.GLPair(10**18, 1).weight == lenqua.Legendre(10**18).pair(1).weight
    True
    """
    n = _checks.order(n, 0, MAX_ORDER)
    return _lenqua.GLPair(n, _checks.node_number(n, k))


def roots_legendre_brute(n: SupportsIndex) -> tuple[FloatArray, FloatArray]:
    """Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1] by Newton iteration.

    A cross-check computed another way than :func:`roots_legendre`, in O(n**2) time: Newton
    steps on the three-term recurrence of the Legendre polynomials, from the first guesses
    cos((j + 3/4) pi / (n + 1/2)). The arrays are those of ``lenqua._lenqua``'s function of
    the same name, which this one calls after checking n as the rule classes do.

    Parameters
    ----------
    n : int
        Order: 0 <= n <= 2**31 - 1.

    Returns
    -------
    x : ndarray of float64, shape (n,)
        The nodes, ascending.
    w : ndarray of float64, shape (n,)
        The weights, slot for slot.

    Raises
    ------
    TypeError
        If n is not an integer (anything ``operator.index`` accepts is one).
    ValueError
        If n is out of range.
    MemoryError
        If the arrays cannot be allocated.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.roots_legendre_brute(3)
    >>> x
    array([-0.77459667,  0.        ,  0.77459667])
    """
    return _lenqua.roots_legendre_brute(_checks.order(n, 0, MAX_NEWTON_ORDER))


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
