"""The family of Gauss rules as Python objects, and SciPy-compatible ``roots_*`` functions.

Every rule is a class over the same base, :class:`GaussRule`, which is written once: single
pairs, pieces of the whole rule as nodes or as angles, the whole rule, the rule mapped to an
interval, an integrator, and barycentric interpolation weights. A rule class adds only its small
table: its name, its compiled counterpart in ``lenqua._rules``, its parameters, its weight
function (as the exponents of (1 - x)**alpha * (1 + x)**beta) and its fixed end nodes, from
which its degree of exactness, its interval map and its barycentric weights follow.

Arguments are checked here, with lenqua's own messages, before they reach the compiled classes,
which do the work with the interpreter lock released. NumPy is imported by the first call that
needs it, not when ``lenqua`` is imported.
"""

from __future__ import annotations

import math
import numbers
import operator
from collections.abc import Callable
from fractions import Fraction
from typing import (
    TYPE_CHECKING,
    Any,
    ClassVar,
    Literal,
    SupportsIndex,
    TypeAlias,
    TypeVar,
    cast,
    overload,
)

from lenqua import _lenqua, _rules
from lenqua._lenqua import QuadPair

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
    "Jacobi",
    "Legendre",
    "Lobatto",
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

MAX_ORDER = 2**64 - 1
"""The largest order of a rule object: its pairs, pieces and angles (a 64-bit unsigned n)."""

MAX_RULE_ORDER = 2**60 - 1
"""The largest order of a whole rule: an array holds at most 2**60 - 1 doubles."""


# ---------------------------------------------------------------------------------------------
# Argument checks, shared by every rule and function.


def _integer(value: SupportsIndex, name: str) -> int:
    """value as a Python int by operator.index: ints, NumPy integers and bool pass, floats and
    strings do not."""
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer (got {type(value).__name__})") from None


def _order(n: SupportsIndex, low: int, high: int) -> int:
    n = _integer(n, "n")
    if not low <= n <= high:
        raise ValueError(f"n must satisfy {low} <= n <= {high} (got n={n})")
    return n


def _bounds(n: int, start: SupportsIndex, stop: SupportsIndex | None) -> tuple[int, int]:
    start = _integer(start, "start")
    stop = n if stop is None else _integer(stop, "stop")
    if not 0 <= start <= stop <= n:
        raise ValueError(
            "start and stop must satisfy 0 <= start <= stop <= n "
            f"(got n={n}, start={start}, stop={stop})"
        )
    return start, stop


def _real(value: float, name: str) -> float:
    """value as a float, refusing what is not a real number with TypeError."""
    if not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number (got {type(value).__name__})")
    try:
        return float(value)
    except OverflowError:  # an int beyond the double range
        return math.inf if value > 0 else -math.inf


def _exponent(value: float, name: str, low: float) -> float:
    result = _real(value, name)
    if not (math.isfinite(result) and result > low):
        raise ValueError(f"{name} must be finite and > {low} (got {name}={result!r})")
    return result


def _interval(a: float, b: float) -> tuple[float, float]:
    for value in (a, b):
        if not isinstance(value, numbers.Real):
            raise TypeError(f"a and b must be real numbers (got {type(value).__name__})")
    a, b = float(a), float(b)
    if not (math.isfinite(a) and math.isfinite(b)):
        raise ValueError(f"a and b must be finite (got a={a!r}, b={b!r})")
    return a, b


def _power(size: float, alpha: float, beta: float) -> float:
    """size**(1 + alpha + beta) for size >= 0. An integral exponent is used as such (so weight 1
    scales by size itself, and the Chebyshev weight of the first kind by exactly 1); otherwise
    size * size**alpha * size**beta, each power with an exact exponent, so that the result is
    within a few ulps however large |log(size)| is (a rounded sum of the exponents would be off
    by |log(size)| times its rounding). The exponent is summed once only where the factors
    overflow or underflow on their own."""
    exponent = 1 + Fraction(alpha) + Fraction(beta)
    try:
        if exponent.denominator == 1:
            return math.pow(size, int(exponent))
        if size == 0.0:
            return 0.0  # the caller refuses negative exponents here
        result = size * math.pow(size, alpha) * math.pow(size, beta)
        if not 0.0 < result < math.inf:
            result = math.pow(size, float(exponent))
        return result
    except OverflowError:
        return math.inf


