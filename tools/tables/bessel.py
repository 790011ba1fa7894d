"""The Bessel constants of the Legendre expansion: J1 squared at the zeros of J0 (the zeros
themselves are common/bessel_tables.inc's, from gen_asymptotic.py)."""

from mpmath import mp, mpf

from proven import GenerationError, double_array, newton, render_file, round_tables, check
from proven import strictly_decreasing, strictly_increasing

OUTPUT = "core/legendre/bessel_j0.inc"
NAMESPACE = "lenqua::legendre::bessel_j0"

ZEROS = 20
J1_SQUARES = 21

DESCRIPTION = [
    "The squares J1(j_{0,k})^2 at the first positive zeros j_{0,k} of the Bessel function J0, for",
    "the asymptotic expansion of the Gauss-Legendre pairs (asymptotic.hpp; the zeros themselves",
    "are common/bessel_tables.inc's). Include at file scope.",
    "",
    "    J1Squared[21]   J1(j_{0,k})^2, k = 1 ... 21, descending",
]


def values(digits):
    zeros = []
    for k in range(1, J1_SQUARES + 1):
        beta = (k - mpf(1) / 4) * mp.pi
        guess = beta + 1 / (8 * beta) - mpf(31) / (384 * beta**3)  # McMahon's expansion
        # J0' = -J1, so the Newton step for J0 is -J0/J1.
        zero = newton(lambda t: -mp.besselj(0, t) / mp.besselj(1, t), guess, digits,
                      f"zero {k} of J0")
        # Consecutive zeros of J0 are about pi apart and the k-th lies within 1/(8 beta) < 0.06
        # of beta = (k - 1/4) pi, so this window identifies the zero by its index.
        if abs(zero - beta) > mpf("0.1"):
            raise GenerationError(f"zero {k} of J0 converged to {zero}, outside its window")
        if abs(zero - mp.besseljzero(0, k)) > abs(zero) * mpf(10) ** -digits:
            raise GenerationError(f"zero {k} of J0 disagrees with mpmath.besseljzero")
        zeros.append(zero)
    return {"JZ": zeros[:ZEROS], "J1Squared": [mp.besselj(1, zero) ** 2 for zero in zeros]}


def validate(tables):
    jz, j1 = tables["JZ"], tables["J1Squared"]
    check(len(jz) == ZEROS and len(j1) == J1_SQUARES, "JZ or J1Squared has the wrong length")
    check(0 < jz[0] and strictly_increasing(jz), "JZ is not positive and ascending")
    check(0 < j1[-1] and strictly_decreasing(j1), "J1Squared is not positive and descending")


def generate():
    tables, ties = round_tables(values)
    validate(tables)
    body = ["// J1(j0k)^2, the squared Bessel function J1 at the k-th positive zero j0k of J0, "
            "k = 1..21."]
    body += double_array("J1Squared", tables["J1Squared"])
    check(not ties, "JZ and J1Squared hold no exact rationals")
    return render_file(NAMESPACE, DESCRIPTION, body)
