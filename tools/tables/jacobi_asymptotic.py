"""Asymptotic expansions of the zeros of Jacobi polynomials near one end, and of their Gauss
weights, for the generators of the Lobatto and Radau coefficient files.

The mathematics
---------------
u(theta) = sin(theta/2)^(a + 1/2) cos(theta/2)^(b + 1/2) P_m^(a,b)(cos theta) solves

    u'' + (N^2 + (1/4 - a^2) / (4 sin^2(theta/2)) + (1/4 - b^2) / (4 cos^2(theta/2))) u = 0,

N = m + (a + b + 1)/2, and is the solution that vanishes like theta^(a + 1/2) at theta = 0.
sqrt(zeta) J_a(N zeta) solves the same equation with the potential (1/4 - a^2)/zeta^2 alone, and
the substitution u = zeta'^(-1/2) U(zeta(theta)) turns one equation into the other when

    zeta'^2 (N^2 + c / zeta^2) + {zeta, theta} / 2 = N^2 + c / theta^2 + phi(theta),     (*)

c = 1/4 - a^2, {.,.} the Schwarzian derivative and phi the part of the potential that is
analytic at 0 (even in theta: both 1/sin^2(theta/2) - 4/theta^2 and 1/cos^2(theta/2) are).
Writing zeta = theta + eps zeta_1 + eps^2 zeta_2 + ..., eps = 1/N^2, each order of (*) gives the
next term by one integration: at order eps^(j-1) the new unknown appears only as 2 zeta_j', so
zeta_j' = -R_(j-1)/2, R the residual of (*) with the terms found so far; zeta_j(0) = 0 keeps the
solution regular. Every zeta_j is an odd power series in theta with radius pi (the other end).

The zeros follow from J_a(N zeta(theta_k)) = 0: zeta(theta_k) = t = j_{a,k}/N, inverted term by
term into theta_k = t + eps theta_1(t) + eps^2 theta_2(t) + ... The weights follow from the
Christoffel numbers lambda_k = C_m / (dP/dtheta)^2 at the zero, with u'(theta_k) from the
Bessel form and the constant of u fixed by P_m^(a,b)(1) = binomial(m + a, m). Together:

    Gauss-Jacobi(a, b):  lambda_k = K sin(theta_k/2)^(2a+1) cos(theta_k/2)^(2b+1)
                                    / (N^2 zeta'(theta_k) t J_{a+1}(j_{a,k})^2),
    K = 2^(a+b+2) Gamma(m+b+1) m! N^(2a) zeta'(0)^(2a) / (Gamma(m+a+b+1) Gamma(m+a+1)).

For the three end problems of lenqua's rules this becomes one form,

    weight_k = 2 sin(t) / (N^2 t J_{a+1}(j_{a,k})^2 W),   W = 1 + eps w_1(t) + eps^2 w_2(t) + ...

  * Lobatto, n >= 2 nodes: interior nodes are the zeros of P_(n-2)^(1,1), N = n - 1/2; the
    weight is lambda_k / sin^2(theta_k), and W = zeta'(theta_k) sin(t) / (zeta'(0)^2 sin(theta_k))
    * (1 - eps/4) (from n(n-1) = N^2 - 1/4).
  * Radau with the end -1, seen from theta = 0: zeros of P_(n-1)^(0,1), N = n; the weight is
    lambda_k / (1 + x), W = zeta'(theta_k) sin(t) / sin(theta_k).
  * Radau with the end -1, seen from theta = pi (theta' = pi - theta): zeros of P_(n-1)^(1,0) in
    theta', N = n; the weight is lambda_k / (1 - x'), W = zeta'(theta_k) sin(t) /
    (zeta'(0)^2 sin(theta_k)).

The kernels evaluate, with w = 1/N, alpha = t = w j, s = sin(alpha), v = w alpha / s, u = v^2,

    theta  = w (j + v alpha (T1(z) + u (T2(z) + u T3(z)))),           z = alpha^2,
    weight = 2 w / ((B / s) (1 + u (W1(z) + u (W2(z) + u W3(z))))),   B = j J_{a+1}(j)^2,

so that T_i = theta_i(t) sin(t)^(2i-1) / t^(2i) and W_i = w_i(t) (sin(t)/t)^(2i): functions
analytic and even in t on |t| < pi, which this module evaluates at 50 digits and fits by
polynomials in z on [0, Z_MAX] (every node of the near half has t < pi/2).

The Bessel data: j_{a,k} and j J_{a+1}(j_{a,k})^2 are tabulated for small k; for larger k they
come from McMahon's series and from a series in 1/j^2, both derived here in exact rational
arithmetic from Hankel's expansion J_a(x) = sqrt(2/(pi x)) (P cos(chi) - Q sin(chi)),
chi = x - (a/2 + 1/4) pi: with phi = arctan(Q/P), the zeros solve x + phi(x) = (k + a/2 - 1/4) pi
and there j J_{a+1}(j)^2 = (2/pi) (P^2 + Q^2) (1 + phi'(j))^2.
"""