# ---------------------------------------------------------------------------------------------
# The generic rule.


class GaussRule:
    """The n-point rule of one kind: the base class of every rule of lenqua.

    A rule object holds its order and parameters, checked when it is made; its methods compute
    in C++ what they return. Each node k = 1, ..., n is numbered by ascending angle theta,
    x = cos(theta), so node 1 is the one nearest x = +1; arrays of nodes x come in ascending
    order, so slot s (from 0) holds node k = n - s. Objects are immutable, hashable, comparable
    and picklable, and may be shared between threads.

    Attributes
    ----------
    name : str
        The rule's name, as the command-line tool's ``--rule`` takes it.
    weight_function : str
        The weight function on [-1, 1], as a Python expression in x and the parameters.

    See Also
    --------
    Legendre, Lobatto, Radau, Jacobi, Gegenbauer, ChebyshevT : the rules.

    Notes
    -----
    Every weight function of the family is (1 - x)**alpha * (1 + x)**beta for the
    :attr:`exponents` (alpha, beta), and each rule may fix nodes at the ends -1 and +1 (Lobatto
    fixes both, Radau one). A rule with f fixed ends is exact for polynomials of degree up to
    2n - 1 - f.

    Orders: a rule object takes 0 <= n <= 2**64 - 1 (less for rules with fixed ends), and so do
    :meth:`pair`, :meth:`piece` and :meth:`theta`; what makes the whole rule (:meth:`roots`,
    :meth:`rule`, :meth:`integrate`, :meth:`barycentric`) takes n <= 2**60 - 1 and may raise
    MemoryError.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Legendre(3)
    >>> rule
    Legendre(3)
    >>> rule.n, rule.degree, rule.mass
    (3, 5, 2.0)
    >>> rule.pair(1)
    <QuadPair theta=0.684719, weight=0.555556>
    >>> x, w = rule.roots()
    >>> x
    array([-0.77459667,  0.        ,  0.77459667])
    """

    __slots__ = ("_compiled", "_n")

    name: ClassVar[str]
    weight_function: ClassVar[str]
    # The rule's table: the class of lenqua._rules that computes it, the least order it has,
    # the exponents of its weight function (unless they depend on its parameters), and its
    # fixed end nodes (unless they depend on its parameters).
    _compiled_class: ClassVar[str]
    _min_order: ClassVar[int] = 0
    _exponents: ClassVar[tuple[float, float]] = (0.0, 0.0)
    _fixed: ClassVar[tuple[int, ...]] = ()

    def __init__(self, n: SupportsIndex) -> None:
        if type(self) is GaussRule:
            raise TypeError("GaussRule is the base of the rules; make one of its subclasses")
        self._n = _order(n, self._min_order, MAX_ORDER)
        compiled = getattr(_rules, self._compiled_class)
        self._compiled: Any = compiled(self._n, *self.parameters.values())

    # --- the rule's description -------------------------------------------------------------

    @property
    def parameters(self) -> dict[str, float]:
        """The rule's parameters beside n, by name, in the order the constructor takes them."""
        return {}

    @property
    def n(self) -> int:
        """The order: the number of nodes."""
        return self._n

    @property
    def exponents(self) -> tuple[float, float]:
        """(alpha, beta): the weight function is (1 - x)**alpha * (1 + x)**beta on [-1, 1]."""
        return self._exponents

    @property
    def fixed_nodes(self) -> tuple[int, ...]:
        """The ends of [-1, 1] that are nodes of the rule whatever its order."""
        return self._fixed

    @property
    def degree(self) -> int:
        """The degree of exactness: 2n - 1 less the number of fixed nodes. The rule integrates
        every polynomial of this degree or less exactly against its weight function."""
        return 2 * self._n - 1 - len(self.fixed_nodes)

    @property
    def mass(self) -> float:
        """The integral of the weight function over [-1, 1]: the sum of the exact weights,
        rounded once to a double."""
        return cast(float, self._compiled.mass)

    def _mirror(self) -> GaussRule:
        """The rule for the mirrored weight function x -> -x: the same rule when symmetric."""
        return self

    # --- value semantics ---------------------------------------------------------------------

    def _key(self) -> tuple[Any, ...]:
        return (type(self), self._n, *self.parameters.values())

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
        return (type(self), (self._n, *self.parameters.values()))

    # --- single pairs, pieces and angles -----------------------------------------------------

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
        arrays of :meth:`piece` may hold a node more accurate than that near the ends (each rule
        says how it computes x).

        Examples
        --------
        >>> import lenqua
        >>> p = lenqua.Legendre(2**64 - 1).pair(1)
        >>> p.theta, p.weight
        (1.3036585470512109e-19, 2.1807657677258107e-38)
        """
        k = _integer(k, "k")
        if not 1 <= k <= self._n:
            raise IndexError(f"k must satisfy 1 <= k <= n (got n={self._n}, k={k})")
        theta, weight = self._compiled.pair(k)
        return QuadPair(theta, weight)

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
        start, stop = _bounds(self._n, start, stop)
        return cast("tuple[FloatArray, FloatArray]", self._compiled.piece(start, stop))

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
        start, stop = _bounds(self._n, start, stop)
        return cast("tuple[FloatArray, FloatArray]", self._compiled.angles(start, stop))

    # --- whole rules -------------------------------------------------------------------------

    def _whole_order(self) -> int:
        if self._n > MAX_RULE_ORDER:
            raise ValueError(
                f"n must satisfy {self._min_order} <= n <= {MAX_RULE_ORDER} (got n={self._n}) "
                f"for a whole rule; pieces and pairs take n up to {MAX_ORDER}"
            )
        return self._n

    def _whole(self) -> tuple[FloatArray, FloatArray]:
        return cast("tuple[FloatArray, FloatArray]", self._compiled.piece(0, self._n))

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
        """The whole rule on [-1, 1]: nodes ascending and weights, as the ``roots_*`` functions.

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
        self._whole_order()
        x, w = self._whole()
        return (x, w, self.mass) if mu else (x, w)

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
        With h = (b - a) / 2 and m = (a + b) / 2, the rule t, v of :meth:`roots` is mapped by
        ``x = m + h * t`` and ``w = v * sign(h) * abs(h)**(1 + alpha + beta)``, each operation rounded on
        its own (for 1 + alpha + beta = 1 a single product h * v); nodes that rounding would
        put outside [a, b] are clipped to it. On [-1, 1] the arrays are exactly those of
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
        import numpy as np

        a, b = _interval(a, b)
        power = 1.0 + sum(self.exponents)
        if a == b and power < 0:
            raise ValueError(
                f"the interval [{a!r}, {b!r}] is a point, where the weights of this rule are "
                f"infinite (1 + alpha + beta = {power!r} < 0)"
            )
        x, w = self.roots()
        if (a, b) == (-1.0, 1.0):
            return x, w
        # Halving is exact, so each is rounded once; the fallback serves when b - a or a + b
        # overflows, where the halves are exact as well.
        width, total = b - a, a + b
        half = 0.5 * width if math.isfinite(width) else 0.5 * b - 0.5 * a
        mid = 0.5 * total if math.isfinite(total) else 0.5 * a + 0.5 * b
        scale = math.copysign(_power(abs(half), *self.exponents), half)
        # Every weight is below the mass, so only a scale beyond 1 can overflow one of them.
        if not math.isfinite(scale * self.mass) and not math.isfinite(
            scale * (float(np.max(w)) if w.size else 0.0)
        ):
            raise OverflowError(
                f"the weights on [{a!r}, {b!r}] exceed the largest double "
                f"(|b - a| / 2 = {abs(half)!r} to the power 1 + alpha + beta = {power!r})"
            )
        # In place: the arrays are this call's own, and a large rule should not be held twice.
        x *= half
        x += mid
        np.clip(x, min(a, b), max(a, b), out=x)
        w *= scale
        return x, w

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
        import numpy as np

        if self._n < 1:
            raise ValueError(f"n must be at least 1 (got n={self._n})")
        x, w = self.rule(a, b)
        values = np.asarray(f(x))
        if values.ndim == 0 or values.shape[-1] != self._n:
            raise ValueError(
                f"f must return an array whose last axis has length n={self._n} "
                f"(got shape {values.shape})"
            )
        result = np.sum(w * values, axis=-1)
        return result.item() if result.ndim == 0 else result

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


