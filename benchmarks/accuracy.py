"""Accuracy of whole Gauss-Legendre rules against references computed with mpmath.

The reference nodes are found by Newton's method on P_n(cos theta) from Tricomi's first
approximation, with P_n and its derivative evaluated to some 70 significant digits in one of
two ways, both independent of what is measured:

* three-term recurrence, in 256-bit fixed point (Python integers), for orders up to 2000;
* for larger orders, a series in theta: Stieltjes' expansion (DLMF 18.15.10 for Legendre),
  summed until its terms fall below the working precision, where 2 n sin(theta) >= 160 (its
  remainder there is of the order exp(-2 n sin(theta))), and the terminating hypergeometric
  sum P_n(cos theta) = 2F1(-n, n + 1; 1; sin^2(theta/2)) closer to the ends, at a working
  precision raised by the digits that its cancellation costs.

The weight is 2 / (dP_n(cos theta)/dtheta)^2 at the reference node. The two evaluations are
checked against each other at an order where both apply before anything is reported.
"""

from __future__ import annotations

import mpmath
import numpy as np

FIXED_BITS = 256
DIGITS = 70
STIELTJES_FROM = 160  # smallest 2 n sin(theta) at which Stieltjes' series is used


def tricomi_angle(n: int, k: int) -> mpmath.mpf:
    """Tricomi's approximation of the angle of node k (1-based, ascending angle)."""
    big_n = mpmath.mpf(n) + mpmath.mpf(1) / 2
    phi = (k - mpmath.mpf(1) / 4) * mpmath.pi / big_n
    return phi + mpmath.cot(phi) / (8 * big_n * big_n)


def _recurrence(n: int, thetas: list) -> tuple[list, list]:
    """P_n(cos t) and dP_n(cos t)/dt for every t, by the recurrence in fixed point."""
    one = 1 << FIXED_BITS
    x = [mpmath.cos(t) for t in thetas]
    fx = np.array([int(mpmath.nint(v * one)) for v in x], dtype=object)
    p0 = np.array([one] * len(thetas), dtype=object)
    p1 = fx.copy()
    for k in range(1, n):
        p0, p1 = p1, ((2 * k + 1) * ((fx * p1) >> FIXED_BITS) - k * p0) // (k + 1)
    values, slopes = [], []
    for t, xv, a, b in zip(thetas, x, p1, p0):
        pn = mpmath.mpf(int(a)) / one
        pm = mpmath.mpf(int(b)) / one
        values.append(pn)
        slopes.append(n * (xv * pn - pm) / mpmath.sin(t))
    return values, slopes


def _stieltjes(n: int, t) -> tuple:
    """P_n(cos t) and its derivative in t from Stieltjes' series (2 n sin t large)."""
    half = mpmath.mpf(1) / 2
    two_sin = 2 * mpmath.sin(t)
    cot = mpmath.cos(t) / mpmath.sin(t)
    scale = 2 / mpmath.sqrt(mpmath.pi) * mpmath.exp(mpmath.loggamma(n + 1) - mpmath.loggamma(n + 1 + half))
    tiny = mpmath.mpf(10) ** -DIGITS
    term = two_sin ** -half
    value = slope = mpmath.mpf(0)
    m = 0
    # Below theta = pi/6 the series diverges: it is summed up to its smallest term.
    while True:
        phase = (n + m + half) * t - (m + half) * mpmath.pi / 2
        value += term * mpmath.cos(phase)
        slope -= term * ((n + m + half) * mpmath.sin(phase) + (m + half) * cot * mpmath.cos(phase))
        following = term * (m + half) ** 2 / ((m + 1) * (n + m + 1 + half)) / two_sin
        if abs(term) * (n + m + 1) < tiny or abs(following) >= abs(term):
            break
        term = following
        m += 1
    return scale * value, scale * slope


def _hypergeometric(n: int, t) -> tuple:
    """P_n(cos t) and its derivative in t from the terminating 2F1 sum in sin^2(t/2)."""
    extra = int(float(n * t) / 2.3) + 10
    with mpmath.workdps(DIGITS + extra):
        t = mpmath.mpf(t)
        s = mpmath.sin(t / 2) ** 2
        term = mpmath.mpf(1)
        value = term
        ds = mpmath.mpf(0)
        tiny = mpmath.mpf(10) ** (-DIGITS - extra)
        biggest = mpmath.mpf(1)
        for j in range(n):
            term = term * (j - n) * (j + n + 1) * s / ((j + 1) * (j + 1))
            value += term
            ds += (j + 1) * term
            biggest = max(biggest, abs(term))
            if j > n * float(t) and abs(term) * (j + 2) < tiny * biggest:
                break
        slope = ds / s * mpmath.sin(t) / 2
        return +value, +slope


