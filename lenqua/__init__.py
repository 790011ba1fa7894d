"""lenqua: Gauss quadrature rules of any order, computed in C++: Gauss-Legendre,
Gauss-Lobatto-Legendre, Gauss-Radau-Legendre, Gauss-Jacobi, Gauss-Gegenbauer, the four
Gauss-Chebyshev rules, Gauss-Hermite (both weights) and Gauss-Laguerre, whole, in pieces or
one node at a time.

Every rule is a class (``lenqua.Legendre(n)``, ``lenqua.Jacobi(n, alpha, beta)``, ...; see
lenqua.GaussRule) with a SciPy-compatible function for the whole rule
(``lenqua.roots_legendre(n)``, ...). Every Gauss-Legendre node and weight checked against
70-digit references (every node of orders 1 to 102 and of six more up to 2000, samples of orders
up to 10^9; docs/accuracy.md) lies within 6.2e-16 of the exact rule, the angle and x absolute,
the weight relative; docs/family_accuracy.md measures the other rules.
"""

from lenqua._lenqua import QuadPair as QuadPair
from lenqua._registry import REGISTRY
from lenqua._version import __version__ as __version__
from lenqua.family import (
    ChebyshevT as ChebyshevT,
    ChebyshevU as ChebyshevU,
    ChebyshevV as ChebyshevV,
    ChebyshevW as ChebyshevW,
    GaussRule as GaussRule,
    Gegenbauer as Gegenbauer,
    Hermite as Hermite,
    HermiteE as HermiteE,
    IntervalRule as IntervalRule,
    Jacobi as Jacobi,
    Laguerre as Laguerre,
    Legendre as Legendre,
    Lobatto as Lobatto,
    Node as Node,
    Radau as Radau,
    UnboundedRule as UnboundedRule,
    roots_chebyt as roots_chebyt,
    roots_chebyu as roots_chebyu,
    roots_chebyv as roots_chebyv,
    roots_chebyw as roots_chebyw,
    roots_gegenbauer as roots_gegenbauer,
    roots_genlaguerre as roots_genlaguerre,
    roots_hermite as roots_hermite,
    roots_hermitenorm as roots_hermitenorm,
    roots_jacobi as roots_jacobi,
    roots_laguerre as roots_laguerre,
    roots_legendre as roots_legendre,
    roots_lobatto as roots_lobatto,
    roots_radau as roots_radau,
)
from lenqua.rules import GLPair as GLPair
from lenqua.rules import integrate as integrate
from lenqua.rules import roots_legendre_brute as roots_legendre_brute
from lenqua.rules import rule as rule
from lenqua.rules import rule_piece as rule_piece
from lenqua.rules import rule_theta as rule_theta

# Every rule's class and whole-rule function, from the registry, and the names every rule
# shares. (The imports above name each export "X as X" for type checkers, which do not read a
# computed list.)
__all__ = sorted(
    [info.class_name for info in REGISTRY.values()]
    + [info.function for info in REGISTRY.values()]
    + [
        "GLPair",
        "GaussRule",
        "IntervalRule",
        "Node",
        "QuadPair",
        "UnboundedRule",
        "__version__",
        "roots_laguerre",
        "integrate",
        "roots_legendre_brute",
        "rule",
        "rule_piece",
        "rule_theta",
    ]
)
