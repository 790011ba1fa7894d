"""The two base classes of the rules: GaussRule, what every rule has, and IntervalRule, what
the rules on [-1, 1] add (angles, single pairs by angle, barycentric weights, the map to [a, b]).

A rule class adds only its entry of lenqua._registry (its name, compiled class, parameters,
weight function and fixed nodes), from which everything here follows. Arguments are checked
with lenqua's own messages (lenqua._checks) before they reach the compiled classes of
lenqua._rules, which do the work with the interpreter lock released. NumPy is imported by the
first call that needs it, not when lenqua is imported.
"""

from __future__ import annotations

import math
import sys
from collections.abc import Callable
from typing import (
    TYPE_CHECKING,
    Any,
    ClassVar,
    Literal,
    NamedTuple,
    SupportsIndex,
    cast,
    overload,
)

from lenqua import _checks, _mapping, _rules
from lenqua._checks import MAX_ORDER, MAX_RULE_ORDER
from lenqua._lenqua import QuadPair
from lenqua._registry import REGISTRY, RuleInfo

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["MAX_ORDER", "MAX_RULE_ORDER", "GaussRule", "IntervalRule", "Node", "UnboundedRule"]

_SMALLEST_NORMAL = sys.float_info.min


class Node(NamedTuple):
    """One node of a rule and its weight: slot i of the whole rule's arrays."""

    x: float
    weight: float


