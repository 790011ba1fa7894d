"""The one list of lenqua's rules: a descriptor per rule, from which the package's exports, the
rule classes' tables, the ``roots_*`` functions' checks and docstrings, the command-line tool's
``--rule`` choices, lenqua.dask's rule names and the tests' tables are all made.

Adding a rule takes one entry here (its :class:`RuleInfo`) and its class in lenqua.family (a
subclass of GaussRule, or of IntervalRule for a rule on [-1, 1], naming its entry) plus, for a
whole-rule function, its ``roots_*`` function in lenqua._roots. The entries are data alone: this
module imports no rule class or function (lenqua.family.RULES gives the classes by name), so
everything else can import it.
"""

from __future__ import annotations

import math
from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

from lenqua import _checks

__all__ = ["REGISTRY", "Parameter", "RuleInfo"]


@dataclass(frozen=True)
class Parameter:
    """A parameter of a rule beside n: its name, the check that returns its value (or raises
    with its message), the text and type for documentation, and its default if it has one."""

    name: str
    check: Callable[[Any, str], Any]
    doc: str
    kind: str = "float"
    default: Any = None
    required: bool = True


@dataclass(frozen=True)
class RuleInfo:
    """What a rule is, in one place.

    Attributes
    ----------
    name : str
        The rule's name: ``--rule`` of the command-line tool, ``rule=`` of lenqua.dask.
    class_name : str
        Its class in lenqua (defined in lenqua.family; pickles name it there).
    compiled : str
        The class of lenqua._rules that computes it.
    title : str
        The rule's name in prose ("Gauss-Legendre").
    weight_function : str
        The weight function, as a Python expression in x and the parameters.
    parameters : tuple of Parameter
        Its parameters beside n, in the order the constructor takes them.
    min_order : int
        The least order of the rule object.
    function : str
        Its whole-rule function in lenqua (``roots_legendre``).
    scipy : str or None
        The function of scipy.special with the same signature and the same rule, if any.
    numpy : str or None
        The function of numpy.polynomial giving the same rule, if any.
    mass : str
        The integral of the weight function, as a formula.
    domain : tuple of float
        The interval of the nodes: (-1.0, 1.0) for the rules that have angles, (-inf, inf) or
        (0.0, inf) for the rules on unbounded intervals.
    exponents : callable
        The exponents of the weight function's power factors, from the parameters: (alpha,
        beta) of (1 - x)**alpha (1 + x)**beta on [-1, 1], (alpha,) of x**alpha on [0, inf),
        () for none.
    fixed_nodes : callable
        The nodes fixed whatever the order, from the parameters.
    symmetric : callable
        Whether the rule is its own mirror x -> -x, from the parameters.
    """

    name: str
    class_name: str
    compiled: str
    title: str
    weight_function: str
    min_order: int
    function: str
    mass: str
    parameters: tuple[Parameter, ...] = ()
    scipy: str | None = None
    numpy: str | None = None
    domain: tuple[float, float] = (-1.0, 1.0)
    exponents: Callable[..., tuple[float, ...]] = field(default=lambda *_: (0.0, 0.0))
    fixed_nodes: Callable[..., tuple[int, ...]] = field(default=lambda *_: ())
    symmetric: Callable[..., bool] = field(default=lambda *_: True)

    @property
    def on_interval(self) -> bool:
        """Whether the nodes lie on [-1, 1], where the rule has angles and maps to [a, b]."""
        return self.domain == (-1.0, 1.0)

    @property
    def domain_text(self) -> str:
        """The domain in prose: "[-1, 1]", "the real line" or "[0, inf)"."""
        low, high = self.domain
        if (low, high) == (-math.inf, math.inf):
            return "the real line"
        return f"[{low:g}, {high:g}]" if math.isfinite(high) else f"[{low:g}, inf)"

    @property
    def weight_forms(self) -> bool:
        """Whether the rule gives its weights in the three forms "plain", "scaled" and "log"
        and its range of significant weights: the rules on unbounded intervals."""
        return not self.on_interval

    @property
    def degree(self) -> str:
        """The degree of exactness as a formula in n."""
        return f"2n - {1 + len(self.fixed_nodes(*(p.default for p in self.parameters)))}"


_ALPHA = Parameter(
    "alpha", _checks.jacobi_exponent, "The exponent of (1 - x): finite and > -1."
)
_BETA = Parameter("beta", _checks.jacobi_exponent, "The exponent of (1 + x): finite and > -1.")

