"""The map of a rule from its own domain to another place, written once for every rule.

A rule t_i, v_i for the weight function rho(t) is moved by the affine change of variable
y = shift + scale * t. Its weight function moves with it: when rho is a product of powers
times another factor, rho(t) = g(t) prod |t - c_j|**e_j (g such as exp(-t**2) or exp(-t)), the
rule for the moved weight g((y - shift) / scale) prod |y - (shift + scale * c_j)|**e_j has the
nodes x_i = shift + scale * t_i and the weights w_i = v_i * sign(scale) * |scale|**(1 + sum(e_j)).

- Rules on [-1, 1] with weight (1 - t)**alpha (1 + t)**beta go to [a, b] with
  shift = (a + b) / 2, scale = (b - a) / 2 and exponents (alpha, beta): see :func:`to_interval`.
- A rule on the real line with weight exp(-t**2) goes to location mu and scale sigma (weight
  exp(-((y - mu) / sigma)**2)) with ``map_rule(x, w, shift=mu, scale=sigma, exponents=())``:
  nodes mu + sigma t, weights sigma v.
- A rule on [0, inf) with weight t**alpha exp(-t) goes to [shift, inf) with weight
  (y - shift)**alpha exp(-rate (y - shift)) with scale = 1 / rate and exponents (alpha,):
  nodes shift + t / rate, weights v / rate**(1 + alpha) (as (1 / rate)**(1 + alpha), 1 / rate
  rounded once).

Each operation is rounded on its own, in a fixed order, element by element, so a piece of a
rule maps to bit for bit the slice of the mapped whole rule. The arrays are changed in place
(they are the caller's own, and a large rule should not be held twice) and returned.
"""

from __future__ import annotations

import math
from collections.abc import Sequence
from fractions import Fraction
from typing import TYPE_CHECKING, NamedTuple

from lenqua import _checks

if TYPE_CHECKING:
    import numpy as np
    from numpy.typing import NDArray

    FloatArray = NDArray[np.float64]

__all__ = ["Place", "interval_map", "map_rule", "move_nodes", "power", "to_interval"]


def power(size: float, exponents: Sequence[float]) -> float:
    """size**(1 + sum(exponents)) for size >= 0, within a few ulps however large |log(size)|
    is.

    An integral total exponent is used as such (so weight 1 scales by size itself, and the
    Chebyshev weight of the first kind by exactly 1); otherwise size times each size**e, each
    power with an exact exponent (a rounded sum of the exponents would be off by |log(size)|
    times its rounding). The exponent is summed once only where the factors overflow or
    underflow on their own. Infinity when the result exceeds the largest double.
    """
    total = 1 + sum((Fraction(e) for e in exponents), Fraction(0))
    try:
        if total.denominator == 1:
            return math.pow(size, int(total))
        if size == 0.0:
            return 0.0  # the callers refuse negative exponents here
        result = size
        for e in exponents:
            result *= math.pow(size, e)
        if not 0.0 < result < math.inf:
            result = math.pow(size, float(total))
        return result
    except OverflowError:
        return math.inf


def map_rule(
    x: FloatArray,
    w: FloatArray,
    *,
    shift: float,
    scale: float,
    exponents: Sequence[float],
    mass: float,
    clip: tuple[float, float] | None = None,
    where: str = "",
) -> tuple[FloatArray, FloatArray]:
    """The rule x, w moved by y = shift + scale * t, in place.

    Parameters
    ----------
    x, w : ndarray of float64
        Nodes and weights of the rule (or of a piece of it) in its own domain.
    shift, scale : float
        The change of variable y = shift + scale * t; scale may be negative (the nodes then
        run backwards and the weights change sign, as for an integral taken backwards).
    exponents : sequence of float
        The exponents e_j of the power factors of the weight function; the weights scale by
        sign(scale) |scale|**(1 + sum(e_j)).
    mass : float
        The integral of the weight function in its own domain, which bounds every weight: it
        lets an overflow of the weights be found without a pass over them.
    clip : (float, float), optional
        The closed range the mapped nodes must lie in (an interval's ends): nodes that
        rounding puts outside are moved to it.
    where : str, optional
        Where the rule goes, for the message of an overflow ("on [0.0, 1e300]").

    Raises
    ------
    OverflowError
        If the weights exceed the largest double.
    """
    import numpy as np

    factor = math.copysign(power(abs(scale), exponents), scale)
    # Every weight is below the mass, so only a factor beyond 1 can overflow one of them.
    if not math.isfinite(factor * mass) and not math.isfinite(
        factor * (float(np.max(w)) if w.size else 0.0)
    ):
        total = 1.0 + math.fsum(exponents)
        raise OverflowError(
            f"the weights{' ' + where if where else ''} exceed the largest double "
            f"(|scale| = {abs(scale)!r} to the power {total!r})"
        )
    move_nodes(x, shift, scale, where)
    if clip is not None:
        np.clip(x, clip[0], clip[1], out=x)
    w *= factor
    return x, w