class GaussRule:
    """The n-point rule of one kind: the base class of every rule of lenqua.

    A rule object holds its order and parameters, checked when it is made; its methods compute
    in C++ what they return. Arrays of nodes come in ascending order, slot i = 0, ..., n - 1.
    Objects are immutable, hashable, comparable and picklable, and may be shared between
    threads.

    Attributes
    ----------
    name : str
        The rule's name, as the command-line tool's ``--rule`` takes it.
    weight_function : str
        The weight function, as a Python expression in x and the parameters.

    See Also
    --------
    IntervalRule : the rules on [-1, 1], which add angles, pairs, intervals and barycentric
        weights.

    Notes
    -----
    Orders: a rule object takes n <= 2**64 - 1 (from its least order), and so do :meth:`node`
    and :meth:`piece`; what makes the whole rule (:meth:`roots`, :meth:`integrate`) takes
    n <= 2**60 - 1 and may raise MemoryError.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Legendre(3)
    >>> rule
    Legendre(3)
    >>> rule.n, rule.degree, rule.mass
    (3, 5, 2.0)
    >>> rule.node(1)
    Node(x=0.0, weight=0.8888888888888888)
    >>> x, w = rule.roots()
    >>> x
    array([-0.77459667,  0.        ,  0.77459667])
    """

    __slots__ = ("_compiled", "_n", "_parameters")

    # The rule's entry of lenqua._registry; the class attributes below follow from it.
    _info: ClassVar[RuleInfo]
    name: ClassVar[str]
    weight_function: ClassVar[str]
    _compiled_class: ClassVar[str]
    _min_order: ClassVar[int] = 0
    _fixed: ClassVar[tuple[int, ...]] = ()

    def __init_subclass__(cls, *, rule: str | None = None, **kwargs: Any) -> None:
        super().__init_subclass__(**kwargs)
        if rule is not None:
            info = REGISTRY[rule]
            cls._info = info
            cls.name = info.name
            cls.weight_function = info.weight_function
            cls._compiled_class = info.compiled
            cls._min_order = info.min_order
            cls._fixed = info.fixed_nodes(*(p.default for p in info.parameters if not p.required))

    def __init__(self, n: SupportsIndex, *parameters: Any) -> None:
        if not hasattr(type(self), "_info"):
            raise TypeError(
                f"{type(self).__name__} is the base of the rules; make one of its subclasses"
            )
        info = self._info
        # The parameters first: a refused parameter is reported whatever n is.
        self._parameters: tuple[Any, ...] = tuple(
            p.check(value, p.name) for p, value in zip(info.parameters, parameters, strict=True)
        )
        self._n = _checks.rule_order(n, info.min_order, info.class_name)
        compiled = getattr(_rules, info.compiled)
        self._compiled: Any = compiled(self._n, *self._parameters)

    # --- the rule's description -------------------------------------------------------------

    @property
    def parameters(self) -> dict[str, Any]:
        """The rule's parameters beside n, by name, in the order the constructor takes them."""
        return {p.name: v for p, v in zip(self._info.parameters, self._parameters)}

    @property
    def n(self) -> int:
        """The order: the number of nodes."""
        return self._n

    @property
    def degree(self) -> int:
        """The degree of exactness: the rule integrates every polynomial of this degree or
        less exactly against its weight function (2n - 1 for a Gauss rule)."""
        return 2 * self._n - 1

    @property
    def mass(self) -> float:
        """The integral of the weight function: the sum of the exact weights, rounded once to a
        double."""
        return cast(float, self._compiled.mass)

    # --- value semantics ---------------------------------------------------------------------

    def _key(self) -> tuple[Any, ...]:
        return (type(self), self._n, *self._parameters)

    def __repr__(self) -> str:
        arguments = [str(self._n)] + [f"{k}={v!r}" for k, v in self.parameters.items()]
        return f"{type(self).__name__}({', '.join(arguments)})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, GaussRule):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __reduce__(self) -> tuple[Any, ...]:
        return (type(self), (self._n, *self._parameters))

    # --- single nodes and pieces -------------------------------------------------------------

    def node(self, i: SupportsIndex) -> Node:
        """Slot i of the whole rule, alone: the node x and its weight.

        Parameters
        ----------
        i : int
            The slot: 0 <= i < n, as an index of :meth:`roots`' arrays (x ascending).

        Returns
        -------
        Node
            ``(x, weight)``: bit for bit ``roots()[0][i]`` and ``roots()[1][i]``.

        Raises
        ------
        TypeError
            If i is not an integer.
        IndexError
            If i is out of range.

        Notes
        -----
        Constant time for large n, whatever i.

        Examples
        --------
        >>> import lenqua
        >>> lenqua.Lobatto(5).node(0)
        Node(x=-1.0, weight=0.1)
        """
        i = _checks.slot(self._n, i)
        x, weight = self._compiled.node(i)
        return Node(x, weight)

    def piece(
        self, start: SupportsIndex = 0, stop: SupportsIndex | None = None
    ) -> tuple[FloatArray, FloatArray]:
        """Slots start, ..., stop - 1 of the whole rule, made without the rest.

        Parameters
        ----------
        start, stop : int, optional
            The slots, as a Python slice of :meth:`roots`' arrays (x ascending): they must
            satisfy 0 <= start <= stop <= n; negative indices are not accepted. By default the
            whole rule.

        Returns
        -------
        x : ndarray of float64, shape (stop - start,)
            The nodes, ascending: bit for bit ``roots()[0][start:stop]``.
        w : ndarray of float64, shape (stop - start,)
            The weights, slot for slot.

        Raises
        ------
        TypeError
            If start or stop is not an integer.
        ValueError
            If start or stop is out of range, or the piece has 2**60 nodes or more.
        MemoryError
            If the arrays do not fit in memory.

        Notes
        -----
        Every order the object takes is served, beyond the whole rule's limit too, so a rule
        too large for memory can be used piece by piece. One parallel loop in C++, at the whole
        rule's speed per node; the arrays come to NumPy without a copy.

        Examples
        --------
        >>> import numpy as np
        >>> import lenqua
        >>> rule = lenqua.Lobatto(5)
        >>> x, w = rule.piece(0, 2)
        >>> x
        array([-1.        , -0.65465367])
        >>> bool(np.array_equal(x, rule.roots()[0][:2]))
        True
        """
        start, stop = _checks.bounds(self._n, start, stop)
        return cast("tuple[FloatArray, FloatArray]", self._compiled.piece(start, stop))

    # --- whole rules -------------------------------------------------------------------------

    def _whole_order(self) -> int:
        if self._n > MAX_RULE_ORDER:
            raise ValueError(
                f"n must satisfy {self._min_order} <= n <= {MAX_RULE_ORDER} (got n={self._n}) "
                f"for a whole rule; pieces and pairs take n up to {MAX_ORDER}"
            )
        return self._n

    @overload
    def roots(self, mu: Literal[False] = False) -> tuple[FloatArray, FloatArray]: ...
    @overload
    def roots(self, mu: Literal[True]) -> tuple[FloatArray, FloatArray, float]: ...
    @overload
    def roots(
        self, mu: bool
    ) -> tuple[FloatArray, FloatArray] | tuple[FloatArray, FloatArray, float]: ...

    def roots(
        self, mu: bool = False
    ) -> tuple[FloatArray, FloatArray] | tuple[FloatArray, FloatArray, float]:
        """The whole rule: nodes ascending and weights, as the ``roots_*`` functions.

        Parameters
        ----------
        mu : bool, optional
            Also return :attr:`mass`, the integral of the weight function (SciPy's flag).

        Returns
        -------
        x : ndarray of float64, shape (n,)
            The nodes, ascending.
        w : ndarray of float64, shape (n,)
            The weights, slot for slot.
        mu : float
            Only with ``mu=True``: the mass.

        Raises
        ------
        ValueError
            If n > 2**60 - 1.
        MemoryError
            If the arrays do not fit in memory.

        Examples
        --------
        >>> import lenqua
        >>> x, w, mu = lenqua.Radau(3).roots(mu=True)
        >>> x
        array([-1.        , -0.28989795,  0.68989795])
        >>> w, mu
        (array([0.22222222, 1.02497165, 0.75280613]), 2.0)
        """
        x, w = self._compiled.piece(0, self._whole_order())
        return (x, w, self.mass) if mu else (x, w)

    def integrate(self, f: Callable[[FloatArray], ArrayLike]) -> Any:
        """The integral of f times the weight function over the rule's own domain.

        Parameters
        ----------
        f : callable
            Vectorised integrand: called once with the array of the n nodes, it returns an
            array whose last axis holds the n values (so one call can integrate several
            functions at once, one per leading index).

        Returns
        -------
        float, complex or ndarray
            ``sum(w * f(x))`` over the last axis: a Python float (complex for complex values)
            when f returns one value per node, else an array of the leading shape.

        Raises
        ------
        ValueError
            If the rule has no nodes, or f's result has no last axis of length n.

        Notes
        -----
        The sum is NumPy's (pairwise) summation of the products, so the result depends on
        neither the number of threads nor the processor's vector instructions. Subclasses add
        where the rule is moved first (:meth:`IntervalRule.integrate`: an interval).

        Examples
        --------
        >>> import lenqua
        >>> lenqua.Legendre(2).integrate(lambda x: x * x)  # degree 2 <= 2n - 1
        0.6666666666666666
        """
        self._require_nodes()
        return self._sum(f, *self.roots())

    def _require_nodes(self) -> None:
        if self._n < 1:
            raise ValueError(f"n must be at least 1 (got n={self._n})")

    def _sum(self, f: Callable[[FloatArray], ArrayLike], x: FloatArray, w: FloatArray) -> Any:
        import numpy as np

        values = np.asarray(f(x))
        if values.ndim == 0 or values.shape[-1] != self._n:
            raise ValueError(
                f"f must return an array whose last axis has length n={self._n} "
                f"(got shape {values.shape})"
            )
        # np.asarray: an object array's sum is a bare Python number.
        result = np.asarray(np.sum(w * values, axis=-1))
        return result.item() if result.ndim == 0 else result


