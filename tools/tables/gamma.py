"""Taylor series of Gamma about c = 1 + j/32, j = 0 ... 32, for the total weight Gamma(alpha + 1)
of the Gauss-Laguerre rules (core/laguerre/one_point.hpp): Gamma(c + t) = Gamma(c) (1 + r_1 t +
r_2 t^2 + ...), r_k = Gamma^(k)(c) / (k! Gamma(c)), summed for |t| <= 1/64.

The coefficients come from log Gamma(c + t) = log Gamma(c) + sum_k psi^(k-1)(c) t^k / k! by the
series of exp: exact polygamma values, no numerical differentiation. The generator also proves
the bound on the terms left out that one_point.hpp states: |r_k| / 64^k summed over k > DEGREE
stays below 2^-70 at every centre."""

from mpmath import mp, mpf

from proven import array, check, double_array, literal, render_file, round_tables

OUTPUT = "core/laguerre/gamma_table.inc"
NAMESPACE = "lenqua::laguerre::gamma_table"

CENTRES = 33  # c = 1 + j/32
DEGREE = 11  # r_1 ... r_11; r_1 and Gamma(c) as double-doubles
TAIL_BOUND = mpf(2) ** -70
TAIL_TERMS = 40  # the terms of the tail summed for its bound (their ratio is below 1/32)

DESCRIPTION = [
    "Gamma(c) and the Taylor coefficients r_k = Gamma^(k)(c) / (k! Gamma(c)) of Gamma about",
    "c = 1 + j/32, j = 0 ... 32, for Gamma(c + t) = Gamma(c) (1 + r_1 t + ... + r_11 t^11) with",
    "|t| <= 1/64 (laguerre/one_point.hpp); the terms after r_11 t^11 sum to below 2^-70 there.",
    "Include at file scope.",
    "",
    "    GammaHi[33], GammaLo[33]   Gamma(c) as a double-double: the nearest double, then the",
    "                               nearest double to the rest",
    "    R1Hi[33], R1Lo[33]         r_1 = psi(c), the same way",
    "    R[33][10]                  r_2 ... r_11",
]


def coefficients(c, terms):
    """r_0 = 1, r_1, ... r_terms of Gamma(c + t) / Gamma(c)."""
    a = [mpf(0)] + [mp.psi(k - 1, c) / mp.factorial(k) for k in range(1, terms + 1)]
    b = [mpf(1)]
    for k in range(1, terms + 1):
        b.append(sum(j * a[j] * b[k - j] for j in range(1, k + 1)) / k)
    return b


def values(digits):
    del digits  # the working precision is in effect
    out = {"GammaHi": [], "GammaLo": [], "R1Hi": [], "R1Lo": []}
    for k in range(2, DEGREE + 1):
        out[f"R{k}"] = []
    for j in range(CENTRES):
        c = 1 + mpf(j) / 32
        g = mp.gamma(c)
        r = coefficients(c, DEGREE + TAIL_TERMS)
        tail = sum(abs(r[k]) / mpf(64) ** k for k in range(DEGREE + 1, len(r)))
        check(tail < TAIL_BOUND, f"the terms after r_{DEGREE} at c = {c} reach {tail}")
        check(abs(r[-1]) / mpf(64) ** (len(r) - 1) < mpf(2) ** -300,
              "the tail's bound is not summed")
        g_hi = mpf(float(g))
        r1_hi = mpf(float(r[1]))
        out["GammaHi"].append(g_hi)
        out["GammaLo"].append(g - g_hi)
        out["R1Hi"].append(r1_hi)
        out["R1Lo"].append(r[1] - r1_hi)
        for k in range(2, DEGREE + 1):
            out[f"R{k}"].append(r[k])
    return out


def generate():
    tables, ties = round_tables(values)
    check(not ties, "the Gamma table holds no exact rationals")
    for name in ("GammaHi", "R1Hi"):
        # The high parts were taken as doubles: the rest must round below half their ulp.
        lo = tables[name.replace("Hi", "Lo")]
        check(all(abs(l) <= abs(h) * 2.0**-53 for h, l in zip(tables[name], lo)),
              f"{name}: a low part exceeds half an ulp of its high part")
    body = []
    for name in ("GammaHi", "GammaLo", "R1Hi", "R1Lo"):
        body += double_array(name, tables[name])
    rows = [[tables[f"R{k}"][j] for k in range(2, DEGREE + 1)] for j in range(CENTRES)]
    body.append(f"constexpr double R[{CENTRES}][{DEGREE - 1}] = {{")
    for row in rows:
        lines = array("   ", [literal(v) for v in row])
        body += ["    {" + lines[1].strip()] + ["     " + line.strip() for line in lines[2:-1]]
        body[-1] = body[-1].rstrip(",") + "},"
    body.append("};")
    return render_file(NAMESPACE, DESCRIPTION, body)
