"""The family of Gauss rules as Python objects: one class per rule.

Each class names its entry of lenqua._registry and adds what is its own (the accessors of its
parameters and its mirror image); everything else comes from its base, GaussRule (every rule)
or IntervalRule (the rules on [-1, 1]), in lenqua._base. This module is the classes' home, the
one that pickles name, and also gives the ``roots_*`` functions (lenqua._roots) and the table
of rules by name, ``RULES``.
"""

from __future__ import annotations

from typing import SupportsIndex

from lenqua import _docs
from lenqua._base import MAX_ORDER, MAX_RULE_ORDER, GaussRule, IntervalRule, Node
from lenqua._registry import REGISTRY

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
    "IntervalRule",
    "Jacobi",
    "Legendre",
    "Lobatto",
    "Node",
    "Radau",
    "roots_chebyt",
    "roots_chebyu",
    "roots_chebyv",
    "roots_chebyw",
    "roots_gegenbauer",
    "roots_jacobi",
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
4.5e-16 absolute (nodes) and relative (weights) of the exact value.""",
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


RULES: dict[str, type[GaussRule]] = {
    name: globals()[info.class_name] for name, info in REGISTRY.items()
}
"""The rule classes by name (the command-line tool's ``--rule``), in the registry's order."""

# The whole-rule functions, here too for the code that imports them from this module.
from lenqua._roots import (  # noqa: E402
    roots_chebyt,
    roots_chebyu,
    roots_chebyv,
    roots_chebyw,
    roots_gegenbauer,
    roots_jacobi,
    roots_legendre,
    roots_lobatto,
    roots_radau,
)
