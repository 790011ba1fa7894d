"""Expectations E[f(X)] of a function of a normal, gamma or beta random variable, by the Gauss
rule whose weight function is the variable's density up to a constant.

- ``normal(f, mean, std)``: X ~ N(mean, std**2), by the probabilists' Hermite rule
  (:class:`lenqua.HermiteE`, weight exp(-x**2 / 2)): nodes mean + std * x.
- ``gamma(f, shape, scale)``: X ~ Gamma(shape, scale), density proportional to
  x**(shape - 1) exp(-x / scale), by the Laguerre rule with alpha = shape - 1
  (:class:`lenqua.Laguerre`): nodes scale * x.
- ``beta(f, a, b)``: X ~ Beta(a, b) on [0, 1], density proportional to y**(a - 1) (1 - y)**(b - 1),
  by the Jacobi rule with alpha = b - 1, beta = a - 1 (:class:`lenqua.Jacobi`): nodes
  (1 + x) / 2.

Each divides the rule's weights by its mass (the integral of its weight function), so that they
are the probabilities of a discrete distribution with the same first 2n - 1 moments as X: the
expectation is exact for polynomials f of degree up to 2n - 1. Nodes whose weights underflow to
zero are left out, so f is never evaluated where its value could overflow for nothing.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import TYPE_CHECKING, Any, SupportsIndex

from lenqua import _checks
from lenqua._checks import MAX_RULE_ORDER
from lenqua.family import HermiteE, Jacobi, Laguerre

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["DEFAULT_ORDER", "beta", "gamma", "normal"]

DEFAULT_ORDER = 100
"""The number of nodes by default: the largest order whose rules come from the exact tables."""


def _order(n: SupportsIndex) -> int:
    return _checks.order(n, 1, MAX_RULE_ORDER)


def _positive(value: float, name: str) -> float:
    return _checks.positive(value, name)


def _expect(f: Callable[[FloatArray], ArrayLike], y: FloatArray, p: FloatArray) -> Any:
    import numpy as np

    values = np.asarray(f(y))
    if values.ndim == 0 or values.shape[-1] != y.shape[0]:
        raise ValueError(
            "f must return an array whose last axis has the length of its argument "
            f"(got shape {values.shape} for {y.shape[0]} nodes)"
        )
    result = np.sum(p * values, axis=-1)
    return result.item() if result.ndim == 0 else result


def normal(
    f: Callable[[FloatArray], ArrayLike],
    mean: float = 0.0,
    std: float = 1.0,
    n: SupportsIndex = DEFAULT_ORDER,
) -> Any:
    """E[f(X)] for X normal with the given mean and standard deviation.

    Parameters
    ----------
    f : callable
        Vectorised: called once with an array of points, it returns an array whose last axis
        holds one value per point (several functions at once with leading axes).
    mean : float, optional
        The mean, finite; 0.0 by default.
    std : float, optional
        The standard deviation, finite and > 0; 1.0 by default.
    n : int, optional
        The number of nodes of the rule (exact for polynomials of degree up to 2n - 1);
        ``DEFAULT_ORDER`` by default.

    Returns
    -------
    float, complex or ndarray
        ``sum(p * f(mean + std * x))`` with x, w the :class:`lenqua.HermiteE` rule and
        p = w / sqrt(2 pi).

    Raises
    ------
    TypeError
        If n is not an integer, or mean or std not a real number.
    ValueError
        If n < 1, mean or std is refused, or f's result has the wrong shape.

    Examples
    --------
    >>> import numpy as np
    >>> from lenqua import expectation
    >>> round(expectation.normal(lambda x: x**4, mean=0.0, std=2.0), 12)  # 3 std**4
    48.0
    >>> value = expectation.normal(np.exp, mean=1.0, std=0.5)  # exp(mean + std**2 / 2)
    >>> bool(abs(value - np.exp(1.125)) < 4e-15 * np.exp(1.125))
    True
    """
    mean = _checks.location(mean, "mean")
    std = _positive(std, "std")
    rule = HermiteE(_order(n))
    x, w = rule.piece(*rule.significant(0.0))
    y = x * std
    y += mean
    w /= rule.mass
    return _expect(f, y, w)


def gamma(
    f: Callable[[FloatArray], ArrayLike],
    shape: float,
    scale: float = 1.0,
    n: SupportsIndex = DEFAULT_ORDER,
) -> Any:
    """E[f(X)] for X gamma distributed with the given shape and scale: density
    x**(shape - 1) exp(-x / scale) / (Gamma(shape) scale**shape) on [0, inf).

    Parameters
    ----------
    f : callable
        Vectorised, as for :func:`normal`.
    shape : float
        The shape k, finite and > 0 (the Laguerre rule's alpha is k - 1).
    scale : float, optional
        The scale theta, finite and > 0 (1 / rate); 1.0 by default.
    n : int, optional
        The number of nodes; ``DEFAULT_ORDER`` by default.

    Returns
    -------
    float, complex or ndarray
        ``sum(p * f(scale * x))`` with x, w the :class:`lenqua.Laguerre` rule for
        alpha = shape - 1 and p = w / Gamma(shape).

    Raises
    ------
    TypeError
        If n is not an integer, or shape or scale not a real number.
    ValueError
        If n < 1, shape or scale is refused, or f's result has the wrong shape.
    OverflowError
        If Gamma(shape) exceeds the largest double (shape above about 171).

    Examples
    --------
    >>> from lenqua import expectation
    >>> round(expectation.gamma(lambda x: x, shape=3.0, scale=2.0), 12)  # shape * scale
    6.0
    >>> round(expectation.gamma(lambda x: x**2, shape=0.5), 14)  # k (k + 1) scale**2
    0.75
    """
    shape = _positive(shape, "shape")
    scale = _positive(scale, "scale")
    rule = Laguerre(_order(n), shape - 1.0)
    x, w = rule.piece(*rule.significant(0.0))
    x *= scale
    w /= rule.mass
    return _expect(f, x, w)


def beta(
    f: Callable[[FloatArray], ArrayLike],
    a: float,
    b: float,
    n: SupportsIndex = DEFAULT_ORDER,
) -> Any:
    """E[f(X)] for X beta distributed with parameters a and b: density
    y**(a - 1) (1 - y)**(b - 1) / B(a, b) on [0, 1].

    Parameters
    ----------
    f : callable
        Vectorised, as for :func:`normal`.
    a, b : float
        The parameters, finite and > 0 (the Jacobi rule's exponents are alpha = b - 1 of
        (1 - x) and beta = a - 1 of (1 + x)).
    n : int, optional
        The number of nodes; ``DEFAULT_ORDER`` by default.

    Returns
    -------
    float, complex or ndarray
        ``sum(p * f(y))`` with x, w the :class:`lenqua.Jacobi` rule, y = (1 + x) / 2 (as
        0.5 + 0.5 * x) and p = w / mass.

    Raises
    ------
    TypeError
        If n is not an integer, or a or b not a real number.
    ValueError
        If n < 1, a or b is refused, or f's result has the wrong shape.
    OverflowError
        If the Jacobi rule's mass exceeds the largest double.

    Examples
    --------
    >>> from lenqua import expectation
    >>> round(expectation.beta(lambda y: y, a=2.0, b=3.0), 14)  # the mean a / (a + b)
    0.4
    """
    a = _positive(a, "a")
    b = _positive(b, "b")
    rule = Jacobi(_order(n), b - 1.0, a - 1.0)
    x, w = rule.roots()
    y = x * 0.5
    y += 0.5
    w /= rule.mass
    return _expect(f, y, w)