def move_nodes(x: FloatArray, shift: float, scale: float, where: str = "") -> FloatArray:
    """x moved to shift + scale * x in place; OverflowError if a node leaves the doubles.

    The nodes ascend, so the map's extremes are at the ends: only those are checked. (On an
    interval the nodes stay within its finite ends; on the real line a large scale can take
    the outer nodes beyond the largest double.)
    """
    import numpy as np

    with np.errstate(over="ignore", invalid="ignore"):
        x *= scale
        x += shift
    if x.size and not (math.isfinite(x[0]) and math.isfinite(x[-1])):
        raise OverflowError(
            f"the nodes{' ' + where if where else ''} exceed the largest double "
            f"(shift {shift!r}, scale {scale!r})"
        )
    return x


class Place(NamedTuple):
    """Where a rule goes: y = shift + scale * t, nodes clipped to [low, high], and the text
    that names it in messages."""

    shift: float
    scale: float
    low: float
    high: float
    where: str
    width: float = math.nan  # b - a, whose half `scale` may round (subnormal widths)


def interval_map(a: float, b: float, exponents: tuple[float, float]) -> Place:
    """The map of [-1, 1] onto [a, b] (t = -1 to a, t = +1 to b) for a rule with weight
    (1 - t)**alpha (1 + t)**beta, checked.

    Raises
    ------
    TypeError
        If a or b is not a real number.
    ValueError
        If a or b is not finite, or a == b where 1 + alpha + beta < 0 (the weights would be
        infinite).
    """
    a, b = _checks.interval(a, b)
    total = 1.0 + sum(exponents)
    if a == b and total < 0:
        raise ValueError(
            f"the interval [{a!r}, {b!r}] is a point, where the weights of this rule are "
            f"infinite (1 + alpha + beta = {total!r} < 0)"
        )
    # Halving is exact, so each is rounded once; the fallback serves when b - a or a + b
    # overflows, where the halves are exact as well.
    width, middle = b - a, a + b
    half = 0.5 * width if math.isfinite(width) else 0.5 * b - 0.5 * a
    mid = 0.5 * middle if math.isfinite(middle) else 0.5 * a + 0.5 * b
    return Place(mid, half, min(a, b), max(a, b), f"on [{a!r}, {b!r}]", width)


def to_interval(
    x: FloatArray,
    w: FloatArray,
    place: Place,
    exponents: tuple[float, float],
    mass: float,
) -> tuple[FloatArray, FloatArray]:
    """A rule on [-1, 1] with weight (1 - t)**alpha (1 + t)**beta (or a piece of it) moved to
    the interval of :func:`interval_map`, where its weight is |b - y|**alpha |y - a|**beta. On
    [-1, 1] itself the arrays come back unchanged; otherwise they are changed in place.

    Raises
    ------
    OverflowError
        If the weights exceed the largest double.
    """
    if (place.shift, place.scale) == (0.0, 1.0):
        return x, w
    if math.isfinite(place.width) and 2.0 * place.scale != place.width:
        return _subnormal_interval(x, w, place, exponents)
    try:
        return map_rule(
            x, w, shift=place.shift, scale=place.scale, exponents=exponents, mass=mass,
            clip=(place.low, place.high), where=place.where,
        )
    except OverflowError:
        raise OverflowError(
            f"the weights {place.where} exceed the largest double "
            f"(|b - a| / 2 = {abs(place.scale)!r} to the power 1 + alpha + beta = "
            f"{1.0 + sum(exponents)!r})"
        ) from None


def _subnormal_interval(
    x: FloatArray, w: FloatArray, place: Place, exponents: tuple[float, float]
) -> tuple[FloatArray, FloatArray]:
    """to_interval where b - a is an odd multiple of the least subnormal, so that its half
    rounds (to 0 for the least): the weights scale by the exact half-width's power, taken as
    (2**64 (b - a))**(1 + alpha + beta) times (2**-65)**(1 + alpha + beta), each part in range
    (a negative exponent makes them huge, not zero)."""
    total = 1.0 + sum(exponents)
    factor = math.copysign(power(math.ldexp(abs(place.width), 64), exponents), place.width)
    import numpy as np

    with np.errstate(over="ignore"):
        w *= factor
        w *= math.pow(2.0, -65.0 * total)
    if not np.all(np.isfinite(w)):
        raise OverflowError(
            f"the weights {place.where} exceed the largest double "
            f"(|b - a| / 2 = {abs(place.width)!r} / 2 to the power 1 + alpha + beta = "
            f"{total!r})"
        )
    x *= place.scale
    x += place.shift
    np.clip(x, place.low, place.high, out=x)
    return x, w