class IntervalRule(GaussRule):
    """A rule on [-1, 1] with weight function (1 - x)**alpha * (1 + x)**beta: the base of
    Legendre, Lobatto, Radau, Jacobi, Gegenbauer and the Chebyshev rules.

    Beside what every rule has, each node has an angle theta, x = cos(theta): node
    k = 1, ..., n is numbered by ascending angle, so node 1 is the one nearest x = +1 and slot
    i of the arrays holds node k = n - i. The rule maps to any interval [a, b] with its weight
    function, and gives barycentric interpolation weights for its nodes.

    See Also
    --------
    Legendre, Lobatto, Radau, Jacobi, Gegenbauer, ChebyshevT : the rules.

    Notes
    -----
    Every weight function here is (1 - x)**alpha * (1 + x)**beta for the :attr:`exponents`
    (alpha, beta), and each rule may fix nodes at the ends -1 and +1 (Lobatto fixes both, Radau
    one). A rule with f fixed ends is exact for polynomials of degree up to 2n - 1 - f.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Legendre(3)
    >>> rule.pair(1)
    <QuadPair theta=0.684719, weight=0.555556>
    """

    __slots__ = ()

    @property
    def exponents(self) -> tuple[float, float]:
        """(alpha, beta): the weight function is (1 - x)**alpha * (1 + x)**beta on [-1, 1]."""
        alpha, beta = self._info.exponents(*self._parameters)
        return alpha, beta

    @property
    def fixed_nodes(self) -> tuple[int, ...]:
        """The ends of [-1, 1] that are nodes of the rule whatever its order."""
        return self._info.fixed_nodes(*self._parameters)

    @property
    def degree(self) -> int:
        """The degree of exactness: 2n - 1 less the number of fixed nodes. The rule integrates
        every polynomial of this degree or less exactly against its weight function."""
        return 2 * self._n - 1 - len(self.fixed_nodes)

    def _mirror(self) -> IntervalRule:
        """The rule for the mirrored weight function x -> -x: the same rule when symmetric."""
        return self

    def pair(self, k: SupportsIndex) -> QuadPair:
        """Node k, numbered by ascending angle, as its angle and weight.

        Parameters
        ----------
        k : int
            The node: 1 <= k <= n. Node 1 is the one nearest x = +1.

        Returns
        -------
        QuadPair
            ``theta`` in [0, pi] (the node is x = cos(theta), ``.x()``) and ``weight``.

        Raises
        ------
        TypeError
            If k is not an integer.
        IndexError
            If k is out of range.

        Notes
        -----
        Constant time for large n, whatever k; bit for bit the angle and weight that
        :meth:`theta` returns for the node. ``.x()`` is cos(theta) computed on the spot; the
        arrays of :meth:`piece` and :meth:`node` may hold a node more accurate than that (each
        rule says how it computes x).

        Examples
        --------
        >>> import lenqua
        >>> p = lenqua.Legendre(2**64 - 1).pair(1)
        >>> p.theta, p.weight
        (1.3036585470512109e-19, 2.1807657677258107e-38)
        """
        k = _checks.node_number(self._n, k)
        theta, weight = self._compiled.pair(k)
        return QuadPair(theta, weight)

    def theta(
        self, start: SupportsIndex = 0, stop: SupportsIndex | None = None
    ) -> tuple[FloatArray, FloatArray]:
        """Nodes k = start + 1, ..., stop as angles: x = cos(theta), theta ascending.

        Angles near 0 keep their full relative precision, so they stay distinct where the x
        values of neighbouring nodes near x = +1 round to the same double.

        Parameters
        ----------
        start, stop : int, optional
            The nodes, as a Python slice: index i holds node k = start + 1 + i. They must
            satisfy 0 <= start <= stop <= n. By default the whole rule.

        Returns
        -------
        theta : ndarray of float64, shape (stop - start,)
            The angles in radians, ascending, in [0, pi]: bit for bit ``pair(k).theta``.
        w : ndarray of float64, shape (stop - start,)
            The weights, index for index.

        Raises
        ------
        TypeError
            If start or stop is not an integer.
        ValueError
            If start or stop is out of range, or the piece has 2**60 nodes or more.
        MemoryError
            If the arrays do not fit in memory.

        Examples
        --------
        >>> import lenqua
        >>> theta, w = lenqua.Legendre(4).theta()
        >>> theta
        array([0.53329568, 1.22389959, 1.91769307, 2.60829697])
        >>> float(theta[0]) == lenqua.Legendre(4).pair(1).theta
        True
        """
        start, stop = _checks.bounds(self._n, start, stop)
        return cast("tuple[FloatArray, FloatArray]", self._compiled.angles(start, stop))

    def rule(self, a: float = -1.0, b: float = 1.0) -> tuple[FloatArray, FloatArray]:
        """The rule on the interval [a, b], its weight function mapped with it.

        With the weight function (1 - x)**alpha * (1 + x)**beta on [-1, 1] (see
        :attr:`exponents`), ``sum(w * f(x))`` approximates the integral from a to b of
        ``f(y) * |b - y|**alpha * |y - a|**beta``: the exponent alpha stays with the end b,
        the image of x = +1, and beta with a. The rule is exact for polynomials f of degree up
        to :attr:`degree`. For weight 1 (Legendre, Lobatto, Radau) this is the plain integral
        of f from a to b.

        Parameters
        ----------
        a, b : float, optional
            Ends of the interval, both finite; [-1, 1] by default. ``b < a`` is allowed: the
            nodes then run from a down to b and the weights are negative, as for an integral
            from a to b.

        Returns
        -------
        x : ndarray of float64, shape (n,)
            The nodes, in order from a to b.
        w : ndarray of float64, shape (n,)
            The weights, slot for slot.

        Raises
        ------
        TypeError
            If a or b is not a real number.
        ValueError
            If a or b is not finite, or a == b where 1 + alpha + beta < 0 (the weights would
            be infinite), or n > 2**60 - 1.
        OverflowError
            If the weights exceed the largest double.
        MemoryError
            If the arrays do not fit in memory.

        Notes
        -----
        The map is lenqua._mapping.to_interval: with h = (b - a) / 2 and m = (a + b) / 2, the
        rule t, v of :meth:`roots` is mapped by ``x = m + h * t`` and
        ``w = v * sign(h) * abs(h)**(1 + alpha + beta)``, each operation rounded on its own
        (for 1 + alpha + beta = 1 a single product h * v); nodes that rounding would put
        outside [a, b] are clipped to it. On [-1, 1] the arrays are exactly those of
        :meth:`roots`. Weights smaller than the smallest double come back as zero.

        Examples
        --------
        >>> import lenqua
        >>> x, w = lenqua.Legendre(3).rule(0.0, 1.0)
        >>> x
        array([0.11270167, 0.5       , 0.88729833])
        >>> w
        array([0.27777778, 0.44444444, 0.27777778])

        The Chebyshev weight 1 / sqrt(1 - x**2) on [0, 4] is 1 / sqrt((4 - y) * y): its
        integral is pi on any interval, and the weights do not change.

        >>> x, w = lenqua.ChebyshevT(2).rule(0.0, 4.0)
        >>> x, w
        (array([0.58578644, 3.41421356]), array([1.57079633, 1.57079633]))
        """
        where = _mapping.interval_map(a, b, self.exponents)  # refused before any work
        x, w = self.roots()
        return _mapping.to_interval(x, w, where, self.exponents, self.mass)

    def integrate(
        self, f: Callable[[FloatArray], ArrayLike], a: float = -1.0, b: float = 1.0
    ) -> Any:
        """The integral of f times the weight function from a to b, by this rule.

        Parameters
        ----------
        f : callable
            Vectorised integrand: called once with the array of the n nodes, it returns an
            array whose last axis holds the n values (so one call can integrate several
            functions at once, one per leading index).
        a, b : float, optional
            Ends of the interval, both finite; [-1, 1] by default. The weight function is
            mapped to [a, b] as :meth:`rule` says; ``b < a`` gives minus the integral from b
            to a.

        Returns
        -------
        float, complex or ndarray
            ``sum(w * f(x))`` over the last axis: a Python float (complex for complex values)
            when f returns one value per node, else an array of the leading shape.

        Raises
        ------
        ValueError
            If the rule has no nodes, the interval is refused by :meth:`rule`, or f's result
            has no last axis of length n.

        Notes
        -----
        The sum is NumPy's (pairwise) summation of the products, so the result depends on
        neither the number of threads nor the processor's vector instructions.

        Examples
        --------
        >>> import numpy as np
        >>> import lenqua
        >>> lenqua.Legendre(2).integrate(lambda x: x * x * x, 0.0, 2.0)  # degree 3 = 2n - 1
        4.0

        The mean of a Beta(3, 2) distribution on [0, 1], with the Jacobi weight
        (1 - y)**1 * y**2 there:

        >>> rule = lenqua.Jacobi(2, 1.0, 2.0)
        >>> mean = rule.integrate(lambda y: y, 0.0, 1.0) / rule.integrate(np.ones_like, 0.0, 1.0)
        >>> round(mean, 15)
        0.6
        """
        self._require_nodes()
        return self._sum(f, *self.rule(a, b))

    def barycentric(self) -> FloatArray:
        """Barycentric interpolation weights for the rule's nodes, largest magnitude 1.

        For values f_j at the nodes x_j of :meth:`roots`, the polynomial of degree n - 1
        through them is ``sum(l_j f_j / (x - x_j)) / sum(l_j / (x - x_j))`` with these weights
        l_j, which are proportional to 1 / prod_{i != j} (x_j - x_i).

        Returns
        -------
        ndarray of float64, shape (n,)
            The weights, slot for slot with the nodes (ascending x): signs alternate, the
            weight of the largest node is positive, and the largest magnitude is exactly 1.

        Raises
        ------
        ValueError
            If n > 2**60 - 1.
        MemoryError
            If the arrays do not fit in memory.

        Notes
        -----
        The weights come from closed forms in the angles and weights of the rule, never from
        differences of nodes, so each keeps its accuracy near x = +-1 where the nodes crowd.
        For a node of a rule with weight function (1 - x)**alpha * (1 + x)**beta, l_j is
        proportional to (-1)**j sqrt(w_j (1 - x_j)**p (1 + x_j)**q), where p = 0 if x = +1 is a
        fixed node and 1 if not, and likewise q for x = -1 (Gauss: sin(theta_j) sqrt(w_j);
        Lobatto: sqrt(w_j); Radau with end -1: sin(theta_j / 2) sqrt(w_j)). This follows from
        l_j = 1 / P'(x_j) for the monic node polynomial P and the Christoffel form of the
        weights. 1 - x and 1 + x are written 2 sin(theta/2)**2 and 2 cos(theta/2)**2, and
        nodes nearer x = -1 are taken from the mirrored rule, whose angles there are accurate
        relative to their size. Against 1 / prod(x_j - x_i) from exact nodes in 32-digit
        arithmetic, each weight is within 8 units in the last place of its own magnitude, for
        every rule and order tested (up to n = 150; tests/python/test_family.py). Weights far
        below the largest, which extreme Jacobi parameters can give, may underflow to zero.

        Examples
        --------
        >>> import numpy as np
        >>> import lenqua
        >>> lenqua.Lobatto(4).barycentric()
        array([-0.4472136,  1.       , -1.       ,  0.4472136])

        Interpolation of exp through the 20 Legendre nodes, at 0.3:

        >>> x, _ = lenqua.roots_legendre(20)
        >>> l = lenqua.Legendre(20).barycentric()
        >>> t = 0.3
        >>> p = np.sum(l * np.exp(x) / (t - x)) / np.sum(l / (t - x))
        >>> bool(abs(p - np.exp(t)) < 1e-15)
        True
        """
        import numpy as np

        n = self._whole_order()
        upper = (n + 1) // 2  # nodes k = 1 ... upper, nearer x = +1, from this rule
        theta, w = self._compiled.angles(0, upper)
        # The others from the mirrored rule, where node k' = n + 1 - k is the node x' = -x.
        phi, v = self._mirror()._compiled.angles(0, n - upper)
        p = 0 if 1 in self.fixed_nodes else 1
        q = 0 if -1 in self.fixed_nodes else 1
        # Slots ascending in x: the mirrored nodes k' = 1, 2, ... (from x = -1 up), then this
        # rule's nodes k = upper, ..., 1.
        half = np.concatenate([0.5 * phi, 0.5 * theta[::-1]])
        weights = np.concatenate([v, w[::-1]])
        lower = n - upper
        # sin(theta/2) and cos(theta/2), with theta = pi - phi for the mirrored nodes.
        sine = np.concatenate([np.cos(half[:lower]), np.sin(half[lower:])])
        cosine = np.concatenate([np.sin(half[:lower]), np.cos(half[lower:])])
        result = np.sqrt(weights)
        if p:
            result *= sine
        if q:
            result *= cosine
        result[n % 2 :: 2] *= -1.0  # slot s has the sign of (-1)**(n - 1 - s)
        if n:
            largest = np.max(np.abs(result))
            if not largest > 0.0:
                raise ValueError(f"the weights of {self!r} underflow: no barycentric weights")
            result /= largest
        return cast("FloatArray", result)


