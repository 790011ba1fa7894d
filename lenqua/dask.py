"""lenqua's rules and integrals as Dask graphs: for rules too large for one machine.

Every node of a rule can be computed on its own, so a rule splits into chunks that need no
communication at all. ``rule`` gives the nodes and weights as two lazy ``dask.array`` arrays;
``integrate`` gives the integral as a lazy sum with one task per chunk and a fixed tree of
partial sums, never through an array of the whole rule. Each task carries only the rule's name,
parameters, order, interval and slot range, so the graph of a 10**12-node rule is small; the
chunks it computes are bit for bit the matching slices of the whole rule.

The graphs run on any Dask scheduler: the local ones (threads, processes, synchronous), a
``distributed.LocalCluster``, or a cluster reached through ``distributed.Client``; the workers
need lenqua installed. Each task runs lenqua's loop on one thread: Dask runs chunks in parallel
(a worker runs ``nthreads`` tasks at once, which lenqua's compiled code lets run truly in
parallel), so a worker uses as many cores as it has threads and never more.

Importing ``lenqua`` does not import Dask; importing this module does.
"""

from __future__ import annotations

import inspect
import math
import numbers
import operator
import threading
from collections.abc import Callable, Sequence
from typing import TYPE_CHECKING, Any, cast

import numpy as np

try:
    import threadpoolctl  # type: ignore[import-untyped]
    from dask.array.core import Array
    from dask.base import tokenize
    from dask.delayed import Delayed
    from dask.highlevelgraph import HighLevelGraph
except ImportError as error:
    raise ImportError(
        "lenqua.dask needs Dask and threadpoolctl: install the Debian packages python3-dask, "
        "python3-distributed and python3-threadpoolctl, or run "
        "`pip install dask distributed threadpoolctl`"
    ) from error

from lenqua import _checks, _mapping, family
from lenqua._base import GaussRule, IntervalRule
from lenqua._checks import MAX_ORDER
from lenqua._registry import REGISTRY

if TYPE_CHECKING:
    from numpy.typing import ArrayLike, NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["DEFAULT_CHUNK", "MAX_ARRAY_ORDER", "default_chunk", "integrate", "rule"]

# Large enough that Dask's cost per task is small beside a chunk's work, small enough that a
# worker thread holds a chunk's arrays easily (docs/cluster.md has the measurements).
DEFAULT_CHUNK = 10**7
# Above 10**12 nodes the default chunk grows so that a graph keeps at most this many chunks.
DEFAULT_MAX_CHUNKS = 10**5
# No graph is built with more chunks than this: its tasks would not fit a scheduler anyway.
MAX_CHUNKS = 2**22
# Dask computes the shapes of slices in double precision, exact for lengths up to 2**53: a chunk
# of 2**53 + 1 nodes already gets wrong shapes. Up to this order every index and every length is
# exact; the array path refuses larger orders.
MAX_ARRAY_ORDER = 2**53
# Partial sums are combined this many at a time, in a fixed pairwise order.
TREE_WIDTH = 8


