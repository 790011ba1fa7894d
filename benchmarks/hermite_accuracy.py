"""Accuracy of the Gauss-Hermite rules against an independent high-precision reference.

Prints, per group of orders, the largest node error (in units in the last place of the exact
zero), the largest relative errors of the plain weight (where the exact weight is a normal
double), the scaled weight and the log weight, with where they occur:

- every node of the orders 101 ... 2000 (physicists'; the probabilists' rule at a few orders);
- the largest 40 nodes, nodes around the switch between the two Newton forms and the middle of
  the orders 10^4 and 10^5;
- the 8 middle nodes of the orders 10^9, 2^53 + 1 and 2^64 - 1.

The reference (tests/python/hermite_reference.py) refines each node by Newton's method on the
three-term recurrence in fixed point at 65 digits; for the middle nodes of the huge orders it
integrates f'' = (x^2 - 2n - 1) f in mpmath (Taylor series) from x = 0, where f and f' are known
in closed form, to each zero. The values come from a small C++ program
(benchmarks/hermite_dump.cpp) built against the core library of build/cpp:

    cmake -S . -B build/cpp -G Ninja -DLENQUA_TESTS=ON && cmake --build build/cpp
    python3 benchmarks/hermite_accuracy.py            # in the build root, about 30 minutes
    python3 benchmarks/hermite_accuracy.py --quick    # orders to 500 and 10^4
"""

import argparse
import math
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

import mpmath  # noqa: E402
from mpmath import mpf  # noqa: E402

mpmath.mp.dps = 50  # the comparisons themselves, well above the errors they measure

import hermite_reference as ref  # noqa: E402

DUMP = os.path.join(ROOT, "build", "hermite_dump")  # built by build()
FULL = [101, 102, 128, 150, 200, 300, 500, 700, 1000, 1500, 2000]
QUICK_FULL = [101, 102, 150, 300, 500]
SAMPLED = [10**4, 10**5]
HUGE = [10**9, 2**53 + 1, 2**64 - 1]


def build():
    library = os.path.join(ROOT, "build", "cpp", "liblenqua.a")
    subprocess.run(["c++", "-std=c++17", "-O2", "-ffp-contract=off", "-fopenmp",
                    "-I", os.path.join(ROOT, "core", "include"),
                    os.path.join(ROOT, "benchmarks", "hermite_dump.cpp"), library, "-o", DUMP],
                   check=True)