REGISTRY: dict[str, RuleInfo] = {
    info.name: info
    for info in (
        RuleInfo(
            name="legendre", class_name="Legendre", compiled="Legendre",
            title="Gauss-Legendre", weight_function="1", min_order=0,
            function="roots_legendre", scipy="roots_legendre", numpy="legendre.leggauss",
            mass="2",
        ),
        RuleInfo(
            name="lobatto", class_name="Lobatto", compiled="Lobatto",
            title="Gauss-Lobatto-Legendre", weight_function="1", min_order=2,
            function="roots_lobatto", mass="2", fixed_nodes=lambda: (-1, 1),
        ),
        RuleInfo(
            name="radau", class_name="Radau", compiled="Radau",
            title="Gauss-Radau-Legendre", weight_function="1", min_order=1,
            function="roots_radau", mass="2",
            parameters=(
                Parameter("end", _checks.end, "The fixed node, -1 or +1; -1 by default.",
                          kind="{-1, 1}, optional", default=-1, required=False),
            ),
            fixed_nodes=lambda end=-1: (end,), symmetric=lambda end=-1: False,
        ),
        RuleInfo(
            name="jacobi", class_name="Jacobi", compiled="Jacobi",
            title="Gauss-Jacobi", weight_function="(1 - x)**alpha * (1 + x)**beta",
            min_order=0, function="roots_jacobi", scipy="roots_jacobi",
            mass="2**(alpha + beta + 1) Gamma(alpha + 1) Gamma(beta + 1) / "
                 "Gamma(alpha + beta + 2)",
            parameters=(_ALPHA, _BETA),
            exponents=lambda alpha=0.0, beta=0.0: (alpha, beta),
            symmetric=lambda alpha=0.0, beta=0.0: alpha == beta,
        ),
        RuleInfo(
            name="gegenbauer", class_name="Gegenbauer", compiled="Gegenbauer",
            title="Gauss-Gegenbauer", weight_function="(1 - x**2)**(alpha - 1/2)",
            min_order=0, function="roots_gegenbauer", scipy="roots_gegenbauer",
            mass="sqrt(pi) Gamma(alpha + 1/2) / Gamma(alpha + 1)",
            parameters=(
                Parameter("alpha", _checks.gegenbauer_alpha,
                          "The parameter: finite and > -1/2."),
            ),
            exponents=lambda alpha=0.5: (alpha - 0.5, alpha - 0.5),
        ),
        RuleInfo(
            name="chebyt", class_name="ChebyshevT", compiled="ChebyshevT",
            title="Gauss-Chebyshev (first kind)", weight_function="1 / sqrt(1 - x**2)",
            min_order=0, function="roots_chebyt", scipy="roots_chebyt",
            numpy="chebyshev.chebgauss", mass="pi",
            exponents=lambda: (-0.5, -0.5),
        ),
        RuleInfo(
            name="chebyu", class_name="ChebyshevU", compiled="ChebyshevU",
            title="Gauss-Chebyshev (second kind)", weight_function="sqrt(1 - x**2)",
            min_order=0, function="roots_chebyu", scipy="roots_chebyu", mass="pi / 2",
            exponents=lambda: (0.5, 0.5),
        ),
        RuleInfo(
            name="chebyv", class_name="ChebyshevV", compiled="ChebyshevV",
            title="Gauss-Chebyshev (third kind)", weight_function="sqrt((1 + x) / (1 - x))",
            min_order=0, function="roots_chebyv", mass="pi",
            exponents=lambda: (-0.5, 0.5), symmetric=lambda: False,
        ),
        RuleInfo(
            name="chebyw", class_name="ChebyshevW", compiled="ChebyshevW",
            title="Gauss-Chebyshev (fourth kind)", weight_function="sqrt((1 - x) / (1 + x))",
            min_order=0, function="roots_chebyw", mass="pi",
            exponents=lambda: (0.5, -0.5), symmetric=lambda: False,
        ),
        RuleInfo(
            name="hermite", class_name="Hermite", compiled="Hermite",
            title="Gauss-Hermite", weight_function="exp(-x**2)", min_order=0,
            function="roots_hermite", scipy="roots_hermite", numpy="hermite.hermgauss",
            mass="sqrt(pi)", domain=(-math.inf, math.inf), exponents=lambda: (),
        ),
        RuleInfo(
            name="hermitee", class_name="HermiteE", compiled="HermiteE",
            title="Gauss-Hermite (probabilists')", weight_function="exp(-x**2 / 2)",
            min_order=0, function="roots_hermitenorm", scipy="roots_hermitenorm",
            numpy="hermite_e.hermegauss", mass="sqrt(2 pi)", domain=(-math.inf, math.inf),
            exponents=lambda: (),
        ),
        RuleInfo(
            name="laguerre", class_name="Laguerre", compiled="Laguerre",
            title="Gauss-Laguerre", weight_function="x**alpha * exp(-x)", min_order=0,
            function="roots_genlaguerre", scipy="roots_genlaguerre",
            numpy="laguerre.laggauss", mass="Gamma(alpha + 1)", domain=(0.0, math.inf),
            parameters=(
                Parameter("alpha", _checks.jacobi_exponent,
                          "The exponent of x: finite and > -1; 0 by default.",
                          kind="float, optional", default=0.0, required=False),
            ),
            exponents=lambda alpha=0.0: (alpha,), symmetric=lambda alpha=0.0: False,
        ),
    )
}
"""Every rule of lenqua by name, in the order the documentation and the tools list them."""