def default_chunk(n: int) -> int:
    """The number of nodes per chunk that ``rule`` and ``integrate`` use for order n by default:
    ``DEFAULT_CHUNK``, or more for orders above ``DEFAULT_CHUNK * DEFAULT_MAX_CHUNKS`` so that
    there are at most ``DEFAULT_MAX_CHUNKS`` chunks."""
    n = operator.index(n)
    return max(DEFAULT_CHUNK, -(-n // DEFAULT_MAX_CHUNKS))


# The rules a graph can hold: every rule of the registry. Those on [-1, 1] map to an interval
# [a, b]; those on the real line or [0, inf) stay on their own domain (a and b name it).
RULES = tuple(REGISTRY)

# A task names its rule by (name, parameters): its name in the registry, and the keyword
# arguments of its class beside n.
Spec = tuple[str, tuple[tuple[str, Any], ...]]


def _rule_spec(name: str, params: dict[str, Any]) -> Spec:
    if not isinstance(name, str) or name not in RULES:
        raise ValueError(f"rule must be one of {', '.join(map(repr, RULES))} (got {name!r})")
    signature = inspect.signature(family.RULES[name])
    try:
        signature.bind(0, **params)
    except TypeError as error:
        names = ", ".join(list(signature.parameters)[1:]) or "none"
        raise TypeError(f"rule {name!r} takes the parameters: {names} ({error})") from None
    return name, tuple(sorted(params.items()))


def _make(spec: Spec, n: int) -> GaussRule:
    name, params = spec
    make = cast("Callable[..., GaussRule]", family.RULES[name])
    return make(n, **dict(params))


def _ends(name: str, a: float | None, b: float | None) -> tuple[float, float]:
    """The ends of the domain: [a, b] for a rule on [-1, 1] ([-1, 1] when None); for a rule on
    an unbounded interval its own domain, which a and b may only name."""
    domain = REGISTRY[name].domain
    a = domain[0] if a is None else a
    b = domain[1] if b is None else b
    if not REGISTRY[name].on_interval:
        a, b = _checks.real(a, "a"), _checks.real(b, "b")
        if (a, b) != domain:
            raise ValueError(
                f"rule {name!r} integrates over {REGISTRY[name].domain_text}: a and b must be "
                f"{domain[0]!r} and {domain[1]!r} or None (got a={a!r}, b={b!r})"
            )
    return a, b


def _on_interval(rule: GaussRule, start: int, stop: int, a: float, b: float) -> Any:
    """Slots start ... stop - 1 of the rule on [a, b], mapped by the function that maps the
    whole rule, element by element: bit for bit the slice of ``rule.rule(a, b)``; a rule on
    an unbounded interval stays on its own, bit for bit the slice of ``rule.roots()``."""
    if not isinstance(rule, IntervalRule):
        return rule.piece(start, stop)
    place = _mapping.interval_map(a, b, rule.exponents)
    x, w = rule.piece(start, stop)
    return _mapping.to_interval(x, w, place, rule.exponents, rule.mass)


# Up to this order the weights' overflow on [a, b] is checked on the whole rule, as the rule
# itself checks it; above, against the total weight, which bounds every weight.
EXACT_OVERFLOW_CHECK = 2**16


def _check_weights(rule: IntervalRule, a: float, b: float) -> None:
    """OverflowError here, before any task, if the weights on [a, b] exceed the largest double
    (an empty chunk has no weight to find it by)."""
    place = _mapping.interval_map(a, b, rule.exponents)
    try:
        # The total weight mapped: beyond every weight, so within range means all are.
        _mapping.to_interval(np.zeros(1), np.array([rule.mass]), place, rule.exponents,
                             rule.mass)
    except OverflowError as error:
        if rule.n > EXACT_OVERFLOW_CHECK:
            raise OverflowError(f"{error}, for the total weight {rule.mass!r}") from None
        rule.rule(a, b)  # the weights themselves, as the local rule checks them


def _chunk_sizes(n: int, chunks: Any) -> tuple[int, ...]:
    """The chunk lengths for order n: from "auto", one length, or all of them."""
    if isinstance(chunks, str):
        if chunks != "auto":
            raise ValueError(f"chunks must be 'auto', a positive integer or a sequence of "
                             f"lengths (got {chunks!r})")
        chunks = default_chunk(n)
    if isinstance(chunks, numbers.Integral) and not isinstance(chunks, bool):
        size = int(chunks)
        if size < 1:
            raise ValueError(f"chunks must be at least 1 (got chunks={size})")
        count = -(-n // size)
        if count > MAX_CHUNKS:
            raise ValueError(
                f"n={n} in chunks of {size} makes {count} chunks, more than {MAX_CHUNKS}: "
                "pass larger chunks"
            )
        if n == 0:
            return (0,)
        return (size,) * (n // size) + ((n % size,) if n % size else ())
    if (
        isinstance(chunks, Sequence)
        and len(chunks) == 1
        and isinstance(chunks[0], Sequence)
    ):
        chunks = chunks[0]  # Dask's normal form ((c0, c1, ...),)
    if not isinstance(chunks, Sequence) or not chunks:
        raise TypeError(
            f"chunks must be 'auto', a positive integer or a sequence of lengths "
            f"(got {type(chunks).__name__})"
        )
    if len(chunks) > MAX_CHUNKS:
        raise ValueError(f"chunks has {len(chunks)} lengths, more than {MAX_CHUNKS}")
    sizes = []
    for size in chunks:
        if isinstance(size, bool) or not isinstance(size, numbers.Integral):
            raise TypeError(f"chunk lengths must be integers (got {size!r})")
        if size < 0:
            raise ValueError(f"chunk lengths must not be negative (got {size})")
        sizes.append(int(size))
    if sum(sizes) != n:
        raise ValueError(f"chunk lengths must add up to n={n} (got {sum(sizes)})")
    return tuple(sizes)


def _prepare(
    name: str, params: dict[str, Any], n: int, least: int, largest: int, a: float | None,
    b: float | None, chunks: Any,
) -> tuple[Spec, int, float, float, tuple[int, ...]]:
    """Checks the arguments of rule and integrate here, so that nothing fails on a worker."""
    spec = _rule_spec(name, params)
    a, b = _ends(name, a, b)
    n = _checks.order(n, max(least, REGISTRY[name].min_order), largest)
    whole = _make(spec, n)  # the rule's own checks of its parameters
    if isinstance(whole, IntervalRule):
        _on_interval(whole, 0, 0, a, b)  # and of the interval, on an empty chunk
        _check_weights(whole, a, b)
        a, b = _checks.interval(a, b)
    return spec, n, a, b, _chunk_sizes(n, chunks)


_controller: Any = None
_controller_lock = threading.Lock()


def _one_thread() -> Any:
    """A context in which lenqua's OpenMP loops started by this thread use one thread: Dask's
    threads (or processes) already run one task per core. The limit is the calling thread's own,
    so other tasks and threads are not affected."""
    global _controller
    with _controller_lock:
        if _controller is None:
            _controller = threadpoolctl.ThreadpoolController()
        controller = _controller
    return controller.limit(limits=1, user_api="openmp")


def _piece(
    spec: Spec, n: int, a: float, b: float, start: int, stop: int
) -> tuple[FloatArray, FloatArray]:
    """Slots start ... stop - 1 of the rule on [a, b]: the task of one chunk."""
    with _one_thread():
        x, w = _on_interval(_make(spec, n), start, stop, a, b)
    return x, w


def _partial_sum(
    f: Callable[[FloatArray], ArrayLike],
    spec: Spec,
    n: int,
    a: float,
    b: float,
    start: int,
    stop: int,
) -> Any:
    """sum(w * f(x)) over one chunk's nodes, the last axis summed as lenqua.integrate sums it."""
    with _one_thread():
        rule = _make(spec, n)
        x, w = _on_interval(rule, start, stop, a, b)
        if not isinstance(rule, IntervalRule):
            # Only the nodes whose weights are not zero (one run of slots): the others add
            # nothing for finite f, and f might overflow so far out.
            nonzero = np.flatnonzero(w)
            low, high = (int(nonzero[0]), int(nonzero[-1]) + 1) if nonzero.size else (0, 0)
            x, w = x[low:high], w[low:high]
            start, stop = start + low, start + high
        values = np.asarray(f(x))
        if values.ndim == 0 or values.shape[-1] != stop - start:
            raise ValueError(
                "f must return an array whose last axis has the length of its argument "
                f"(got shape {values.shape} for {stop - start} nodes)"
            )
        # Into w, which is this task's own, when the shape and type allow (not for complex
        # values): one chunk-sized array less to allocate, the same products.
        in_place = values.shape == w.shape and np.result_type(w, values) == w.dtype
        product = np.multiply(w, values, out=w) if in_place else w * values
        return np.sum(product, axis=-1)


def _combine(*parts: Any) -> Any:
    """The sum of the parts, added pairwise in a fixed order: ((p0 + p1) + (p2 + p3)) + ..."""
    parts_list = list(parts)
    while len(parts_list) > 1:
        paired = [parts_list[i] + parts_list[i + 1] for i in range(0, len(parts_list) - 1, 2)]
        if len(parts_list) % 2:
            paired.append(parts_list[-1])
        parts_list = paired
    return parts_list[0]


def _finish(total: Any) -> Any:
    total = np.asarray(total)
    return total.item() if total.ndim == 0 else total


def rule(
    n: int,
    a: float | None = None,
    b: float | None = None,
    *,
    chunks: int | Sequence[int] | str = "auto",
    rule: str = "legendre",
    **params: Any,
) -> tuple[Array, Array]:
    """Nodes and weights of an n-point rule on [a, b] as two lazy Dask arrays.

    Each chunk is one task that computes its slots of the rule, carrying only the rule, its
    order, interval and slot range; a computed chunk is bit for bit the matching slice of the
    whole rule on [a, b] (for Legendre, of ``lenqua.rule(n, a, b)``).

    Parameters
    ----------
    n : int
        Order, the number of nodes: 0 <= n <= 2**53 (Dask's index arithmetic is exact up to
        there; ``integrate`` takes larger orders).
    a, b : float, optional
        Ends of the interval, both finite; [-1, 1] by default. For the rules on unbounded
        intervals ("hermite", "hermitee", "laguerre") the rule's own domain, which a and b may
        name (-inf and inf, or 0.0 and inf) or leave as None.
    chunks : int, sequence of int or "auto", optional
        Nodes per chunk (the last chunk takes the rest), or every chunk's length (adding up to
        n), or "auto" for ``default_chunk(n)``.
    rule : str, optional
        The rule, by its name in ``lenqua.dask.RULES``: "legendre" (the default),
        "lobatto", "radau", "jacobi", "gegenbauer", "chebyt", "chebyu", "chebyv", "chebyw",
        "hermite", "hermitee", "laguerre". The chunks of a rule on [-1, 1] are mapped to
        [a, b] as the rule class's ``rule(a, b)`` maps the whole rule, its weight function
        with it; the others have plain weights (subnormal or 0.0 where they underflow).
    **params
        The rule's parameters by name: ``end`` for "radau", ``alpha`` and ``beta`` for
        "jacobi", ``alpha`` for "gegenbauer" and "laguerre".

    Returns
    -------
    x, w : dask.array.Array of float64, shape (n,)
        The nodes in ascending order on [-1, 1] (from a to b on [a, b]) and the weights, with
        the same chunks. Computing both at once computes each chunk once.

    Raises
    ------
    TypeError
        If n or a chunk length is not an integer, a or b not a real number, or a rule parameter
        is missing or unknown.
    ValueError
        If n, the interval, the chunks, the rule or a rule parameter is out of range.
    OverflowError
        If the weights on [a, b] exceed the largest double (a weight function's power of the
        interval's length can).

    Examples
    --------
    >>> import lenqua.dask
    >>> x, w = lenqua.dask.rule(10**6, 0.0, 1.0, chunks=300_000)
    >>> x.chunks
    ((300000, 300000, 300000, 100000),)
    >>> total = (w * x).sum().compute(scheduler="threads")  # the integral of x over [0, 1]
    >>> bool(abs(total - 0.5) < 1e-15)
    True

    The Hermite rule stays on the real line:

    >>> x, w = lenqua.dask.rule(1001, chunks=500, rule="hermite")
    >>> float(x[500].compute(scheduler="sync"))
    0.0
    """
    spec, n, a, b, sizes = _prepare(rule, params, n, 0, MAX_ARRAY_ORDER, a, b, chunks)
    token = tokenize(spec, n, a, b, sizes)
    pieces = f"lenqua-{rule}-piece-{token}"
    x_name, w_name = f"lenqua-{rule}-x-{token}", f"lenqua-{rule}-w-{token}"
    piece_tasks: dict[Any, Any] = {}
    x_tasks: dict[Any, Any] = {}
    w_tasks: dict[Any, Any] = {}
    start = 0
    for i, size in enumerate(sizes):
        piece_tasks[(pieces, i)] = (_piece, spec, n, a, b, start, start + size)
        x_tasks[(x_name, i)] = (operator.getitem, (pieces, i), 0)
        w_tasks[(w_name, i)] = (operator.getitem, (pieces, i), 1)
        start += size
    layers = {pieces: piece_tasks, x_name: x_tasks, w_name: w_tasks}
    dependencies: dict[str, set[str]] = {pieces: set(), x_name: {pieces}, w_name: {pieces}}
    graph = HighLevelGraph(layers, dependencies)
    meta = np.empty((0,), dtype=np.float64)
    x = Array(graph, x_name, chunks=(sizes,), meta=meta)  # type: ignore[no-untyped-call]
    w = Array(graph, w_name, chunks=(sizes,), meta=meta)  # type: ignore[no-untyped-call]
    return x, w


def integrate(
    f: Callable[[FloatArray], ArrayLike],
    a: float | None,
    b: float | None,
    n: int,
    *,
    chunks: int | Sequence[int] | str = "auto",
    rule: str = "legendre",
    compute: bool = False,
    **params: Any,
) -> Any:
    """Integral of f from a to b by an n-point rule, as a Dask graph of one task per chunk.

    The task of a chunk computes its nodes and weights, calls f once on its nodes and sums
    ``w * f(x)`` over them; a fixed tree adds the partial sums, ``TREE_WIDTH`` at a time in a
    fixed pairwise order. No array of the whole rule is ever made, and no worker holds more
    than the chunks it is computing. The same n, interval and chunks give the same bits
    whatever the scheduler, the number of workers or the order in which tasks run.

    Parameters
    ----------
    f : callable
        Vectorised integrand: called with an array of a chunk's nodes (for the rules on
        unbounded intervals, those whose weights are not zero), it returns an array
        whose last axis holds one value per node (several integrands at once if it has leading
        axes). On a cluster it is pickled to the workers.
    a, b : float or None
        Ends of the interval, both finite (None for -1 and 1); for the rules on unbounded
        intervals their own domain, named (-inf and inf, 0.0 and inf) or None.
    n : int
        Order: 1 <= n <= 2**64 - 1.
    chunks : int, sequence of int or "auto", optional
        Nodes per chunk, every chunk's length, or "auto" for ``default_chunk(n)``.
    rule : str, optional
        The rule, as for ``rule``; "legendre" by default. Rules with a weight function
        integrate f against it.
    compute : bool, optional
        False (the default) returns a ``dask.delayed.Delayed``; True computes it with the
        current scheduler (a ``distributed.Client`` if one is active) and returns the value.
    **params
        The rule's parameters by name, as for ``rule``.

    Returns
    -------
    Delayed, or float, complex or ndarray
        The sum over all nodes of ``w * f(x)``, as ``lenqua.integrate`` returns it: a Python
        float (complex) for one integrand, else an array of the leading shape.

    Raises
    ------
    TypeError, ValueError
        As for ``rule``, for the arguments; ValueError when computed, if f's result has no
        last axis of the chunk's length.

    Notes
    -----
    The partial sums add up in another order than ``lenqua.integrate``'s single sum over the
    whole rule, so the two agree to rounding, not bit for bit.

    Examples
    --------
    >>> import numpy as np
    >>> import lenqua.dask
    >>> total = lenqua.dask.integrate(np.cos, -1.0, 1.0, 10**6, chunks=250_000)
    >>> value = total.compute(scheduler="threads")
    >>> bool(abs(value - 2 * np.sin(1.0)) < 1e-15)
    True

    Over the real line, against exp(-x**2): only the nodes whose weights are not zero are
    passed to f.

    >>> total = lenqua.dask.integrate(lambda x: x**2, -np.inf, np.inf, 10**5, rule="hermite",
    ...                               chunks=20_000)
    >>> bool(abs(total.compute(scheduler="sync") - np.sqrt(np.pi) / 2) < 1e-14)
    True
    """
    if not callable(f):
        raise TypeError(f"f must be callable (got {type(f).__name__})")
    spec, n, a, b, sizes = _prepare(rule, params, n, 1, MAX_ORDER, a, b, chunks)
    token = tokenize(f, spec, n, a, b, sizes)
    name = f"lenqua-{rule}-integrate-{token}"
    tasks: dict[Any, Any] = {}
    level = []
    start = 0
    for i, size in enumerate(sizes):
        key = (name, 0, i)
        tasks[key] = (_partial_sum, f, spec, n, a, b, start, start + size)
        level.append(key)
        start += size
    depth = 0
    while len(level) > 1:
        depth += 1
        upper = []
        for j in range(0, len(level), TREE_WIDTH):
            key = (name, depth, j // TREE_WIDTH)
            tasks[key] = (_combine, *level[j : j + TREE_WIDTH])
            upper.append(key)
        level = upper
    tasks[name] = (_finish, level[0])
    graph = HighLevelGraph.from_collections(name, tasks)
    result = Delayed(name, graph)  # type: ignore[no-untyped-call]
    return result.compute() if compute else result  # type: ignore[no-untyped-call]