# ---------------------------------------------------------------------------------------------
# The rules: each one's table.


class Legendre(GaussRule):
    """The n-point Gauss-Legendre rule: weight 1 on [-1, 1].

    Nodes are the zeros of the Legendre polynomial P_n; exact for polynomials of degree up to
    2n - 1. Orders up to 100 come from tables of the exact rules (each angle and weight the
    nearest double), higher orders from an asymptotic expansion in constant time per node;
    x = cos(theta) bit for bit. The rule is symmetric bit for bit, but for the middle node of
    odd orders, which is cos(pi/2) = 6.1e-17 as the double pi/2 gives it.

    Parameters
    ----------
    n : int
        The number of nodes: 0 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1). Anything
        ``operator.index`` accepts, bool included (as 0 or 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_legendre : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Legendre(10**18)
    >>> rule.pair(1).theta
    2.404825557695773e-18
    >>> x, w = rule.piece(0, 2)  # the two nodes nearest x = -1
    >>> x
    array([-1., -1.])
    """

    __slots__ = ()
    name = "legendre"
    weight_function = "1"
    _compiled_class = "Legendre"

    def _whole(self) -> tuple[FloatArray, FloatArray]:
        return roots_legendre(self._n)


class Lobatto(GaussRule):
    """The n-point Gauss-Lobatto-Legendre rule: weight 1, nodes at -1 and +1.

    Nodes are x = -1, x = +1 and the n - 2 zeros of P'_{n-1}; weights 2 / (n (n - 1)
    P_{n-1}(x_k)**2), at the ends 2 / (n (n - 1)). Exact for polynomials of degree up to
    2n - 3. The grid of spectral-element methods. The rule is exactly symmetric.

    Parameters
    ----------
    n : int
        The number of nodes: 2 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_lobatto : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.Lobatto(4).roots()
    >>> x
    array([-1.       , -0.4472136,  0.4472136,  1.       ])
    >>> w
    array([0.16666667, 0.83333333, 0.83333333, 0.16666667])
    """

    __slots__ = ()
    name = "lobatto"
    weight_function = "1"
    _compiled_class = "Lobatto"
    _min_order = 2
    _fixed = (-1, 1)