from __future__ import annotations

from fractions import Fraction

from mpmath import mp, mpf

from proven import GenerationError, check, exact_rational

WORKING_DIGITS = 50
SERIES_DEGREE = 120       # power series in theta: enough for |theta| <= 1.6 at 50 digits
ORDERS = 3                # corrections in eps = 1/N^2 kept by the kernels
Z_MAX = Fraction(5, 2)    # fit interval in z = t^2; (pi/2)^2 = 2.467...
FIT_NODES = 48
SMALLEST_N = 100          # the kernels serve N >= 100.5
TERM_BUDGET = 2e-18       # largest contribution of one fitted polynomial's error, relative


# ---------------------------------------------------------------------------------------------
# Truncated power series in theta (lists of mpf, lowest power first)


def s_mul(a, b):
    n = min(len(a), len(b))
    out = [mpf(0)] * n
    for i in range(n):
        ai = a[i]
        if ai:
            for j in range(n - i):
                out[i + j] += ai * b[j]
    return out


def s_add(*series):
    n = min(len(s) for s in series)
    return [sum(s[i] for s in series) for i in range(n)]


def s_scale(a, c):
    return [c * v for v in a]


def s_deriv(a):
    return [i * a[i] for i in range(1, len(a))]


def s_integral(a):
    return [mpf(0)] + [a[i] / (i + 1) for i in range(len(a))]


def s_recip(a):
    out = [mpf(0)] * len(a)
    out[0] = 1 / a[0]
    for i in range(1, len(a)):
        out[i] = -sum(a[j] * out[i - j] for j in range(1, i + 1)) / a[0]
    return out


def s_divide_power(a, power):
    """a / theta^power; the dropped low coefficients must vanish."""
    scale = max(abs(v) for v in a) or mpf(1)
    for i in range(power):
        check(abs(a[i]) <= scale * mpf(10) ** (10 - mp.dps),
              f"series not divisible by theta^{power}")
    return a[power:]


def s_eval(a, x):
    total = mpf(0)
    for c in reversed(a):
        total = total * x + c
    return total


# Series in eps whose coefficients are theta-series: lists over the power of eps.


def b_mul(a, b, orders):
    out = []
    for j in range(orders + 1):
        terms = [s_mul(a[i], b[j - i]) for i in range(j + 1)]
        out.append(s_add(*terms))
    return out


def b_recip(a, orders):
    """1/a for a[0] invertible: a0^-1 sum_m (-(a - a0) a0^-1)^m."""
    inv0 = s_recip(a[0])
    length = len(inv0)
    zero = [mpf(0)] * length
    e = [zero] + [s_scale(s_mul(a[j], inv0), -1) for j in range(1, orders + 1)]
    result = [inv0] + [zero] * orders
    term = [inv0] + [zero] * orders
    for _ in range(orders):
        term = b_mul(term, e, orders)
        result = [s_add(r, t) for r, t in zip(result, term)]
    return result


# ---------------------------------------------------------------------------------------------
# The expansion of zeta


