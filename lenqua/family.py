"""The family of Gauss rules as Python objects: one class per rule.

Each class names its entry of lenqua._registry and adds what is its own (the accessors of its
parameters and its mirror image); everything else comes from its base, GaussRule (every rule)
or IntervalRule (the rules on [-1, 1]), in lenqua._base. This module is the classes' home, the
one that pickles name, and also gives the ``roots_*`` functions (lenqua._roots) and the table
of rules by name, ``RULES``.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import TYPE_CHECKING, Any, SupportsIndex

from lenqua import _checks, _docs
from lenqua._base import (
    MAX_ORDER,
    MAX_RULE_ORDER,
    GaussRule,
    IntervalRule,
    Node,
    UnboundedRule,
)
from lenqua._registry import REGISTRY
from lenqua._roots import (
    roots_chebyt,
    roots_chebyu,
    roots_chebyv,
    roots_chebyw,
    roots_gegenbauer,
    roots_genlaguerre,
    roots_hermite,
    roots_hermitenorm,
    roots_jacobi,
    roots_laguerre,
    roots_legendre,
    roots_lobatto,
    roots_radau,
)

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = [
    "MAX_ORDER",
    "MAX_RULE_ORDER",
    "RULES",
    "ChebyshevT",
    "ChebyshevU",
    "ChebyshevV",
    "ChebyshevW",
    "GaussRule",
    "Gegenbauer",
    "Hermite",
    "HermiteE",
    "IntervalRule",
    "Jacobi",
    "Laguerre",
    "Legendre",
    "Lobatto",
    "Node",
    "Radau",
    "UnboundedRule",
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


class Legendre(IntervalRule, rule="legendre"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["legendre"],
        """\
The n-point Gauss-Legendre rule: weight 1 on [-1, 1].

Nodes are the zeros of the Legendre polynomial P_n; exact for polynomials of degree up to
2n - 1. Orders up to 100 come from tables of the exact rules (each angle and weight the
nearest double), higher orders from an asymptotic expansion in constant time per node. The
rule is exactly symmetric: x[i] == -x[n - 1 - i] bit for bit, with the middle node of odd
orders exactly 0.0. (The frozen module ``lenqua._lenqua`` keeps its own arithmetic: there
every node is cos(theta), and the middle node is cos(pi/2) = 6.1e-17 as the double pi/2
gives it.)""",
        """\