def _series(n: int, t) -> tuple:
    if 2 * n * mpmath.sin(t) >= STIELTJES_FROM:
        return _stieltjes(n, t)
    return _hypergeometric(n, t)


def reference_nodes(n: int, ks: list[int], method: str = "auto") -> tuple[list, list]:
    """Angles and weights of the near-half nodes ks (1 <= k <= ceil(n/2)) of the n-point rule."""
    if method == "auto":
        method = "recurrence" if n <= 2000 else "series"
    with mpmath.workdps(DIGITS):
        thetas = [tricomi_angle(n, k) for k in ks]
        spacing = mpmath.pi / (n + 1)
        for _ in range(12):
            if method == "recurrence":
                values, slopes = _recurrence(n, thetas)
            else:
                pairs = [_series(n, t) for t in thetas]
                values, slopes = [p[0] for p in pairs], [p[1] for p in pairs]
            steps = [v / d for v, d in zip(values, slopes)]
            thetas = [t - s for t, s in zip(thetas, steps)]
            if max(abs(s) for s in steps) < mpmath.mpf(10) ** (-DIGITS + 5):
                break
        else:
            raise ArithmeticError(f"Newton's method did not settle for n={n}")
        if method == "recurrence":
            _, slopes = _recurrence(n, thetas)
        else:
            slopes = [_series(n, t)[1] for t in thetas]
        for k, t in zip(ks, thetas):
            if abs(t - tricomi_angle(n, k)) > spacing / 4:
                raise ArithmeticError(f"node {k} of n={n} left its neighbourhood")
        weights = [2 / (d * d) for d in slopes]
    return thetas, weights


def check_references(n: int = 2000) -> float:
    """Largest relative disagreement of the two evaluations over nodes of order n: the first
    30, where the hypergeometric sum serves, and every 20th beyond."""
    ks = sorted(set(range(1, 31)) | set(range(31, (n + 1) // 2 + 1, 20)) | {(n + 1) // 2})
    rt, rw = reference_nodes(n, ks, "recurrence")
    st, sw = reference_nodes(n, ks, "series")
    with mpmath.workdps(DIGITS):
        worst = max(max(abs(a - b) / a for a, b in zip(rt, st)), max(abs(a - b) / a for a, b in zip(rw, sw)))
    if worst > mpmath.mpf(10) ** -45:
        raise ArithmeticError(f"reference evaluations disagree by {worst} at n={n}")
    return float(worst)


class Reference:
    """Exact slots of the n-point rule: slot s holds node k = n - s (x ascending)."""

    def __init__(self, n: int, slots: np.ndarray):
        self.n = n
        self.slots = np.asarray(slots, dtype=np.int64)
        ks = sorted({self.near_index(int(s)) for s in self.slots})
        thetas, weights = reference_nodes(n, ks)
        table = dict(zip(ks, zip(thetas, weights)))
        self.theta, self.x, self.w = [], [], []
        with mpmath.workdps(DIGITS):
            for s in self.slots:
                k = n - int(s)
                t, w = table[self.near_index(int(s))]
                if k != self.near_index(int(s)):
                    t = mpmath.pi - t
                self.theta.append(t)
                self.x.append(mpmath.cos(t))
                self.w.append(w)

    def near_index(self, s: int) -> int:
        k = self.n - s
        return k if 2 * k - 1 <= self.n else self.n + 1 - k

    def errors(self, x: np.ndarray, w: np.ndarray, theta: np.ndarray | None = None) -> dict:
        """Largest |theta error| (rad), |x error| and relative weight error over the slots.

        x and w hold the method's values at self.slots; theta, when given, its angles, else the
        angle of each returned node is taken as arccos(x), evaluated exactly.
        """
        et = ex = ew = mpmath.mpf(0)
        with mpmath.workdps(DIGITS):
            for i in range(len(self.slots)):
                xv = mpmath.mpf(float(x[i]))
                tv = mpmath.mpf(float(theta[i])) if theta is not None else mpmath.acos(xv)
                et = max(et, abs(tv - self.theta[i]))
                ex = max(ex, abs(xv - self.x[i]))
                ew = max(ew, abs((mpmath.mpf(float(w[i])) - self.w[i]) / self.w[i]))
        return {"theta": float(et), "x": float(ex), "w": float(ew)}


def sample_slots(n: int, rng: np.random.Generator, count: int = 40) -> np.ndarray:
    """Slots of the nodes k = 1 ... 25, the middle and `count` random near-half nodes, with
    their mirrors."""
    half = (n + 1) // 2
    ks = set(range(1, min(25, half) + 1)) | {half}
    ks |= {int(k) for k in rng.integers(1, half + 1, size=count)}
    slots = set()
    for k in ks:
        slots.add(n - k)
        slots.add(k - 1)
    return np.array(sorted(slots), dtype=np.int64)