class Radau(GaussRule):
    """The n-point Gauss-Radau-Legendre rule: weight 1, one node fixed at an end.

    With ``end=-1`` the nodes are x = -1 and the zeros of (P_{n-1}(x) + P_n(x)) / (1 + x);
    weights (1 - x_k) / (n**2 P_{n-1}(x_k)**2), at the end 2 / n**2. With ``end=+1`` the rule
    is the exact mirror (x -> -x, weights reversed, bit for bit). Exact for polynomials of
    degree up to 2n - 2. The stages of Radau IIA methods are its nodes with ``end=+1``,
    mapped to [0, 1].

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).
    end : {-1, 1}, optional
        The fixed node; -1 by default.

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range or end is neither -1 nor +1.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_radau : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.Radau(3, end=1).rule(0.0, 1.0)  # the Radau IIA stages of order 5
    >>> x
    array([0.15505103, 0.64494897, 1.        ])
    >>> w
    array([0.37640306, 0.51248583, 0.11111111])
    """

    __slots__ = ("_end",)
    name = "radau"
    weight_function = "1"
    _compiled_class = "Radau"
    _min_order = 1
    _fixed = (-1,)

    def __init__(self, n: SupportsIndex, end: int = -1) -> None:
        if isinstance(end, bool) or end not in (-1, 1):
            raise ValueError(f"end must be -1 or 1 (got end={end!r})")
        self._end = int(end)
        super().__init__(n)

    @property
    def end(self) -> int:
        """The fixed node, -1 or +1."""
        return self._end

    @property
    def parameters(self) -> dict[str, float]:
        return {"end": self._end}

    @property
    def fixed_nodes(self) -> tuple[int, ...]:
        return (self._end,)

    def _mirror(self) -> GaussRule:
        return Radau(self._n, -self._end)