>>> import lenqua
>>> rule = lenqua.Legendre(10**18)
>>> rule.pair(1).theta
2.404825557695773e-18
>>> x, w = rule.piece(0, 2)  # the two nodes nearest x = -1
>>> x
array([-1., -1.])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class Lobatto(IntervalRule, rule="lobatto"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["lobatto"],
        """\
The n-point Gauss-Lobatto-Legendre rule: weight 1, nodes at -1 and +1.

Nodes are x = -1, x = +1 and the n - 2 zeros of P'_{n-1}; weights 2 / (n (n - 1)
P_{n-1}(x_k)**2), at the ends 2 / (n (n - 1)). Exact for polynomials of degree up to
2n - 3. The grid of spectral-element methods. The rule is exactly symmetric.""",
        """\
>>> import lenqua
>>> x, w = lenqua.Lobatto(4).roots()
>>> x
array([-1.       , -0.4472136,  0.4472136,  1.       ])
>>> w
array([0.16666667, 0.83333333, 0.83333333, 0.16666667])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class Radau(IntervalRule, rule="radau"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["radau"],
        """\
The n-point Gauss-Radau-Legendre rule: weight 1, one node fixed at an end.

With ``end=-1`` the nodes are x = -1 and the zeros of (P_{n-1}(x) + P_n(x)) / (1 + x);
weights (1 - x_k) / (n**2 P_{n-1}(x_k)**2), at the end 2 / n**2. With ``end=+1`` the rule
is the exact mirror (x -> -x, weights reversed, bit for bit). Exact for polynomials of
degree up to 2n - 2. The stages of Radau IIA methods are its nodes with ``end=+1``,
mapped to [0, 1].""",
        """\
>>> import lenqua
>>> x, w = lenqua.Radau(3, end=1).rule(0.0, 1.0)  # the Radau IIA stages of order 5
>>> x
array([0.15505103, 0.64494897, 1.        ])
>>> w
array([0.37640306, 0.51248583, 0.11111111])""",
    )

    def __init__(self, n: SupportsIndex, end: int = -1) -> None:
        super().__init__(n, end)

    @property
    def end(self) -> int:
        """The fixed node, -1 or +1."""
        return int(self._parameters[0])

    def _mirror(self) -> Radau:
        return Radau(self._n, -self.end)


class Jacobi(IntervalRule, rule="jacobi"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["jacobi"],
        """\
The n-point Gauss-Jacobi rule: weight (1 - x)**alpha * (1 + x)**beta on [-1, 1].

Nodes are the zeros of the Jacobi polynomial P_n^(alpha, beta); exact for polynomials of
degree up to 2n - 1 against the weight. Any real alpha, beta > -1: endpoint singularities,
expectations of Beta distributions (see :meth:`IntervalRule.integrate`). The rules for
(alpha, beta) and (beta, alpha) are exact mirrors, and alpha = beta gives an exactly
symmetric rule. Each node's x is computed from its distance to the nearer end in
extended precision, so it may differ from cos(theta) of the rounded angle by up to 4.4e-16,
being the more accurate of the two.""",
        """\
>>> import lenqua
>>> rule = lenqua.Jacobi(3, 0.5, -0.5)
>>> rule.exponents, rule.degree
((0.5, -0.5), 5)
>>> x, w = rule.roots()
>>> x
array([-0.90096887, -0.22252093,  0.6234898 ])
>>> rule.mass  # the integral of the weight function
3.141592653589793""",
        extra_raises="""\
OverflowError
    If the mass, the integral of the weight function, exceeds the largest double (from
    about alpha = 1038 with beta = 1/2). Weights below the smallest double come back as
    zero (or subnormal).""",
    )

    def __init__(self, n: SupportsIndex, alpha: float, beta: float) -> None:
        super().__init__(n, alpha, beta)

    @property
    def alpha(self) -> float:
        """The exponent of (1 - x)."""
        return float(self._parameters[0])

    @property
    def beta(self) -> float:
        """The exponent of (1 + x)."""
        return float(self._parameters[1])

    def _mirror(self) -> Jacobi:
        return Jacobi(self._n, self.beta, self.alpha)


class Gegenbauer(IntervalRule, rule="gegenbauer"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["gegenbauer"],
        """\
The n-point Gauss-Gegenbauer rule: weight (1 - x**2)**(alpha - 1/2) on [-1, 1].

The Jacobi rule with both exponents alpha - 1/2 (so alpha = 0 is the Chebyshev rule of the
first kind and alpha = 1/2 the Legendre rule); nodes are the zeros of the Gegenbauer
polynomial C_n^(alpha). Exact for polynomials of degree up to 2n - 1 against the weight;
exactly symmetric.""",
        """\
>>> import lenqua
>>> rule = lenqua.Gegenbauer(4, 1.0)  # weight sqrt(1 - x**2)
>>> rule.exponents
(0.5, 0.5)
>>> rule.roots()[0]
array([-0.80901699, -0.30901699,  0.30901699,  0.80901699])""",
        extra_raises="""\
OverflowError
    If the mass exceeds the largest double.""",
    )

    def __init__(self, n: SupportsIndex, alpha: float) -> None:
        super().__init__(n, alpha)

    @property
    def alpha(self) -> float:
        """The Gegenbauer parameter: the weight is (1 - x**2)**(alpha - 1/2)."""
        return float(self._parameters[0])


class ChebyshevT(IntervalRule, rule="chebyt"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["chebyt"],
        """\
The n-point Gauss-Chebyshev rule of the first kind: weight 1 / sqrt(1 - x**2).

Nodes cos((2k - 1) pi / (2n)), every weight pi / n (rounded once); exact for polynomials of
degree up to 2n - 1 against the weight. Every node and weight from its closed form, within
0.501 ulp (nodes, relative; half an ulp on every node of orders 1 to 500) and 1.1e-16 relative
(weights) of the exact value.""",
        """\
>>> import lenqua
>>> x, w = lenqua.ChebyshevT(3).roots()
>>> x
array([-0.8660254,  0.       ,  0.8660254])
>>> w
array([1.04719755, 1.04719755, 1.04719755])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class ChebyshevU(IntervalRule, rule="chebyu"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["chebyu"],
        """\
The n-point Gauss-Chebyshev rule of the second kind: weight sqrt(1 - x**2).

Nodes cos(k pi / (n + 1)), weights pi / (n + 1) sin(k pi / (n + 1))**2; exact for
polynomials of degree up to 2n - 1 against the weight.""",
        """\
>>> import lenqua
>>> x, w = lenqua.ChebyshevU(3).roots()
>>> x
array([-0.70710678,  0.        ,  0.70710678])
>>> w
array([0.39269908, 0.78539816, 0.39269908])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class ChebyshevV(IntervalRule, rule="chebyv"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["chebyv"],
        """\
The n-point Gauss-Chebyshev rule of the third kind: weight sqrt((1 + x) / (1 - x)).

Nodes cos((k - 1/2) pi / (n + 1/2)); exact for polynomials of degree up to 2n - 1 against
the weight. The exact mirror of :class:`ChebyshevW`.""",
        """\
>>> import lenqua
>>> x, w = lenqua.ChebyshevV(2).roots()
>>> x
array([-0.30901699,  0.80901699])
>>> w
array([0.86831485, 2.2732778 ])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)

    def _mirror(self) -> ChebyshevW:
        return ChebyshevW(self._n)


class ChebyshevW(IntervalRule, rule="chebyw"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["chebyw"],
        """\
The n-point Gauss-Chebyshev rule of the fourth kind: weight sqrt((1 - x) / (1 + x)).

Nodes cos(k pi / (n + 1/2)); exact for polynomials of degree up to 2n - 1 against the
weight. The exact mirror of :class:`ChebyshevV`.""",
        """\
>>> import lenqua
>>> x, w = lenqua.ChebyshevW(2).roots()
>>> x
array([-0.80901699,  0.30901699])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)

    def _mirror(self) -> ChebyshevV:
        return ChebyshevV(self._n)


class _HermiteRule(UnboundedRule):
    """What the two Hermite rules share: the map to a location and a scale."""

    __slots__ = ()

    def rule(
        self, loc: float = 0.0, scale: float = 1.0, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray]:
        """The rule moved to location loc and scale: nodes loc + scale * x, its weight
        function moved with it.

        ``sum(w * f(y))`` approximates the integral over the real line of f(y) times the
        weight function at (y - loc) / scale (exp(-((y - loc) / scale)**2) for Hermite,
        exp(-((y - loc) / scale)**2 / 2) for HermiteE), exactly for polynomials f of degree up
        to :attr:`degree`.

        Parameters
        ----------
        loc : float, optional
            The location, finite; 0.0 by default.
        scale : float, optional
            The scale, finite and > 0; 1.0 by default.
        weights : {"plain", "scaled", "log"}, optional
            The form of the weights: the scaled form is the weight over the moved weight
            function at the node.

        Returns
        -------
        y, w : ndarray of float64, shape (n,)
            The nodes loc + scale * x, ascending, and the weights scale * w (log: log(scale)
            + log w), each operation rounded on its own.

        Raises
        ------
        TypeError
            If loc or scale is not a real number.
        ValueError
            If loc or scale is refused, n > 2**60 - 1, or weights is not one of the three
            forms.
        OverflowError
            If the weights exceed the largest double.

        Examples
        --------
        >>> import lenqua
        >>> y, w = lenqua.HermiteE(3).rule(loc=10.0, scale=2.0)
        >>> y
        array([ 6.53589838, 10.        , 13.46410162])
        """
        loc = _checks.location(loc, "loc")
        scale = _checks.positive(scale, "scale")
        x, w = self.roots(weights=weights)
        return self._mapped(x, w, loc, scale, weights, f"at loc={loc!r}, scale={scale!r}")

    def integrate(
        self, f: Callable[[FloatArray], ArrayLike], loc: float = 0.0, scale: float = 1.0
    ) -> Any:
        """The integral over the real line of f times the weight function moved to loc and
        scale, by this rule (see :meth:`rule`).

        Parameters
        ----------
        f : callable
            Vectorised integrand: called once with an array of nodes, it returns an array
            whose last axis holds one value per node.
        loc, scale : float, optional
            The location (finite) and scale (finite, > 0); 0.0 and 1.0 by default.

        Returns
        -------
        float, complex or ndarray
            ``sum(w * f(y))`` over the nodes whose weights are not zero (the others add 0.0
            for finite f, and f is not evaluated so far out where it might overflow): a
            Python float for one value per node, else an array of the leading shape.

        Raises
        ------
        ValueError
            If the rule has no nodes, loc or scale is refused, or f's result has no last axis
            of the length of its argument.

        Examples
        --------
        >>> import numpy as np
        >>> import lenqua
        >>> value = lenqua.Hermite(20).integrate(np.cos)  # sqrt(pi) exp(-1/4)
        >>> bool(abs(value - np.sqrt(np.pi) * np.exp(-0.25)) < 1e-15)
        True
        """
        loc = _checks.location(loc, "loc")
        scale = _checks.positive(scale, "scale")
        return self._integrate(f, loc, scale, f"at loc={loc!r}, scale={scale!r}")


class Hermite(_HermiteRule, rule="hermite"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["hermite"],
        """\
The n-point Gauss-Hermite rule: weight exp(-x**2) on the real line (the physicists').

Nodes are the zeros of the Hermite polynomial H_n; exact for polynomials of degree up to
2n - 1 against the weight, whose integral is sqrt(pi). The rule is exactly symmetric:
x[i] == -x[n - 1 - i] bit for bit, equal weights, the middle node of odd orders exactly 0.0.
Weights come in three forms (plain, scaled by exp(x**2), log; see
:class:`UnboundedRule`), since most weights of large rules lie below the smallest double.""",
        """\
>>> import lenqua
>>> x, w = lenqua.Hermite(4).roots()
>>> x
array([-1.65068012, -0.52464762,  0.52464762,  1.65068012])
>>> w
array([0.08131284, 0.80491409, 0.80491409, 0.08131284])""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class HermiteE(_HermiteRule, rule="hermitee"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["hermitee"],
        """\
The n-point Gauss-Hermite rule of the probabilists: weight exp(-x**2 / 2) on the real line.

Nodes are the zeros of the probabilists' Hermite polynomial He_n, sqrt(2) times those of
:class:`Hermite`; exact for polynomials of degree up to 2n - 1 against the weight, whose
integral is sqrt(2 pi), so ``w / mass`` are the probabilities of a rule for the standard
normal distribution (see lenqua.expectation). Exactly symmetric; weights in three forms
(plain, scaled by exp(x**2 / 2), log; see :class:`UnboundedRule`).""",
        """\
>>> import lenqua
>>> rule = lenqua.HermiteE(3)
>>> rule.roots()[0]
array([-1.73205081,  0.        ,  1.73205081])
>>> round(rule.integrate(lambda x: x**4) / rule.mass, 14)  # E[X**4] = 3 for X normal
3.0""",
    )

    def __init__(self, n: SupportsIndex) -> None:
        super().__init__(n)


class Laguerre(UnboundedRule, rule="laguerre"):
    __slots__ = ()
    __doc__ = _docs.rule_class(
        REGISTRY["laguerre"],
        """\
The n-point Gauss-Laguerre rule: weight x**alpha * exp(-x) on [0, inf).

Nodes are the zeros of the generalised Laguerre polynomial L_n^(alpha); exact for
polynomials of degree up to 2n - 1 against the weight, whose integral is Gamma(alpha + 1).
alpha = 0 (the default) is the ordinary rule; alpha = k - 1 gives expectations under a
Gamma(k) distribution (see lenqua.expectation). Weights in three forms (plain, scaled by
exp(x), log; see :class:`UnboundedRule`).""",
        """\
>>> import lenqua
>>> x, w = lenqua.Laguerre(3).roots()
>>> x
array([0.41577456, 2.29428036, 6.28994508])
>>> w
array([0.71109301, 0.27851773, 0.01038926])
>>> lenqua.Laguerre(3, alpha=0.5).mass  # Gamma(3/2)
0.886226925452758""",
        extra_raises="""\
OverflowError
    If the mass Gamma(alpha + 1) exceeds the largest double (alpha above about 170).""",
    )

    def __init__(self, n: SupportsIndex, alpha: float = 0.0) -> None:
        super().__init__(n, alpha)

    @property
    def alpha(self) -> float:
        """The exponent of x in the weight function."""
        return float(self._parameters[0])

    def rule(
        self, shift: float = 0.0, rate: float = 1.0, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray]:
        """The rule moved to [shift, inf) with the given rate: nodes shift + x / rate, its
        weight function moved with it.

        ``sum(w * f(y))`` approximates the integral from shift to infinity of
        ``f(y) * (y - shift)**alpha * exp(-rate * (y - shift))``, exactly for polynomials f of
        degree up to :attr:`degree`.

        Parameters
        ----------
        shift : float, optional
            The start of the half-line, finite; 0.0 by default.
        rate : float, optional
            The rate of the exponential, finite and > 0; 1.0 by default.
        weights : {"plain", "scaled", "log"}, optional
            The form of the weights: the scaled form is the weight times
            exp(rate * (y - shift)).

        Returns
        -------
        y, w : ndarray of float64, shape (n,)
            The nodes shift + x * (1 / rate), ascending, and the weights
            w * (1 / rate)**(1 + alpha) (log: the log of that), each operation rounded on its
            own.

        Raises
        ------
        TypeError
            If shift or rate is not a real number.
        ValueError
            If shift or rate is refused, n > 2**60 - 1, or weights is not one of the three
            forms.
        OverflowError
            If the weights exceed the largest double.

        Examples
        --------
        >>> import lenqua
        >>> y, w = lenqua.Laguerre(2).rule(shift=1.0, rate=2.0)
        >>> y
        array([1.29289322, 2.70710678])
        """
        shift = _checks.location(shift, "shift")
        rate = _checks.positive(rate, "rate")
        x, w = self.roots(weights=weights)
        return self._mapped(x, w, shift, 1.0 / rate, weights,
                            f"at shift={shift!r}, rate={rate!r}")

    def integrate(
        self, f: Callable[[FloatArray], ArrayLike], shift: float = 0.0, rate: float = 1.0
    ) -> Any:
        """The integral from shift to infinity of f(y) (y - shift)**alpha
        exp(-rate (y - shift)), by this rule (see :meth:`rule`).

        Parameters
        ----------
        f : callable
            Vectorised integrand: called once with an array of nodes, it returns an array
            whose last axis holds one value per node.
        shift, rate : float, optional
            The start of the half-line (finite) and the rate (finite, > 0); 0.0 and 1.0 by
            default.

        Returns
        -------
        float, complex or ndarray
            ``sum(w * f(y))`` over the nodes whose weights are not zero (the others add 0.0
            for finite f, and f is not evaluated so far out where it might overflow).

        Raises
        ------
        ValueError
            If the rule has no nodes, shift or rate is refused, or f's result has no last
            axis of the length of its argument.

        Examples
        --------
        >>> import numpy as np
        >>> import lenqua
        >>> round(lenqua.Laguerre(5).integrate(lambda x: x**3), 13)  # Gamma(4) = 6
        6.0
        """
        shift = _checks.location(shift, "shift")
        rate = _checks.positive(rate, "rate")
        return self._integrate(f, shift, 1.0 / rate, f"at shift={shift!r}, rate={rate!r}")


RULES: dict[str, type[GaussRule]] = {
    name: globals()[info.class_name] for name, info in REGISTRY.items()
}
"""The rule classes by name (the command-line tool's ``--rule``), in the registry's order."""