class UnboundedRule(GaussRule):
    """A rule on the real line or on [0, inf) whose weight function has an exponential factor:
    the base of Hermite, HermiteE and Laguerre.

    Most weights of a large rule lie far below the smallest double (at n = 10**4 most Hermite
    weights are below 1e-308), so besides the weight w itself (``weights="plain"``, which is
    then subnormal or 0.0, never negative) every method that gives weights gives them in two
    forms that never underflow: ``weights="scaled"``, w divided by the weight function's
    exponential factor at the node (w * exp(x**2) for Hermite, w * exp(x**2 / 2) for HermiteE,
    w * exp(x) for Laguerre), and ``weights="log"``, log(w). The scaled form can exceed the
    largest double instead (Laguerre with a large alpha: w * exp(x) grows like x**alpha, and
    at n = 10**5, alpha = 64 half of them are inf); the log form is finite for every node.
    :meth:`significant` gives the range of slots whose weights matter, which for large n is a
    small part of the rule.

    See Also
    --------
    Hermite, HermiteE, Laguerre : the rules.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Hermite(1000)
    >>> float(rule.node(0).weight)                  # below the smallest double
    0.0
    >>> x, log_w = rule.piece(0, 1, weights="log")  # but its logarithm is there
    >>> round(float(log_w[0]), 3)
    -1955.235
    """

    __slots__ = ()

    @property
    def exponents(self) -> tuple[float, ...]:
        """The exponents of the weight function's power factors: (alpha,) for x**alpha on
        [0, inf), () for the Hermite rules."""
        return tuple(self._info.exponents(*self._parameters))

    @property
    def domain(self) -> tuple[float, float]:
        """The interval of the nodes: (-inf, inf) or (0.0, inf)."""
        return self._info.domain

    def node(self, i: SupportsIndex, weights: str = "plain") -> Node:
        """Slot i of the whole rule, alone: the node x and its weight in the form asked for.

        Parameters
        ----------
        i : int
            The slot: 0 <= i < n, as an index of :meth:`roots`' arrays (x ascending).
        weights : {"plain", "scaled", "log"}, optional
            The form of the weight (see the class): w itself by default.

        Returns
        -------
        Node
            ``(x, weight)``: bit for bit element i of ``roots(weights=weights)``.

        Raises
        ------
        TypeError
            If i is not an integer.
        IndexError
            If i is out of range.
        ValueError
            If weights is not one of the three forms.

        Examples
        --------
        >>> import lenqua
        >>> lenqua.Hermite(3).node(1)
        Node(x=0.0, weight=1.1816359006036774)
        """
        form = _checks.weight_form(weights)
        i = _checks.slot(self._n, i)
        x, weight = self._compiled.node(i, form)
        return Node(x, weight)

    def piece(
        self, start: SupportsIndex = 0, stop: SupportsIndex | None = None, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray]:
        """Slots start, ..., stop - 1 of the whole rule, made without the rest.

        Parameters
        ----------
        start, stop : int, optional
            The slots, as a Python slice of :meth:`roots`' arrays (x ascending): they must
            satisfy 0 <= start <= stop <= n. By default the whole rule.
        weights : {"plain", "scaled", "log"}, optional
            The form of the weights (see the class): w itself by default.

        Returns
        -------
        x : ndarray of float64, shape (stop - start,)
            The nodes, ascending: bit for bit ``roots()[0][start:stop]``.
        w : ndarray of float64, shape (stop - start,)
            The weights in the form asked for, slot for slot.

        Raises
        ------
        TypeError
            If start or stop is not an integer.
        ValueError
            If start or stop is out of range, the piece has 2**60 nodes or more, or weights is
            not one of the three forms.
        MemoryError
            If the arrays do not fit in memory.

        Examples
        --------
        >>> import lenqua
        >>> x, scaled = lenqua.Hermite(10**6).piece(0, 2, weights="scaled")
        >>> bool(x[0] < -1414.0 and 0.0 < scaled[0] < 1.0)
        True
        """
        form = _checks.weight_form(weights)
        start, stop = _checks.bounds(self._n, start, stop)
        return cast("tuple[FloatArray, FloatArray]", self._compiled.piece(start, stop, form))

    @overload
    def roots(
        self, mu: Literal[False] = False, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray]: ...
    @overload
    def roots(
        self, mu: Literal[True], weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray, float]: ...
    @overload
    def roots(
        self, mu: bool, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray] | tuple[FloatArray, FloatArray, float]: ...

    def roots(
        self, mu: bool = False, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray] | tuple[FloatArray, FloatArray, float]:
        """The whole rule: nodes ascending and weights, as the ``roots_*`` functions.

        Parameters
        ----------
        mu : bool, optional
            Also return :attr:`mass`, the integral of the weight function (SciPy's flag).
        weights : {"plain", "scaled", "log"}, optional
            The form of the weights (see the class): w itself by default.

        Returns
        -------
        x : ndarray of float64, shape (n,)
            The nodes, ascending.
        w : ndarray of float64, shape (n,)
            The weights in the form asked for, slot for slot.
        mu : float
            Only with ``mu=True``: the mass.

        Raises
        ------
        ValueError
            If n > 2**60 - 1, or weights is not one of the three forms.
        MemoryError
            If the arrays do not fit in memory.

        Examples
        --------
        >>> import lenqua
        >>> x, w = lenqua.Hermite(3).roots(weights="scaled")
        >>> x
        array([-1.22474487,  0.        ,  1.22474487])
        >>> w
        array([1.32393118, 1.1816359 , 1.32393118])
        """
        form = _checks.weight_form(weights)
        x, w = self._compiled.piece(0, self._whole_order(), form)
        return (x, w, self.mass) if mu else (x, w)

    def significant(self, threshold: float = _SMALLEST_NORMAL) -> tuple[int, int]:
        """The slots whose weights exceed threshold: one range around the largest weights.

        Parameters
        ----------
        threshold : float, optional
            A bound >= 0 on the plain weights; by default the smallest normal double
            (2.2250738585072014e-308), so the range holds every weight that is a normal double.
            0.0 keeps every weight that does not underflow to zero.

        Returns
        -------
        (start, stop) : tuple of int
            The slots start <= i < stop of the whole rule whose weights exceed threshold, as a
            slice of :meth:`roots`' arrays; start == stop when no weight does.

        Raises
        ------
        TypeError
            If threshold is not a real number.
        ValueError
            If threshold is negative or NaN.

        Notes
        -----
        The weights rise and then fall along the slots, so the range is found by bisection
        from O(log n) single nodes, for any order up to 2**64 - 1. For large n it holds a
        small part of the rule (it grows like sqrt(n) for Hermite).

        Examples
        --------
        >>> import lenqua
        >>> start, stop = lenqua.Hermite(10**8).significant()
        >>> bool(0 < stop - start < 10**6)
        True
        """
        bound = _checks.threshold(threshold)
        start, stop = self._compiled.significant(bound)
        return int(start), int(stop)

    def significant_roots(
        self, threshold: float = _SMALLEST_NORMAL, weights: str = "plain"
    ) -> tuple[FloatArray, FloatArray]:
        """Only the nodes whose weights exceed threshold, and their weights:
        ``piece(*significant(threshold), weights=weights)``.

        Parameters
        ----------
        threshold : float, optional
            As for :meth:`significant`.
        weights : {"plain", "scaled", "log"}, optional
            The form of the weights, as for :meth:`piece`.

        Returns
        -------
        x, w : ndarray of float64
            The nodes of the range, ascending, and their weights: bit for bit that slice of
            the whole rule.

        Raises
        ------
        TypeError, ValueError
            As for :meth:`significant` and :meth:`piece`.

        Examples
        --------
        >>> import lenqua
        >>> x, w = lenqua.Hermite(10**5).significant_roots(1e-300)
        >>> bool(len(x) < 10**5 and w.min() > 1e-300)
        True
        """
        form = _checks.weight_form(weights)
        start, stop = self.significant(threshold)
        return self.piece(start, stop, form)

    # --- the map to another place -------------------------------------------------------------

    def _mapped(
        self,
        x: FloatArray,
        w: FloatArray,
        shift: float,
        scale: float,
        weights: str,
        where: str,
    ) -> tuple[FloatArray, FloatArray]:
        """x, w of this rule (a piece or the whole) moved by y = shift + scale * t, weights
        in the given form (the plain and scaled forms scale alike, log adds the log of the
        factor)."""
        if (shift, scale) == (0.0, 1.0):
            return x, w
        exponents = self.exponents
        if weights != "log":
            # The mass bounds the plain weights only: scaled ones are checked one by one.
            return _mapping.map_rule(
                x, w, shift=shift, scale=scale, exponents=exponents,
                mass=self.mass if weights == "plain" else math.inf, where=where,
            )
        _mapping.move_nodes(x, shift, scale, where)
        w += (1.0 + math.fsum(exponents)) * math.log(scale)
        return x, w

    def _integrate(self, f: Callable[[FloatArray], ArrayLike], shift: float, scale: float,
                   where: str) -> Any:
        """sum(w * f(x)) over the nodes whose weights are not zero, the rule moved by
        y = shift + scale * t."""
        import numpy as np

        self._require_nodes()
        self._whole_order()
        start, stop = self.significant(0.0)
        x, w = self.piece(start, stop)
        x, w = self._mapped(x, w, shift, scale, "plain", where)
        values = np.asarray(f(x))
        if values.ndim == 0 or values.shape[-1] != stop - start:
            raise ValueError(
                "f must return an array whose last axis has the length of its argument "
                f"(got shape {values.shape} for {stop - start} nodes)"
            )
        result = np.sum(w * values, axis=-1)
        return result.item() if result.ndim == 0 else result