class Jacobi(GaussRule):
    """The n-point Gauss-Jacobi rule: weight (1 - x)**alpha * (1 + x)**beta on [-1, 1].

    Nodes are the zeros of the Jacobi polynomial P_n^(alpha, beta); exact for polynomials of
    degree up to 2n - 1 against the weight. Any real alpha, beta > -1: endpoint singularities,
    expectations of Beta distributions (see :meth:`GaussRule.integrate`). The rules for
    (alpha, beta) and (beta, alpha) are exact mirrors, and alpha = beta gives an exactly
    symmetric rule. Each node's x is computed from its distance to the nearer end in
    extended precision, so it may differ from cos(theta) of the rounded angle by up to 4.4e-16,
    being the more accurate of the two.

    Parameters
    ----------
    n : int
        The number of nodes: 0 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).
    alpha, beta : float
        The exponents: finite and > -1.

    Raises
    ------
    TypeError
        If n is not an integer or alpha or beta is not a real number.
    ValueError
        If n is out of range or alpha or beta is refused.
    OverflowError
        If the mass, the integral of the weight function, exceeds the largest double (from
        about alpha = 1038 with beta = 1/2). Weights below the smallest double come back as
        zero (or subnormal).

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_jacobi : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Jacobi(3, 0.5, -0.5)
    >>> rule.exponents, rule.degree
    ((0.5, -0.5), 5)
    >>> x, w = rule.roots()
    >>> x
    array([-0.90096887, -0.22252093,  0.6234898 ])
    >>> rule.mass  # the integral of the weight function
    3.141592653589793
    """

    __slots__ = ("_alpha", "_beta")
    name = "jacobi"
    weight_function = "(1 - x)**alpha * (1 + x)**beta"
    _compiled_class = "Jacobi"

    def __init__(self, n: SupportsIndex, alpha: float, beta: float) -> None:
        self._alpha = _exponent(alpha, "alpha", -1.0)
        self._beta = _exponent(beta, "beta", -1.0)
        super().__init__(n)

    @property
    def alpha(self) -> float:
        """The exponent of (1 - x)."""
        return self._alpha

    @property
    def beta(self) -> float:
        """The exponent of (1 + x)."""
        return self._beta

    @property
    def parameters(self) -> dict[str, float]:
        return {"alpha": self._alpha, "beta": self._beta}

    @property
    def exponents(self) -> tuple[float, float]:
        return (self._alpha, self._beta)

    def _mirror(self) -> GaussRule:
        return Jacobi(self._n, self._beta, self._alpha)


class Gegenbauer(GaussRule):
    """The n-point Gauss-Gegenbauer rule: weight (1 - x**2)**(alpha - 1/2) on [-1, 1].

    The Jacobi rule with both exponents alpha - 1/2 (so alpha = 0 is the Chebyshev rule of the
    first kind and alpha = 1/2 the Legendre rule); nodes are the zeros of the Gegenbauer
    polynomial C_n^(alpha). Exact for polynomials of degree up to 2n - 1 against the weight;
    exactly symmetric.

    Parameters
    ----------
    n : int
        The number of nodes: 0 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).
    alpha : float
        The parameter: finite and > -1/2.

    Raises
    ------
    TypeError
        If n is not an integer or alpha is not a real number.
    ValueError
        If n is out of range or alpha is refused.
    OverflowError
        If the mass exceeds the largest double.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_gegenbauer : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> rule = lenqua.Gegenbauer(4, 1.0)  # weight sqrt(1 - x**2)
    >>> rule.exponents
    (0.5, 0.5)
    >>> rule.roots()[0]
    array([-0.80901699, -0.30901699,  0.30901699,  0.80901699])
    """

    __slots__ = ("_alpha",)
    name = "gegenbauer"
    weight_function = "(1 - x**2)**(alpha - 1/2)"
    _compiled_class = "Gegenbauer"

    def __init__(self, n: SupportsIndex, alpha: float) -> None:
        self._alpha = _exponent(alpha, "alpha", -0.5)
        super().__init__(n)

    @property
    def alpha(self) -> float:
        """The Gegenbauer parameter: the weight is (1 - x**2)**(alpha - 1/2)."""
        return self._alpha

    @property
    def parameters(self) -> dict[str, float]:
        return {"alpha": self._alpha}

    @property
    def exponents(self) -> tuple[float, float]:
        return (self._alpha - 0.5, self._alpha - 0.5)