def analytic_potential(a, b, degree):
    """phi(theta) = c (1/(4 sin^2(theta/2)) - 1/theta^2) + d / (4 cos^2(theta/2))."""
    length = degree + 4
    sinc = [mpf(0)] * length  # sin(theta/2) / (theta/2)
    cosine = [mpf(0)] * length  # cos(theta/2)
    for i in range(length // 2):
        quarter_power = (-1) ** i / mpf(4) ** i
        sinc[2 * i] = quarter_power / mp.factorial(2 * i + 1)
        cosine[2 * i] = quarter_power / mp.factorial(2 * i)
    c = mpf(1) / 4 - mpf(a) ** 2
    d = mpf(1) / 4 - mpf(b) ** 2
    inverse_sinc2 = s_recip(s_mul(sinc, sinc))
    inverse_sinc2[0] -= 1
    near = s_divide_power(inverse_sinc2, 2)
    far = s_scale(s_recip(s_mul(cosine, cosine)), mpf(1) / 4)
    return s_add(s_scale(near, c), s_scale(far, d))[:degree], c


def zeta_terms(a, b, orders=ORDERS + 1, degree=SERIES_DEGREE):
    """[zeta_0 = theta, zeta_1, ..., zeta_orders] as theta-series."""
    phi, c = analytic_potential(a, b, degree)
    length = len(phi)
    theta = [mpf(0), mpf(1)] + [mpf(0)] * (length - 2)
    zeta = [theta] + [[mpf(0)] * length for _ in range(orders)]
    for j in range(1, orders + 1):
        o = j - 1  # the order of eps solved for
        p = [s_deriv(z) for z in zeta[: o + 2]]
        p2 = b_mul(p, p, o + 1)
        kinetic = p2[o + 1]  # the eps^o part of (zeta'^2 - 1) N^2
        ratio = b_recip([s_divide_power(z, 1) for z in zeta[: o + 1]], o)  # theta / zeta
        q = b_mul(b_mul([x[: len(ratio[0])] for x in p2[: o + 1]], ratio, o), ratio, o)
        q[0] = s_add(q[0], [mpf(-1)] + [mpf(0)] * (len(q[0]) - 1))
        bessel_part = s_scale(s_divide_power(q[o], 2), c)
        inverse_p = b_recip(p[: o + 1], o)
        p1 = [s_deriv(x) for x in p[: o + 1]]
        p11 = [s_deriv(x) for x in p1]
        size = len(p11[0])
        r1 = b_mul(p11, [x[:size] for x in inverse_p], o)
        r2 = b_mul([x[:size] for x in p1], [x[:size] for x in inverse_p], o)
        r22 = b_mul(r2, r2, o)
        schwarzian_half = s_scale(s_add(r1[o], s_scale(r22[o], mpf(-3) / 2)), mpf(1) / 2)
        residual = s_add(kinetic, bessel_part, schwarzian_half)
        if j == 1:
            residual = s_add(residual, s_scale(phi, -1))
        zeta[j] = s_integral(s_scale(residual, mpf(-1) / 2))
        keep = len(zeta[j])
        zeta = [z[:keep] for z in zeta]
    return zeta


# ---------------------------------------------------------------------------------------------
# Coefficient functions at one t: truncated polynomials in eps


def p_mul(p, q, orders):
    out = [mpf(0)] * (orders + 1)
    for i, x in enumerate(p):
        for j, y in enumerate(q):
            if i + j <= orders:
                out[i + j] += x * y
    return out


def p_recip(p, orders):
    out = [mpf(0)] * (orders + 1)
    out[0] = 1 / p[0]
    for i in range(1, orders + 1):
        out[i] = -sum(p[k] * out[i - k] for k in range(1, i + 1)) / p[0]
    return out


def taylor(derivatives, delta, orders):
    """sum_m derivatives[m] delta^m / m!, delta a polynomial in eps without constant term."""
    out = [mpf(0)] * (orders + 1)
    power = [mpf(1)] + [mpf(0)] * orders
    for m in range(orders + 1):
        for i in range(orders + 1):
            out[i] += derivatives[m] * power[i] / mp.factorial(m)
        power = p_mul(power, delta, orders)
    return out


class EndProblem:
    """The zeros of P_m^(a,b) seen from theta = 0, and how the rule's weight is formed."""

    def __init__(self, name, a, b, lobatto_factor):
        self.name = name
        self.a = a
        self.b = b
        self.lobatto_factor = lobatto_factor
        self._zeta = None

    def zeta(self):
        if self._zeta is None:
            self._zeta = zeta_terms(self.a, self.b)
        return self._zeta

    def expansions(self, t, orders=ORDERS):
        """theta(t) and W(t) as polynomials in eps (lists of orders + 1 coefficients)."""
        zeta = self.zeta()
        derivs = []
        for z in zeta[: orders + 1]:
            row = []
            for _ in range(orders + 2):
                row.append(s_eval(z, t))
                z = s_deriv(z)
            derivs.append(row)
        theta = [t] + [mpf(0)] * orders
        for _ in range(orders + 1):  # the fixed point theta = t - sum_j eps^j zeta_j(theta)
            delta = [mpf(0)] + theta[1:]
            new = [t] + [mpf(0)] * orders
            for j in range(1, orders + 1):
                value = taylor(derivs[j], delta, orders - j)
                for i in range(orders - j + 1):
                    new[i + j] -= value[i]
            theta = new
        delta = [mpf(0)] + theta[1:]
        slope = [mpf(0)] * (orders + 1)
        for j in range(orders + 1):
            value = taylor(derivs[j][1:], delta, orders - j)
            for i in range(orders - j + 1):
                slope[i + j] += value[i]
        sin_t = mp.sin(t)
        cycle = [sin_t, mp.cos(t), -sin_t, -mp.cos(t)]
        sin_theta = taylor([cycle[m % 4] for m in range(orders + 1)], delta, orders)
        big_w = p_mul(slope, s_scale(p_recip(sin_theta, orders), sin_t), orders)
        if self.a == 1:
            at_zero = [s_eval(s_deriv(z), mpf(0)) for z in zeta[: orders + 1]]
            big_w = p_mul(big_w, p_recip(p_mul(at_zero, at_zero, orders), orders), orders)
        if self.lobatto_factor:
            big_w = p_mul(big_w, [mpf(1), mpf(-1) / 4] + [mpf(0)] * (orders - 1), orders)
        return theta, big_w

    def kernel_functions(self, z):
        """[T1, T2, T3] and [W1, W2, W3] at z = t^2 (z > 0)."""
        t = mp.sqrt(z)
        theta, big_w = self.expansions(t)
        s = mp.sin(t)
        ts = [theta[i] * s ** (2 * i - 1) / t ** (2 * i) for i in range(1, ORDERS + 1)]
        ws = [big_w[i] * (s / t) ** (2 * i) for i in range(1, ORDERS + 1)]
        return ts, ws


LOBATTO = EndProblem("lobatto", 1, 1, True)
RADAU_NEAR = EndProblem("radau_j0", 0, 1, False)
RADAU_FAR = EndProblem("radau_j1", 1, 0, False)


# ---------------------------------------------------------------------------------------------
# Polynomial fits in z


def chebyshev_to_monomials(coefficients, z_max):
    """sum_k c_k T_k(2 z / z_max - 1) as monomial coefficients in z, lowest first."""
    degree = len(coefficients) - 1
    in_x = [mpf(0)] * (degree + 1)
    previous, current = [mpf(1)], [mpf(0), mpf(1)]
    in_x[0] += coefficients[0]
    if degree >= 1:
        in_x[1] += coefficients[1]
    for k in range(2, degree + 1):
        following = [mpf(0)] * (k + 1)
        for i, c in enumerate(current):
            following[i + 1] += 2 * c
        for i, c in enumerate(previous):
            following[i] -= c
        previous, current = current, following
        for i, c in enumerate(current):
            in_x[i] += coefficients[k] * c
    scale, shift = 2 / z_max, mpf(-1)
    in_z = [mpf(0)] * (degree + 1)
    power = [mpf(1)]
    for i in range(degree + 1):
        for j, c in enumerate(power):
            in_z[j] += in_x[i] * c
        following = [mpf(0)] * (len(power) + 1)
        for j, c in enumerate(power):
            following[j] += shift * c
            following[j + 1] += scale * c
        power = following
    return in_z


def fit_problem(problem):
    """Fitted polynomials (highest power first, rounded to doubles) and their error bounds."""
    with mp.workdps(WORKING_DIGITS):
        z_max = mpf(Z_MAX.numerator) / Z_MAX.denominator
        xs = [mp.cos(mp.pi * (i + mpf(1) / 2) / FIT_NODES) for i in range(FIT_NODES)]
        samples = [problem.kernel_functions((x + 1) * z_max / 2) for x in xs]
        test_z = [z_max * i / 250 for i in range(1, 251)]
        tests = [problem.kernel_functions(z) for z in test_z]
        eps_max = 1 / mpf(SMALLEST_N) ** 2
        fits = {}
        for kind, label in ((0, "T"), (1, "W")):
            for i in range(ORDERS):
                values = [s[kind][i] for s in samples]
                truth = [s[kind][i] for s in tests]
                chebyshev = []
                for k in range(FIT_NODES):
                    total = mp.fsum(v * mp.cos(k * mp.pi * (m + mpf(1) / 2) / FIT_NODES)
                                    for m, v in enumerate(values))
                    chebyshev.append(2 * total / FIT_NODES)
                chebyshev[0] /= 2
                # Largest size the error of this term may take, from its weight in the sums.
                growth = eps_max ** (i + 1) * (mp.pi / 2) ** (2 * (i + 1))
                allowed = mpf(TERM_BUDGET) / growth
                for degree in range(2, 20):
                    monomials = chebyshev_to_monomials(chebyshev[: degree + 1], z_max)
                    rounded = [float(exact_rational(c)) for c in monomials]
                    error = max(abs(s_eval([mpf(c) for c in rounded], z) - y)
                                for z, y in zip(test_z, truth))
                    if error <= allowed:
                        break
                else:
                    raise GenerationError(f"{problem.name} {label}{i + 1}: no fit of degree < 20")
                fits[f"{label}{i + 1}"] = (rounded[::-1], float(error))
        return fits


# ---------------------------------------------------------------------------------------------
# Bessel data


def f_mul(a, b, n):
    out = [Fraction(0)] * n
    for i in range(n):
        if a[i]:
            for j in range(n - i):
                out[i + j] += a[i] * b[j]
    return out


def f_recip(a, n):
    out = [Fraction(0)] * n
    out[0] = 1 / a[0]
    for i in range(1, n):
        out[i] = -sum(a[k] * out[i - k] for k in range(1, i + 1)) / a[0]
    return out


def f_compose(f, g, n):
    """f(g) for a series g without constant term."""
    out = [Fraction(0)] * n
    power = [Fraction(1)] + [Fraction(0)] * (n - 1)
    for i in range(n):
        if f[i]:
            out = [o + f[i] * p for o, p in zip(out, power)]
        power = f_mul(power, g, n)
    return out


def hankel_phase(nu, n):
    """P, Q of Hankel's expansion and phi = arctan(Q/P), as series in s = 1/x of length n."""
    mu = 4 * Fraction(nu) ** 2
    a = [Fraction(1)]
    for k in range(1, n):
        a.append(a[-1] * (mu - (2 * k - 1) ** 2) / (8 * k))
    p = [Fraction((-1) ** (k // 2)) * a[k] if k % 2 == 0 else Fraction(0) for k in range(n)]
    q = [Fraction((-1) ** (k // 2)) * a[k] if k % 2 == 1 else Fraction(0) for k in range(n)]
    arctan = [Fraction((-1) ** (i // 2), i) if i % 2 else Fraction(0) for i in range(n)]
    phase = f_compose(arctan, f_mul(q, f_recip(p, n), n), n)
    return p, q, phase


def mcmahon_series(nu, terms):
    """c_1 ... c_terms of j_{nu,k} = beta + sum_i c_i beta^(1-2i), beta = (k + nu/2 - 1/4) pi."""
    n = 2 * terms + 2
    _, _, phase = hankel_phase(nu, n)
    ratio = [Fraction(0)] * n  # x / beta - 1 as a series in 1/beta
    for _ in range(terms + 2):
        s = [Fraction(0)] + f_recip([1 + ratio[0]] + ratio[1:], n)[: n - 1]  # 1/x
        shifted = f_compose(phase, s, n)
        ratio = [Fraction(0)] + [-v for v in shifted[: n - 1]]  # x = beta - phase(1/x)
    return [ratio[2 * i] for i in range(1, terms + 1)]


def slope_series(nu, terms):
    """e_1 ... e_terms of j J_{nu+1}(j)^2 = (2/pi) (1 + sum_i e_i j^(-2i)) at the zeros of J_nu."""
    n = 2 * terms + 2
    p, q, phase = hankel_phase(nu, n)
    amplitude = [x + y for x, y in zip(f_mul(p, p, n), f_mul(q, q, n))]
    phase_slope = [Fraction(0)] * n  # d phase / dx = -s^2 d phase / ds
    for i in range(n - 2):
        phase_slope[i + 2] = -(i + 1) * phase[i + 1]
    one_plus = [1 + phase_slope[0]] + phase_slope[1:]
    series = f_mul(amplitude, f_mul(one_plus, one_plus, n), n)
    check(series[0] == 1 and all(series[i] == 0 for i in range(1, n, 2)), "slope series shape")
    return [series[2 * i] for i in range(1, terms + 1)]


def bessel_zero(nu, k, digits):
    """j_{nu,k} by Newton's method from McMahon's first terms, checked against besseljzero."""
    with mp.workdps(digits + 20):
        beta = (k + mpf(nu) / 2 - mpf(1) / 4) * mp.pi
        mu = 4 * mpf(nu) ** 2
        x = beta - (mu - 1) / (8 * beta)
        tolerance = mpf(10) ** -(digits + 5)
        for _ in range(60):
            step = mp.besselj(nu, x) / (mp.besselj(nu - 1, x) - nu / x * mp.besselj(nu, x))
            x -= step
            if abs(step) <= tolerance * x:
                break
        else:
            raise GenerationError(f"zero {k} of J{nu}: Newton's method did not settle")
        check(abs(x - beta) < mpf("0.5"), f"zero {k} of J{nu} left its window")
        check(abs(x - mp.besseljzero(nu, k)) <= x * mpf(10) ** -digits,
              f"zero {k} of J{nu} disagrees with besseljzero")
        slope = x * mp.besselj(nu + 1, x) ** 2
        return +x, +slope
