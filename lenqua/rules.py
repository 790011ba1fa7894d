"""Gauss-Legendre rules ready for use: on any interval, as an integrator, as node angles, and in
pieces.

The arrays come from the compiled modules (``lenqua._lenqua`` for whole rules, ``lenqua._rules``
for pieces and angles); this module checks arguments and maps rules to other intervals. NumPy is
imported by the first call that needs it, not when ``lenqua`` is imported.
"""

from __future__ import annotations

import math
import numbers
import operator
from collections.abc import Callable
from typing import TYPE_CHECKING, Any

from lenqua import _rules
from lenqua._lenqua import roots_legendre

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["integrate", "rule", "rule_piece", "rule_theta"]

MAX_ORDER = 2**64 - 1  # pieces and angles take any 64-bit unsigned order
MAX_RULE_ORDER = 2**60 - 1  # a whole rule holds n doubles per array


def _order(n: int, largest: int) -> int:
    n = operator.index(n)
    if not 0 <= n <= largest:
        raise ValueError(f"n must satisfy 0 <= n <= {largest} (got n={n})")
    return n


def _bounds(n: int, start: int, stop: int | None) -> tuple[int, int]:
    start = operator.index(start)
    stop = n if stop is None else operator.index(stop)
    if not 0 <= start <= stop <= n:
        raise ValueError(
            "start and stop must satisfy 0 <= start <= stop <= n "
            f"(got n={n}, start={start}, stop={stop})"
        )
    return start, stop


def _interval(a: float, b: float) -> tuple[float, float]:
    for value in (a, b):
        if not isinstance(value, numbers.Real):
            raise TypeError(f"a and b must be real numbers (got {type(value).__name__})")
    a, b = float(a), float(b)
    if not (math.isfinite(a) and math.isfinite(b)):
        raise ValueError(f"a and b must be finite (got a={a!r}, b={b!r})")
    return a, b


def rule(n: int, a: float = -1.0, b: float = 1.0) -> tuple[FloatArray, FloatArray]:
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
    import numpy as np

    n = _order(n, MAX_RULE_ORDER)
    a, b = _interval(a, b)
    x, w = roots_legendre(n)
    if (a, b) == (-1.0, 1.0):
        return x, w
    # Halving is exact, so each is rounded once; the fallback serves when b - a or a + b
    # overflows, where the halves are exact as well.
    width, total = b - a, a + b
    half = 0.5 * width if math.isfinite(width) else 0.5 * b - 0.5 * a
    mid = 0.5 * total if math.isfinite(total) else 0.5 * a + 0.5 * b
    # In place: the arrays are this call's own, and a large rule should not be held twice.
    x *= half
    x += mid
    np.clip(x, min(a, b), max(a, b), out=x)
    w *= half
    return x, w


def integrate(f: Callable[[FloatArray], ArrayLike], a: float, b: float, n: int) -> Any:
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
    import numpy as np

    n = operator.index(n)
    if n < 1:
        raise ValueError(f"n must be at least 1 (got n={n})")
    x, w = rule(n, a, b)
    values = np.asarray(f(x))
    if values.ndim == 0 or values.shape[-1] != n:
        raise ValueError(
            f"f must return an array whose last axis has length n={n} (got shape {values.shape})"
        )
    result = np.sum(w * values, axis=-1)
    return result.item() if result.ndim == 0 else result


def rule_theta(n: int, start: int = 0, stop: int | None = None) -> tuple[FloatArray, FloatArray]:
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
    n = _order(n, MAX_ORDER)
    start, stop = _bounds(n, start, stop)
    return _rules.Legendre(n).angles(start, stop)


def rule_piece(n: int, start: int, stop: int) -> tuple[FloatArray, FloatArray]:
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
    array([-5.3846931e-01,  6.1232340e-17])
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
    n = _order(n, MAX_ORDER)
    start, stop = _bounds(n, start, stop)
    return _rules.Legendre(n).piece(start, stop)