class ChebyshevT(GaussRule):
    """The n-point Gauss-Chebyshev rule of the first kind: weight 1 / sqrt(1 - x**2).

    Nodes cos((2k - 1) pi / (2n)), every weight pi / n (rounded once); exact for polynomials of
    degree up to 2n - 1 against the weight. Every node and weight from its closed form, within
    4.5e-16 absolute (nodes) and relative (weights) of the exact value.

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_chebyt : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.ChebyshevT(3).roots()
    >>> x
    array([-0.8660254,  0.       ,  0.8660254])
    >>> w
    array([1.04719755, 1.04719755, 1.04719755])
    """

    __slots__ = ()
    name = "chebyt"
    weight_function = "1 / sqrt(1 - x**2)"
    _compiled_class = "ChebyshevT"
    _min_order = 1
    _exponents = (-0.5, -0.5)


class ChebyshevU(GaussRule):
    """The n-point Gauss-Chebyshev rule of the second kind: weight sqrt(1 - x**2).

    Nodes cos(k pi / (n + 1)), weights pi / (n + 1) sin(k pi / (n + 1))**2; exact for
    polynomials of degree up to 2n - 1 against the weight.

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_chebyu : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.ChebyshevU(3).roots()
    >>> x
    array([-0.70710678,  0.        ,  0.70710678])
    >>> w
    array([0.39269908, 0.78539816, 0.39269908])
    """

    __slots__ = ()
    name = "chebyu"
    weight_function = "sqrt(1 - x**2)"
    _compiled_class = "ChebyshevU"
    _min_order = 1
    _exponents = (0.5, 0.5)


class ChebyshevV(GaussRule):
    """The n-point Gauss-Chebyshev rule of the third kind: weight sqrt((1 + x) / (1 - x)).

    Nodes cos((k - 1/2) pi / (n + 1/2)); exact for polynomials of degree up to 2n - 1 against
    the weight. The exact mirror of :class:`ChebyshevW`.

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_chebyv : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.ChebyshevV(2).roots()
    >>> x
    array([-0.30901699,  0.80901699])
    >>> w
    array([0.86831485, 2.2732778 ])
    """

    __slots__ = ()
    name = "chebyv"
    weight_function = "sqrt((1 + x) / (1 - x))"
    _compiled_class = "ChebyshevV"
    _min_order = 1
    _exponents = (-0.5, 0.5)

    def _mirror(self) -> GaussRule:
        return ChebyshevW(self._n)


class ChebyshevW(GaussRule):
    """The n-point Gauss-Chebyshev rule of the fourth kind: weight sqrt((1 - x) / (1 + x)).

    Nodes cos(k pi / (n + 1/2)); exact for polynomials of degree up to 2n - 1 against the
    weight. The exact mirror of :class:`ChebyshevV`.

    Parameters
    ----------
    n : int
        The number of nodes: 1 <= n <= 2**64 - 1 (whole rules up to 2**60 - 1).

    Raises
    ------
    TypeError
        If n is not an integer.
    ValueError
        If n is out of range.

    See Also
    --------
    GaussRule : the methods every rule has.
    roots_chebyw : the whole rule as arrays.

    Examples
    --------
    >>> import lenqua
    >>> x, w = lenqua.ChebyshevW(2).roots()
    >>> x
    array([-0.80901699,  0.30901699])
    """

    __slots__ = ()
    name = "chebyw"
    weight_function = "sqrt((1 - x) / (1 + x))"
    _compiled_class = "ChebyshevW"
    _min_order = 1
    _exponents = (0.5, -0.5)

    def _mirror(self) -> GaussRule:
        return ChebyshevV(self._n)


RULES: dict[str, type[GaussRule]] = {
    cls.name: cls
    for cls in (
        Legendre,
        Lobatto,
        Radau,
        Jacobi,
        Gegenbauer,
        ChebyshevT,
        ChebyshevU,
        ChebyshevV,
        ChebyshevW,
    )
}
"""The rule classes by name (the command-line tool's ``--rule``)."""


# ---------------------------------------------------------------------------------------------
# The whole rules as functions, with SciPy's signatures.

_Function = TypeVar("_Function", bound=Callable[..., Any])
_Pair: TypeAlias = "tuple[FloatArray, FloatArray]"
_Triple: TypeAlias = "tuple[FloatArray, FloatArray, float]"

