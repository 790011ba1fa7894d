"""Gauss-Legendre rules ready for use: on any interval, as an integrator, as node angles, and in
pieces.

Each function is one method of :class:`lenqua.Legendre` under the name and signature it has had
since before the family of rules (``rule(n, a, b)`` is ``Legendre(n).rule(a, b)``, and so on);
lenqua.family checks the arguments and maps rules to other intervals.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import TYPE_CHECKING, Any, SupportsIndex

from lenqua.family import MAX_RULE_ORDER, Legendre, _order

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["integrate", "rule", "rule_piece", "rule_theta"]


def rule(n: SupportsIndex, a: float = -1.0, b: float = 1.0) -> tuple[FloatArray, FloatArray]:
    """Nodes and weights of the n-point Gauss-Legendre rule on the interval [a, b].

    ``sum(w * f(x))`` approximates the integral of f from a to b; for polynomials of degree up
    to 2n - 1, which the exact rule integrates exactly, it differs from the integral by rounding
    only.

    Parameters
    ----------
    n : int
        Order, the number of nodes: 0 <= n <= 2**60 - 1.
    a, b : float, optional
        Ends of the interval, both finite; [-1, 1] by default. ``b < a`` is allowed: the nodes
        then run from a down to b and the weights are negative, as the integral from a to b is.

    Returns
    -------
    x : ndarray of float64, shape (n,)
        The nodes, in order from a to b.
    w : ndarray of float64, shape (n,)
        The weights, slot for slot.

    Raises
    ------
    TypeError
        If n is not an integer or a or b is not a real number.
    ValueError
        If n is out of range or a or b is not finite.

    See Also
    --------
    roots_legendre : the rule on [-1, 1].
    integrate : the integral itself.

    Notes
    -----
    The rule t, v of ``roots_legendre(n)`` is mapped by x = m + h * t and w = h * v with
    h = (b - a) / 2 and m = (a + b) / 2, each operation rounded on its own; nodes that rounding
    would put outside [a, b] are clipped to it. On [-1, 1] the arrays are exactly those of
    ``roots_legendre(n)``.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.rule(3, 0.0, 1.0)
    >>> x
    array([0.11270167, 0.5       , 0.88729833])
    >>> w
    array([0.27777778, 0.44444444, 0.27777778])
    >>> float(w.sum())  # the length of the interval
    1.0
    """
    return Legendre(_order(n, 0, MAX_RULE_ORDER)).rule(a, b)


def integrate(
    f: Callable[[FloatArray], ArrayLike], a: float, b: float, n: SupportsIndex
) -> Any:
    """Integral of f from a to b by the n-point Gauss-Legendre rule.

    Parameters
    ----------
    f : callable
        Vectorised integrand: called once with the array of the n nodes, it returns an array
        whose last axis holds the n values (so one call can integrate several functions at
        once, one per leading index).
    a, b : float
        Ends of the interval, both finite; ``b < a`` gives minus the integral from b to a.
    n : int
        Order, the number of nodes: 1 <= n <= 2**60 - 1. The rule is exact, up to rounding, for
        polynomials of degree up to 2n - 1.

    Returns
    -------
    float, complex or ndarray
        ``sum(w * f(x))`` over the last axis: a Python float (complex for complex values) when
        f returns one value per node, else an array of the leading shape.

    Raises
    ------
    TypeError
        If n is not an integer or a or b is not a real number.
    ValueError
        If n or the interval is out of range, or f's result has no last axis of length n.

    See Also
    --------
    rule : the nodes and weights.

    Notes
    -----
    The sum is NumPy's (pairwise) summation of the products, so the result depends on neither
    the number of threads nor the processor's vector instructions.

    Examples
    --------
    >>> import numpy as np
    >>> import lenqua
    >>> lenqua.integrate(lambda x: x * x * x, 0.0, 2.0, 2)  # degree 3 = 2n - 1
    4.0
    >>> bool(abs(lenqua.integrate(np.exp, 0.0, 1.0, 10) - (np.e - 1.0)) < 1e-15)
    True
    >>> lenqua.integrate(lambda x: np.array([x, x * x]), 0.0, 3.0, 2)  # two at once
    array([4.5, 9. ])
    """
    return Legendre(_order(n, 0, MAX_RULE_ORDER)).integrate(f, a, b)


def rule_theta(
    n: SupportsIndex, start: SupportsIndex = 0, stop: SupportsIndex | None = None
) -> tuple[FloatArray, FloatArray]:
    """Nodes of the n-point Gauss-Legendre rule on [-1, 1] as angles theta, x = cos(theta).

    Angles ascend, so x descends: index i holds node k = i + 1 in lenqua's numbering, the node
    of ``GLPair(n, i + 1)``, whose angle and weight these are bit for bit. Near x = +1 the angles
    keep their full relative precision, so they stay distinct where the x values of neighbouring
    nodes round to the same double (from n of about 3e8 on). Near x = -1 the angles lie just
    below pi, and mirror those near +1: node n + 1 - k has the angle pi - theta_k.

    Parameters
    ----------
    n : int
        Order: 0 <= n <= 2**64 - 1.
    start, stop : int, optional
        The piece to make, as a Python slice of the whole result: indices start, ...,
        stop - 1, that is nodes k = start + 1, ..., stop. By default the whole rule. They must
        satisfy 0 <= start <= stop <= n; negative indices are not accepted.

    Returns
    -------
    theta : ndarray of float64, shape (stop - start,)
        The angles in radians, ascending, in [0, pi].
    w : ndarray of float64, shape (stop - start,)
        The weights, index for index.

    Raises
    ------
    TypeError
        If n, start or stop is not an integer.
    ValueError
        If n, start or stop is out of range, or the piece has 2**60 nodes or more.

    See Also
    --------
    rule_piece : a piece of the rule as nodes x, in ascending order.
    GLPair : one node as its angle and weight.

    Notes
    -----
    Each node takes the constant time of ``GLPair``, in one parallel loop as for
    ``roots_legendre`` (on the calling thread for a small piece); the result does not depend on
    the number of threads. Reversing the arrays gives the ascending-x order of
    ``roots_legendre``, whose nodes are the cosines of these angles.

    Examples
    --------
    >>> import numpy as np
    >>> import lenqua
    >>> theta, w = lenqua.rule_theta(4)
    >>> theta
    array([0.53329568, 1.22389959, 1.91769307, 2.60829697])
    >>> float(theta[0]) == lenqua.GLPair(4, 1).theta
    True
    >>> theta, w = lenqua.rule_theta(10**9, 0, 3)  # the three nodes nearest x = +1
    >>> bool(theta[0] < theta[1] < theta[2]), bool(np.cos(theta[0]) == np.cos(theta[1]))
    (True, True)
    """
    return Legendre(n).theta(start, stop)


def rule_piece(
    n: SupportsIndex, start: SupportsIndex, stop: SupportsIndex
) -> tuple[FloatArray, FloatArray]:
    """A contiguous piece of the n-point Gauss-Legendre rule on [-1, 1], without the rest.

    The result is bit for bit the slice ``[start:stop]`` of both arrays of
    ``roots_legendre(n)``, which is never made: a rule too large for memory can be produced,
    and used, piece by piece, and orders beyond the whole rule's limit of 2**60 - 1 are served.

    Parameters
    ----------
    n : int
        Order: 0 <= n <= 2**64 - 1.
    start, stop : int
        The slots to make, as a Python slice: start, ..., stop - 1, counted in ascending x
        from 0 (slot s holds node k = n - s in lenqua's numbering). They must satisfy
        0 <= start <= stop <= n; negative indices are not accepted.

    Returns
    -------
    x : ndarray of float64, shape (stop - start,)
        The nodes, ascending.
    w : ndarray of float64, shape (stop - start,)
        The weights, slot for slot.

    Raises
    ------
    TypeError
        If n, start or stop is not an integer.
    ValueError
        If n, start or stop is out of range, or the piece has 2**60 nodes or more.

    See Also
    --------
    roots_legendre : the whole rule.
    rule_theta : a piece of the rule as node angles.

    Notes
    -----
    Each node takes the constant time of ``GLPair``, in one parallel loop as for
    ``roots_legendre`` (on the calling thread for a small piece); the result does not depend on
    the number of threads.

    Examples
    --------
    >>> import numpy as np
    >>> import lenqua
    >>> x, w = lenqua.rule_piece(5, 1, 3)
    >>> x
    array([-0.53846931,  0.        ])
    >>> bool(np.array_equal(x, lenqua.roots_legendre(5)[0][1:3]))
    True

    The integral of cos over [-1, 1] from a rule made in pieces of 300 nodes:

    >>> n, total = 1000, 0.0
    >>> for start in range(0, n, 300):
    ...     x, w = lenqua.rule_piece(n, start, min(start + 300, n))
    ...     total += float(w @ np.cos(x))
    >>> bool(abs(total - 2 * np.sin(1.0)) < 1e-14)
    True
    """
    return Legendre(n).piece(start, stop)
