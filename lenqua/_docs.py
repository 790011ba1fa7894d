"""The docstring sections that every rule class and every ``roots_*`` function shares, written
once and filled in from the rule's entry of lenqua._registry."""

from __future__ import annotations

from collections.abc import Callable
from typing import Any, TypeVar

from lenqua._registry import RuleInfo

_Object = TypeVar("_Object", bound=Callable[..., Any])


def _indent(text: str, prefix: str = "    ") -> str:
    return "\n".join(prefix + line if line else line for line in text.splitlines())


def _parameter_lines(info: RuleInfo) -> str:
    lines = []
    for p in info.parameters:
        lines.append(f"{p.name} : {p.kind}\n    {p.doc}")
    return "\n".join(lines)


def _raises(info: RuleInfo, value_error: str = "If n is out of range") -> str:
    refused = " or a parameter is refused" if info.parameters else ""
    not_real = " or a parameter is not a real number" if any(
        p.required for p in info.parameters) else ""
    return f"""\
Raises
------
TypeError
    If n is not an integer{not_real}.
ValueError
    {value_error}{refused}."""


_CLASS_DOC = """{summary}

Parameters
----------
n : int
    The number of nodes: {low} <= n <= 2**64 - 1 (whole rules up to 2**60 - 1). Anything
    ``operator.index`` accepts, bool included (as 0 or 1).
{parameters}
{raises}{extra_raises}

See Also
--------
GaussRule, IntervalRule : the methods every rule has.
{function} : the whole rule as arrays.

Examples
--------
{examples}"""


def rule_class(info: RuleInfo, summary: str, examples: str, extra_raises: str = "") -> str:
    """The docstring of a rule class: its own summary and examples around the shared
    sections."""
    return _CLASS_DOC.format(
        summary=summary.strip("\n"),
        low=info.min_order,
        parameters=_parameter_lines(info),
        raises=_raises(info),
        extra_raises=("\n" + extra_raises.strip("\n")) if extra_raises else "",
        function=info.function,
        examples=examples.strip("\n"),
    )


_ROOTS_DOC = """The n-point {title} rule on {domain}: nodes ascending and weights.

{compatibility} The same as ``{cls}({arguments}).roots(mu)``.

Parameters
----------
n : int
    The number of nodes: {low} <= n <= 2**60 - 1. An integer (Python, NumPy, bool as 0 or 1)
    or, as SciPy takes it, a real number with an integral value (3.0, ``numpy.float64(3.0)``).
{parameters}mu : bool, optional
    Also return the integral of the weight function {weight} over {domain}.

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
    If n is not a real number (a string, None, complex){type_error}.
ValueError
    If n is out of range, not integral or NaN{value_error}.
OverflowError
    If n is infinite.
MemoryError
    If the arrays do not fit in memory.

See Also
--------
{cls} : the rule as an object: single nodes, pieces and angles of any order up to
    2**64 - 1, intervals, integration, barycentric weights.

Examples
--------
{examples}"""

_SCIPY = """Takes and returns what ``scipy.special.{name}`` does, so code written for SciPy
switches by changing its import; with lenqua's own messages for refused arguments."""
_NO_SCIPY = """SciPy has no such function; this one has the signature of the others and takes
orders as they do."""


def roots_function(info: RuleInfo, examples: str) -> Callable[[_Object], _Object]:
    """Fills a roots_* function's docstring from its rule's entry."""

    def decorate(function: _Object) -> _Object:
        parameters = _parameter_lines(info)
        function.__doc__ = _ROOTS_DOC.format(
            title=info.title,
            domain=info.domain_text,
            compatibility=(_SCIPY if info.scipy else _NO_SCIPY).format(name=info.function),
            cls=info.class_name,
            arguments=", ".join(["n", *(p.name for p in info.parameters)]),
            low=max(1, info.min_order),
            parameters=parameters + "\n" if parameters else "",
            weight=info.weight_function,
            degree=info.degree,
            type_error=" or a parameter is not a real number" if any(
                p.required for p in info.parameters) else "",
            value_error=", or a parameter is refused" if info.parameters else "",
            examples=examples.strip("\n"),
        )
        return function

    return decorate