_ROOTS_DOC = """The n-point {title} rule on [-1, 1]: nodes ascending and weights.

{compatibility} The same as ``{cls}({arguments}).roots(mu)``.

Parameters
----------
n : int
    The number of nodes: {low} <= n <= 2**60 - 1. Anything ``operator.index`` accepts (Python
    and NumPy integers, and bool as 0 or 1); floats are refused, integral ones too.
{parameters}mu : bool, optional
    Also return the integral of the weight function {weight} over [-1, 1].

Returns
-------
x : ndarray of float64, shape (n,)
    The nodes, ascending.
w : ndarray of float64, shape (n,)
    The weights, slot for slot: ``sum(w * f(x))`` is exact for polynomials f of degree up to
    {degree} (times the weight function).
mu : float
    Only with ``mu=True``: the integral of the weight function, the sum of the exact weights
    rounded once.

Raises
------
TypeError
    If n is not an integer{type_error}.
ValueError
    If n is out of range{value_error}.
MemoryError
    If the arrays do not fit in memory.

See Also
--------
{cls} : the rule as an object: single pairs, pieces and angles of any order up to 2**64 - 1,
    intervals, integration, barycentric weights.

Examples
--------
{examples}"""

_SCIPY = (
    "Takes and returns what ``scipy.special.{name}`` does, so code written for SciPy switches "
    "by changing its import; with lenqua's own messages for refused arguments."
)
_NO_SCIPY = "SciPy has no such function; this one has the signature of the others."


def _document(
    cls: type[GaussRule],
    title: str,
    *,
    parameters: str = "",
    examples: str,
    in_scipy: bool = True,
) -> Callable[[_Function], _Function]:
    """Fills a roots_* function's docstring from its rule's table."""

    def decorate(function: _Function) -> _Function:
        names = [line.split(" : ")[0] for line in parameters.splitlines() if " : " in line]
        function.__doc__ = _ROOTS_DOC.format(
            title=title,
            compatibility=(_SCIPY if in_scipy else _NO_SCIPY).format(name=function.__name__),
            cls=cls.__name__,
            arguments=", ".join(["n", *names]),
            low=cls._min_order,
            parameters=parameters,
            weight=cls.weight_function,
            degree=f"2n - {1 + len(cls._fixed)}",
            type_error=" or a parameter is not a real number" if parameters else "",
            value_error=" or a parameter is refused" if parameters else "",
            examples=examples,
        )
        return function

    return decorate


def _roots(cls: type[GaussRule], n: SupportsIndex, mu: bool, *parameters: Any) -> _Pair | _Triple:
    # The whole rule's limit first, so that every refused order gets the same message.
    n = _order(n, cls._min_order, MAX_RULE_ORDER)
    make = cast("Callable[..., GaussRule]", cls)
    return make(n, *parameters).roots(bool(mu))


# The overloads tell type checkers which of the two results mu gives.


