"""The whole rules as functions with SciPy's signatures: ``roots_legendre(n, mu=False)`` and
the others.

Each takes its order as scipy.special's functions do (lenqua._checks.scipy_order: integral
floats too; ValueError for n < 1, fractional and NaN orders, OverflowError for infinite ones,
TypeError for what is no real number) and returns what its rule class's ``roots(mu)`` returns;
the docstrings are composed by lenqua._docs from the rules' registry entries. Everything a
function needs of its rule comes from the rule's registry entry, so this module does not import
the classes, and lenqua.family can give these functions too.

A call first tries the compiled ``_rules.roots_<rule>``, which makes the whole rule of a small
order in one step from an int order and float (or int) parameters, and keeps the rules of small
orders; it answers None for any other arguments, which then take the checked path ``_roots``,
where every refusal gets its one message.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Literal, SupportsIndex, TypeAlias, overload

from lenqua import _checks, _docs, _rules
from lenqua._checks import MAX_RULE_ORDER
from lenqua._registry import REGISTRY

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import NDArray

    FloatArray = NDArray[np.float64]

__all__ = [
    "roots_chebyt",
    "roots_chebyu",
    "roots_chebyv",
    "roots_chebyw",
    "roots_gegenbauer",
    "roots_genlaguerre",
    "roots_hermite",
    "roots_hermitenorm",
    "roots_jacobi",
    "roots_laguerre",
    "roots_legendre",
    "roots_lobatto",
    "roots_radau",
]

_Pair: TypeAlias = "tuple[FloatArray, FloatArray]"
_Triple: TypeAlias = "tuple[FloatArray, FloatArray, float]"

# An order a SciPy-named function takes: an integer or a real number with an integral value.
_Order: TypeAlias = "SupportsIndex | float"


def _roots(rule: str, n: _Order, mu: bool, *parameters: Any) -> _Pair | _Triple:
    info = REGISTRY[rule]
    # The order first, so that every refused order gets the same message whatever the rule.
    n = _checks.scipy_order(n, max(1, info.min_order), MAX_RULE_ORDER)
    # Then the parameters as the class checks them, and the compiled rule without a rule object.
    checked = tuple(p.check(value, p.name)
                    for p, value in zip(info.parameters, parameters, strict=True))
    compiled = getattr(_rules, info.compiled)(n, *checked)
    x, w = compiled.piece(0, n)
    return (x, w, float(compiled.mass)) if mu else (x, w)


# The overloads tell type checkers which of the two results mu gives.


@overload
def roots_legendre(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_legendre(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_legendre(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["legendre"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_legendre(3)
>>> x
array([-0.77459667,  0.        ,  0.77459667])
>>> w
array([0.55555556, 0.88888889, 0.55555556])
>>> x, w, mu = lenqua.roots_legendre(3, mu=True)
>>> mu
2.0

The integral of exp over [-1, 1]:

>>> import numpy as np
>>> x, w = lenqua.roots_legendre(10)
>>> bool(abs(w @ np.exp(x) - (np.e - 1 / np.e)) < 1e-15)
True""",
)
def roots_legendre(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_legendre(n, mu) or _roots("legendre", n, mu)


@overload
def roots_lobatto(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_lobatto(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_lobatto(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["lobatto"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_lobatto(5)
>>> x
array([-1.        , -0.65465367,  0.        ,  0.65465367,  1.        ])
>>> w
array([0.1       , 0.54444444, 0.71111111, 0.54444444, 0.1       ])""",
)
def roots_lobatto(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_lobatto(n, mu) or _roots("lobatto", n, mu)


@overload
def roots_radau(n: _Order, end: int = -1, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_radau(n: _Order, end: int = -1, *, mu: Literal[True]) -> _Triple: ...
@overload
def roots_radau(n: _Order, end: int, mu: Literal[True]) -> _Triple: ...
@overload
def roots_radau(n: _Order, end: int = -1, mu: bool = False) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["radau"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_radau(3)
>>> x
array([-1.        , -0.28989795,  0.68989795])
>>> w
array([0.22222222, 1.02497165, 0.75280613])
>>> lenqua.roots_radau(3, end=1)[0]
array([-0.68989795,  0.28989795,  1.        ])""",
)
def roots_radau(n: _Order, end: int = -1, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_radau(n, end, mu) or _roots("radau", n, mu, end)


@overload
def roots_jacobi(n: _Order, alpha: float, beta: float, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_jacobi(n: _Order, alpha: float, beta: float, mu: Literal[True]) -> _Triple: ...
@overload
def roots_jacobi(n: _Order, alpha: float, beta: float, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["jacobi"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_jacobi(3, 1.0, 0.0)
>>> x
array([-0.82282408, -0.18106627,  0.57531892])
>>> x, w, mu = lenqua.roots_jacobi(3, 1.0, 0.0, mu=True)
>>> mu  # the integral of 1 - x over [-1, 1]
2.0""",
)
def roots_jacobi(n: _Order, alpha: float, beta: float, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_jacobi(n, alpha, beta, mu) or _roots("jacobi", n, mu, alpha, beta)


@overload
def roots_gegenbauer(n: _Order, alpha: float, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_gegenbauer(n: _Order, alpha: float, mu: Literal[True]) -> _Triple: ...
@overload
def roots_gegenbauer(n: _Order, alpha: float, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["gegenbauer"],
    """\
>>> import lenqua
>>> x, w, mu = lenqua.roots_gegenbauer(3, 1.0, mu=True)  # weight sqrt(1 - x**2)
>>> x
array([-0.70710678,  0.        ,  0.70710678])
>>> mu
1.5707963267948966""",
)
def roots_gegenbauer(n: _Order, alpha: float, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_gegenbauer(n, alpha, mu) or _roots("gegenbauer", n, mu, alpha)


@overload
def roots_chebyt(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyt(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyt(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["chebyt"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_chebyt(4)
>>> x
array([-0.92387953, -0.38268343,  0.38268343,  0.92387953])
>>> w
array([0.78539816, 0.78539816, 0.78539816, 0.78539816])""",
)
def roots_chebyt(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_chebyshev_t(n, mu) or _roots("chebyt", n, mu)


@overload
def roots_chebyu(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyu(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyu(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["chebyu"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_chebyu(3)
>>> x
array([-0.70710678,  0.        ,  0.70710678])
>>> w
array([0.39269908, 0.78539816, 0.39269908])""",
)
def roots_chebyu(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_chebyshev_u(n, mu) or _roots("chebyu", n, mu)


@overload
def roots_chebyv(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyv(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyv(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["chebyv"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_chebyv(2)
>>> x
array([-0.30901699,  0.80901699])""",
)
def roots_chebyv(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_chebyshev_v(n, mu) or _roots("chebyv", n, mu)


@overload
def roots_chebyw(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyw(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyw(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["chebyw"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_chebyw(2)
>>> x
array([-0.80901699,  0.30901699])""",
)
def roots_chebyw(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_chebyshev_w(n, mu) or _roots("chebyw", n, mu)


@overload
def roots_hermite(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_hermite(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_hermite(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["hermite"],
    """\
>>> import lenqua
>>> x, w, mu = lenqua.roots_hermite(3, mu=True)
>>> x
array([-1.22474487,  0.        ,  1.22474487])
>>> w
array([0.29540898, 1.1816359 , 0.29540898])
>>> mu  # sqrt(pi), rounded once
1.772453850905516""",
)
def roots_hermite(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_hermite(n, mu) or _roots("hermite", n, mu)


@overload
def roots_hermitenorm(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_hermitenorm(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_hermitenorm(n: _Order, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["hermitee"],
    """\
>>> import lenqua
>>> x, w = lenqua.roots_hermitenorm(3)
>>> x
array([-1.73205081,  0.        ,  1.73205081])
>>> w
array([0.41777138, 1.67108552, 0.41777138])""",
)
def roots_hermitenorm(n: _Order, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_hermite_e(n, mu) or _roots("hermitee", n, mu)


@overload
def roots_genlaguerre(n: _Order, alpha: float, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_genlaguerre(n: _Order, alpha: float, mu: Literal[True]) -> _Triple: ...
@overload
def roots_genlaguerre(n: _Order, alpha: float, mu: bool) -> _Pair | _Triple: ...
@_docs.roots_function(
    REGISTRY["laguerre"],
    """\
>>> import lenqua
>>> x, w, mu = lenqua.roots_genlaguerre(2, 1.0, mu=True)  # weight x exp(-x)
>>> x
array([1.26794919, 4.73205081])
>>> mu  # Gamma(2)
1.0""",
)
def roots_genlaguerre(n: _Order, alpha: float, mu: bool = False) -> _Pair | _Triple:
    return _rules.roots_laguerre(n, alpha, mu) or _roots("laguerre", n, mu, alpha)


@overload
def roots_laguerre(n: _Order, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_laguerre(n: _Order, mu: Literal[True]) -> _Triple: ...
@overload
def roots_laguerre(n: _Order, mu: bool) -> _Pair | _Triple: ...
def roots_laguerre(n: _Order, mu: bool = False) -> _Pair | _Triple:
    """The n-point Gauss-Laguerre rule on [0, inf), weight exp(-x): nodes ascending and
    weights.

    Takes and returns what ``scipy.special.roots_laguerre`` does, so code written for SciPy
    switches by changing its import; with lenqua's own messages for refused arguments. The
    same as ``roots_genlaguerre(n, 0.0, mu)`` and ``Laguerre(n).roots(mu)``.

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**60 - 1. An integer (Python, NumPy, bool as 0 or 1)
        or, as SciPy takes it, a real number with an integral value (3.0,
        ``numpy.float64(3.0)``).
    mu : bool, optional
        Also return the integral of the weight function exp(-x) over [0, inf), 1.0.

    Returns
    -------
    x : ndarray of float64, shape (n,)
        The nodes, ascending.
    w : ndarray of float64, shape (n,)
        The weights, slot for slot: ``sum(w * f(x))`` is exact for polynomials f of degree
        up to 2n - 1 (times the weight function).
    mu : float
        Only with ``mu=True``: 1.0.

    Raises
    ------
    TypeError
        If n is not a real number (a string, None, complex).
    ValueError
        If n is out of range, not integral or NaN.
    OverflowError
        If n is infinite.
    MemoryError
        If the arrays do not fit in memory.

    See Also
    --------
    Laguerre : the rule as an object: single nodes, pieces, weights scaled or as
        logarithms, the significant range, shifts and rates, integration.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.roots_laguerre(2)
    >>> x
    array([0.58578644, 3.41421356])
    >>> w
    array([0.85355339, 0.14644661])
    """
    return _rules.roots_laguerre(n, 0.0, mu) or _roots("laguerre", n, mu, 0.0)