def dump(kind, n, start, stop, step=1):
    out = subprocess.run([DUMP, kind, str(n), str(start), str(stop), str(step)],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        i, x, plain, scaled, log = line.split()
        rows.append((int(i), float.fromhex(x), float.fromhex(plain), float.fromhex(scaled),
                     float.fromhex(log)))
    return rows


class Worst:
    def __init__(self):
        self.values = {}
        self.count = 0

    def add(self, key, error, where):
        if key not in self.values or error > self.values[key][0]:
            self.values[key] = (error, where)

    def line(self, title):
        parts = [f"{key} {value[0]:.3g} (n={value[1][0]}, slot {value[1][1]})"
                 for key, value in sorted(self.values.items())]
        return f"{title}: {self.count} nodes; " + "; ".join(parts)


def compare(worst, kind, n, rows, refs):
    scale = math.sqrt(2) if kind == "e" else 1.0
    for (i, x, plain, scaled, log), (xr, sr, lr) in zip(rows, refs):
        if kind == "e":
            xr, sr, lr = xr * mpmath.sqrt(2), sr * mpmath.sqrt(2), lr + mpmath.log(2) / 2
        worst.count += 1
        if xr != 0:
            worst.add("node ulp", float(abs(mpf(x) - xr) / math.ulp(abs(float(xr)))), (n, i))
        elif x != 0:
            worst.add("node ulp", math.inf, (n, i))
        worst.add("scaled", float(abs(mpf(scaled) / sr - 1)), (n, i))
        worst.add("log", float(abs(mpf(log) / lr - 1)), (n, i))
        if lr > math.log(2.2250738585072014e-308):
            worst.add("plain", float(abs(mpf(plain) / mpmath.exp(lr) - 1)), (n, i))
        elif not 0 <= plain < 2.2250738585072014e-308:
            worst.add("plain", math.inf, (n, i))
    del scale


def check_slots(worst, kind, n, slots):
    """Compare the given slots (positive nodes only, i >= n / 2) against the recurrence."""
    rows = [dump(kind, n, i, i + 1)[0] for i in slots]
    factor = math.sqrt(2) if kind == "e" else 1.0
    refs = ref.positive_nodes(n, [row[1] / factor for row in rows])
    compare(worst, kind, n, rows, refs)


def middle_reference(n, count):
    """The `count` smallest positive zeros of H_n and their weights, from x = 0 by integrating
    f'' = (x^2 - nu) f in mpmath, f the orthonormal Hermite function: f(0) = p_n(0),
    f'(0) = p_n'(0) in closed form (gamma functions)."""
    with mpmath.workdps(60):
        nu = 2 * mpf(n) + 1
        if n % 2 == 0:
            # p_n(0)^2 = Gamma((n+1)/2) / (pi Gamma(n/2 + 1))
            f0 = mpmath.sqrt(mpmath.exp(mpmath.loggamma((mpf(n) + 1) / 2)
                                        - mpmath.loggamma(mpf(n) / 2 + 1)) / mpmath.pi)
            d0 = mpf(0)
        else:
            # p_n'(0)^2 = 2n p_(n-1)(0)^2
            f0 = mpf(0)
            d0 = mpmath.sqrt(2 * mpf(n) * mpmath.exp(mpmath.loggamma(mpf(n) / 2)
                                                   - mpmath.loggamma((mpf(n) + 1) / 2))
                             / mpmath.pi)
        # In u = sqrt(nu) x: g'' = (u^2 / nu^2 - 1) g, g(0) = f0, g'(0) = d0 / sqrt(nu).
        root = mpmath.sqrt(nu)
        solution = mpmath.odefun(lambda u, y: [y[1], (u * u / (nu * nu) - 1) * y[0]], 0,
                                 [f0, d0 / root])
        zeros = []
        start = 1 if n % 2 == 0 else 2
        for j in range(start, start + count):
            guess = (j - (mpf(1) / 2 if n % 2 == 0 else 1)) * mpmath.pi
            u = mpmath.findroot(lambda u: solution(u)[0], guess)
            slope = solution(u)[1] * root  # f'(x)
            x = u / root
            scaled = 2 / slope**2
            zeros.append((x, scaled, mpmath.log(scaled) - x * x))
        return zeros


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    build()
    worst = Worst()
    for n in QUICK_FULL if args.quick else FULL:
        half = n // 2
        rows = dump("h", n, n - half, n)
        compare(worst, "h", n, rows, ref.positive_nodes(n, [row[1] for row in rows]))
    print(worst.line("every node, orders 101 ... 2000"), flush=True)

    worst_e = Worst()
    for n in (101, 333) if args.quick else (101, 333, 1000):
        half = n // 2
        rows = dump("e", n, n - half, n)
        compare(worst_e, "e", n, rows,
                ref.positive_nodes(n, [row[1] / math.sqrt(2) for row in rows]))
    print(worst_e.line("probabilists', every node"), flush=True)

    worst_s = Worst()
    for n in SAMPLED[:1] if args.quick else SAMPLED:
        half = n // 2
        slots = list(range(n - 40, n)) + [n - n // 8 + d for d in (-2, -1, 0, 1, 2)]
        slots += [n - half + d for d in range(0, 40, 3)]
        check_slots(worst_s, "h", n, sorted(set(slots)))
        print(worst_s.line(f"sampled, orders to {n}"), flush=True)

    worst_h = Worst()
    for n in [] if args.quick else HUGE:
        count = 8
        refs = middle_reference(n, count)
        first = (n + 1) // 2 if n % 2 else n // 2
        if n % 2:
            first = n // 2 + 1
        rows = dump("h", n, first, first + count)
        compare(worst_h, "h", n, rows, refs)
        print(worst_h.line(f"middle nodes, orders to {n}"), flush=True)


if __name__ == "__main__":
    main()