@overload
def roots_legendre(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_legendre(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_legendre(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    Legendre,
    "Gauss-Legendre",
    examples="""\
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
def roots_legendre(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    # The exactly symmetric rule of the class; lenqua._lenqua.roots_legendre keeps its own bits.
    n = _order(n, 0, MAX_RULE_ORDER)
    x, w = _rules.Legendre(n).piece(0, n)
    return (x, w, _LEGENDRE_MASS) if mu else (x, w)


_LEGENDRE_MASS = _rules.Legendre(0).mass


@overload
def roots_lobatto(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_lobatto(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_lobatto(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    Lobatto,
    "Gauss-Lobatto-Legendre",
    in_scipy=False,
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_lobatto(5)
>>> x
array([-1.        , -0.65465367,  0.        ,  0.65465367,  1.        ])
>>> w
array([0.1       , 0.54444444, 0.71111111, 0.54444444, 0.1       ])""",
)
def roots_lobatto(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    return _roots(Lobatto, n, mu)


@overload
def roots_radau(n: SupportsIndex, end: int = -1, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_radau(n: SupportsIndex, end: int = -1, *, mu: Literal[True]) -> _Triple: ...
@overload
def roots_radau(n: SupportsIndex, end: int, mu: Literal[True]) -> _Triple: ...
@overload
def roots_radau(n: SupportsIndex, end: int = -1, mu: bool = False) -> _Pair | _Triple: ...
@_document(
    Radau,
    "Gauss-Radau-Legendre",
    in_scipy=False,
    parameters="""\
end : {-1, 1}, optional
    The fixed node; -1 by default. The rule with end +1 is the exact mirror of the other.
""",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_radau(3)
>>> x
array([-1.        , -0.28989795,  0.68989795])
>>> w
array([0.22222222, 1.02497165, 0.75280613])
>>> lenqua.roots_radau(3, end=1)[0]
array([-0.68989795,  0.28989795,  1.        ])""",
)
def roots_radau(n: SupportsIndex, end: int = -1, mu: bool = False) -> _Pair | _Triple:
    return _roots(Radau, n, mu, end)


@overload
def roots_jacobi(
    n: SupportsIndex, alpha: float, beta: float, mu: Literal[False] = False
) -> _Pair: ...
@overload
def roots_jacobi(n: SupportsIndex, alpha: float, beta: float, mu: Literal[True]) -> _Triple: ...
@overload
def roots_jacobi(n: SupportsIndex, alpha: float, beta: float, mu: bool) -> _Pair | _Triple: ...
@_document(
    Jacobi,
    "Gauss-Jacobi",
    parameters="""\
alpha, beta : float
    The exponents of (1 - x) and (1 + x): finite and > -1.
""",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_jacobi(3, 1.0, 0.0)
>>> x
array([-0.82282408, -0.18106627,  0.57531892])
>>> x, w, mu = lenqua.roots_jacobi(3, 1.0, 0.0, mu=True)
>>> mu  # the integral of 1 - x over [-1, 1]
2.0""",
)
def roots_jacobi(n: SupportsIndex, alpha: float, beta: float, mu: bool = False) -> _Pair | _Triple:
    return _roots(Jacobi, n, mu, alpha, beta)


@overload
def roots_gegenbauer(n: SupportsIndex, alpha: float, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_gegenbauer(n: SupportsIndex, alpha: float, mu: Literal[True]) -> _Triple: ...
@overload
def roots_gegenbauer(n: SupportsIndex, alpha: float, mu: bool) -> _Pair | _Triple: ...
@_document(
    Gegenbauer,
    "Gauss-Gegenbauer",
    parameters="""\
alpha : float
    The parameter: finite and > -1/2. The weight is that of the Jacobi rule with both
    exponents alpha - 1/2.
""",
    examples="""\
>>> import lenqua
>>> x, w, mu = lenqua.roots_gegenbauer(3, 1.0, mu=True)  # weight sqrt(1 - x**2)
>>> x
array([-0.70710678,  0.        ,  0.70710678])
>>> mu
1.5707963267948966""",
)
def roots_gegenbauer(n: SupportsIndex, alpha: float, mu: bool = False) -> _Pair | _Triple:
    return _roots(Gegenbauer, n, mu, alpha)


@overload
def roots_chebyt(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyt(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyt(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    ChebyshevT,
    "Gauss-Chebyshev (first kind)",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_chebyt(4)
>>> x
array([-0.92387953, -0.38268343,  0.38268343,  0.92387953])
>>> w
array([0.78539816, 0.78539816, 0.78539816, 0.78539816])""",
)
def roots_chebyt(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    return _roots(ChebyshevT, n, mu)


@overload
def roots_chebyu(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyu(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyu(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    ChebyshevU,
    "Gauss-Chebyshev (second kind)",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_chebyu(3)
>>> x
array([-0.70710678,  0.        ,  0.70710678])
>>> w
array([0.39269908, 0.78539816, 0.39269908])""",
)
def roots_chebyu(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    return _roots(ChebyshevU, n, mu)


@overload
def roots_chebyv(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyv(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyv(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    ChebyshevV,
    "Gauss-Chebyshev (third kind)",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_chebyv(2)
>>> x
array([-0.30901699,  0.80901699])""",
)
def roots_chebyv(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    return _roots(ChebyshevV, n, mu)


@overload
def roots_chebyw(n: SupportsIndex, mu: Literal[False] = False) -> _Pair: ...
@overload
def roots_chebyw(n: SupportsIndex, mu: Literal[True]) -> _Triple: ...
@overload
def roots_chebyw(n: SupportsIndex, mu: bool) -> _Pair | _Triple: ...
@_document(
    ChebyshevW,
    "Gauss-Chebyshev (fourth kind)",
    examples="""\
>>> import lenqua
>>> x, w = lenqua.roots_chebyw(2)
>>> x
array([-0.80901699,  0.30901699])""",
)
def roots_chebyw(n: SupportsIndex, mu: bool = False) -> _Pair | _Triple:
    return _roots(ChebyshevW, n, mu)
