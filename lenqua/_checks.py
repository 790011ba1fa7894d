"""Argument checks shared by every rule, function and tool of lenqua, each with its one message.

Every check returns the checked value in the form the compiled classes take (a Python int or
float) or raises TypeError, ValueError, IndexError or OverflowError with a message that says
what was wrong and what is allowed.
"""

from __future__ import annotations

import builtins
import math
import numbers
import operator
from typing import Any, SupportsIndex

MAX_ORDER = 2**64 - 1
"""The largest order of a rule object: its pairs, pieces and angles (a 64-bit unsigned n)."""

MAX_RULE_ORDER = 2**60 - 1
"""The largest order of a whole rule: an array holds at most 2**60 - 1 doubles."""


def integer(value: SupportsIndex, name: str) -> int:
    """value as a Python int by operator.index: ints, NumPy integers and bool pass, floats and
    strings do not."""
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer (got {type_name(value)})") from None


def type_name(value: object) -> str:
    """The name of value's type for a message, with its module where the bare name would be
    a builtin's ("numpy.bool", which is refused, not "bool", which is taken)."""
    kind = type(value)
    name = kind.__qualname__
    if kind.__module__ != "builtins" and hasattr(builtins, name):
        return f"{kind.__module__}.{name}"
    return name


def order(n: SupportsIndex, low: int, high: int) -> int:
    """An order of a rule function or the command line: low <= n <= high."""
    n = integer(n, "n")
    if not low <= n <= high:
        raise ValueError(f"n must satisfy {low} <= n <= {high} (got n={n})")
    return n


def rule_order(n: SupportsIndex, low: int, title: str) -> int:
    """The order of a rule object: low <= n <= MAX_ORDER. Below its least order a rule says
    which rule refuses it, in the form the compiled classes use."""
    n = integer(n, "n")
    if n < low:
        raise ValueError(f"n must satisfy n >= {low} for a {title} rule (got n={n})")
    if n > MAX_ORDER:
        raise ValueError(f"n must satisfy {low} <= n <= {MAX_ORDER} (got n={n})")
    return n


def _real_scalar(value: object) -> bool:
    """Whether value is a real number: a numbers.Real or a 0-d NumPy array of one."""
    if isinstance(value, numbers.Real):
        return True
    kind = getattr(getattr(value, "dtype", None), "kind", None)
    return kind in ("b", "i", "u", "f") and getattr(value, "ndim", None) == 0


def scipy_order(n: Any, low: int, high: int) -> int:
    """An order as scipy.special's roots_* functions take it: an integer, or a real number with
    an integral value (3.0, numpy.float64(3.0)). ValueError for an order below low or above
    high, a fractional one and NaN, OverflowError for an infinite one, TypeError for anything
    that is not a real number (strings, None, complex)."""
    try:
        value = operator.index(n)
    except TypeError:
        if isinstance(n, (str, bytes)) or not _real_scalar(n):
            raise TypeError(f"n must be an integer (got {type_name(n)})") from None
        number = float(n)
        if math.isinf(number):
            raise OverflowError(f"n must be a finite integer (got n={number!r})") from None
        if not number.is_integer():  # NaN included
            raise ValueError(f"n must be an integer (got n={number!r})") from None
        value = int(number)
    if not low <= value <= high:
        raise ValueError(f"n must satisfy {low} <= n <= {high} (got n={value})")
    return value


def bounds(n: int, start: SupportsIndex, stop: SupportsIndex | None) -> tuple[int, int]:
    """A piece's slots as a Python slice: 0 <= start <= stop <= n; stop None means n."""
    start = integer(start, "start")
    stop = n if stop is None else integer(stop, "stop")
    if not 0 <= start <= stop <= n:
        raise ValueError(
            "start and stop must satisfy 0 <= start <= stop <= n "
            f"(got n={n}, start={start}, stop={stop})"
        )
    return start, stop


def slot(n: int, i: SupportsIndex) -> int:
    """A slot of the whole rule: 0 <= i < n."""
    i = integer(i, "i")
    if not 0 <= i < n:
        raise IndexError(f"i must satisfy 0 <= i < n (got n={n}, i={i})")
    return i


def node_number(n: int, k: SupportsIndex) -> int:
    """A node numbered by ascending angle: 1 <= k <= n."""
    k = integer(k, "k")
    if not 1 <= k <= n:
        raise IndexError(f"k must satisfy 1 <= k <= n (got n={n}, k={k})")
    return k


def real(value: float, name: str) -> float:
    """value as a float, refusing what is not a real number with TypeError."""
    if not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number (got {type_name(value)})")
    try:
        return float(value)
    except OverflowError:  # an int beyond the double range
        return math.inf if value > 0 else -math.inf


def exponent(value: float, name: str, low: str) -> float:
    """A parameter of a weight function: finite and greater than low (written as in the
    message: "-1", "-0.5")."""
    result = real(value, name)
    if not (math.isfinite(result) and result > float(low)):
        raise ValueError(f"{name} must be finite and > {low} (got {name}={result!r})")
    return result


def jacobi_exponent(value: float, name: str) -> float:
    """alpha or beta of a Jacobi weight (1 - x)**alpha (1 + x)**beta."""
    return exponent(value, name, "-1")


def gegenbauer_alpha(value: float, name: str) -> float:
    """alpha of a Gegenbauer weight (1 - x**2)**(alpha - 1/2)."""
    return exponent(value, name, "-0.5")


def end(value: Any, name: str = "end") -> int:
    """The fixed end of a Radau rule: -1 or 1 (not bool)."""
    if isinstance(value, bool) or value not in (-1, 1):
        raise ValueError(f"{name} must be -1 or 1 (got {name}={value!r})")
    return int(value)


def interval(a: float, b: float) -> tuple[float, float]:
    """The ends of an interval: real and finite."""
    for value in (a, b):
        if not isinstance(value, numbers.Real):
            raise TypeError(f"a and b must be real numbers (got {type_name(value)})")
    a, b = real(a, "a"), real(b, "b")  # an int beyond the doubles is infinite, so refused
    if not (math.isfinite(a) and math.isfinite(b)):
        raise ValueError(f"a and b must be finite (got a={a!r}, b={b!r})")
    return a, b


WEIGHT_FORMS = ("plain", "scaled", "log")
"""The forms of the weights of the rules on unbounded intervals: the weight w itself, w over
the weight function's exponential factor at the node, and log w."""


def weight_form(value: Any, name: str = "weights") -> str:
    """The form of the weights: "plain", "scaled" or "log"."""
    if not isinstance(value, str) or value not in WEIGHT_FORMS:
        raise ValueError(
            f"{name} must be 'plain', 'scaled' or 'log' (got {name}={value!r})"
        )
    return value


def threshold(value: float, name: str = "threshold") -> float:
    """A bound on the weights: a real number >= 0."""
    result = real(value, name)
    if not result >= 0.0:  # NaN included
        raise ValueError(f"{name} must be a number >= 0 (got {name}={result!r})")
    return result


def location(value: float, name: str) -> float:
    """A location or shift of a rule on an unbounded interval: real and finite."""
    result = real(value, name)
    if not math.isfinite(result):
        raise ValueError(f"{name} must be finite (got {name}={result!r})")
    return result


def positive(value: float, name: str) -> float:
    """A scale or rate of a rule on an unbounded interval: real, finite and > 0."""
    result = real(value, name)
    if not (math.isfinite(result) and result > 0.0):
        raise ValueError(f"{name} must be finite and > 0 (got {name}={result!r})")
    return result
