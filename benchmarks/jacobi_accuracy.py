"""Accuracy of the Gauss-Jacobi rules against an independent high-precision reference.

Prints, per tier of parameters, the largest node error (absolute) and weight error (relative)
found, where, and the weight sums against the total mass:

- every node of orders up to 1000 on a grid of (alpha, beta) with corners near -1;
- the ends and the middle of orders 10^4, 10^5 and 10^6;
- the weight sum against 2^(a+b+1) Gamma(a+1) Gamma(b+1) / Gamma(a+b+2) up to 10^6.

The reference (tests/python/jacobi_reference.py) refines each node by Newton's method on the
three-term recurrence in exact fixed-point arithmetic and takes the weight from the Christoffel
formula with mpmath. Rules for (b, a) are the exact mirror images of those for (a, b) (a C++ test
shows it bit for bit), so the grid holds a <= b only.

    python benchmarks/jacobi_accuracy.py            # everything (about an hour on one core)
    python benchmarks/jacobi_accuracy.py --quick    # orders to 300 and 10^4 (a few minutes)
"""

import argparse
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "python"))

import jacobi_reference as ref  # noqa: E402
from lenqua import _rules  # noqa: E402

GRID1 = [-0.999, -0.9, -0.5, 0.0, 0.5, 2.0, 5.0]
TIER1 = [(a, b) for i, a in enumerate(GRID1) for b in GRID1[i:]]
TIER2 = [(-0.9, 30.0), (-0.999, 12.5), (0.5, 7.0), (5.0, 30.0), (20.0, 3.0), (30.0, 30.0),
         (8.0, 8.0), (15.0, 25.0)]
ORDERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 20, 25, 32, 40, 50, 63, 64, 65, 80, 100,
          101, 128, 150, 200, 256, 300, 400, 500, 700, 1000]


class Worst:
    def __init__(self):
        self.node = (0.0, None)
        self.weight = (0.0, None)
        self.sum = (0.0, None)
        self.count = 0

    def add(self, where, node, weight, count):
        self.count += count
        if node > self.node[0]:
            self.node = (node, where)
        if weight > self.weight[0]:
            self.weight = (weight, where)

    def add_sum(self, where, err):
        if err > self.sum[0]:
            self.sum = (err, where)


def check(worst, n, a, b, slots):
    x, w = _rules.Jacobi(n, a, b).piece(0, n)
    xs = [float(x[s]) for s in slots]
    ws = [float(w[s]) for s in slots]
    exact = ref.refine_many(n, a, b, xs)
    for s, (X, W), xi, wi in zip(slots, exact, xs, ws):
        worst.add((n, a, b, s), abs(float(X - xi)), abs(float(W / wi - 1)), 1)


def sums(worst, n, a, b):
    _, w = _rules.Jacobi(n, a, b).piece(0, n)
    worst.add_sum((n, a, b), abs(math.fsum(w) / float(ref.mass(a, b)) - 1))


def ends_and_middle(n):
    return sorted({0, 1, 2, n // 2, n - 3, n - 2, n - 1})


def report(name, worst, node_target, weight_target):
    print(f"{name}: {worst.count} nodes checked")
    print(f"  largest node error   {worst.node[0]:.2e} (target {node_target:.0e}) at "
          f"(n, alpha, beta, slot) = {worst.node[1]}")
    print(f"  largest weight error {worst.weight[0]:.2e} (target {weight_target:.0e}) at "
          f"{worst.weight[1]}")
    if worst.sum[1] is not None:
        print(f"  largest |sum w / mass - 1| {worst.sum[0]:.2e} (target 1e-13) at "
              f"(n, alpha, beta) = {worst.sum[1]}")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="orders to 300 and 10^4 only")
    args = parser.parse_args()
    largest_all = 300 if args.quick else 1000
    sampled = [10_000] if args.quick else [10_000, 100_000, 1_000_000]
    sampled_params = {
        10_000: TIER1 + TIER2,
        100_000: [(-0.999, -0.999), (-0.9, 0.0), (-0.5, 0.0), (0.3, -0.4), (-0.999, 5.0),
                  (-0.9, 30.0), (30.0, 30.0)],
        1_000_000: [(-0.5, 0.0), (-0.9, -0.9), (-0.999, 5.0), (-0.9, 30.0)],
    }
    start = time.time()
    for name, params, targets in (("-1 < alpha, beta <= 5", TIER1, (2e-15, 1e-14)),
                                  ("5 < max(alpha, beta) <= 30", TIER2, (1e-14, 1e-12))):
        worst = Worst()
        for a, b in params:
            for n in ORDERS:
                if n <= largest_all:
                    check(worst, n, a, b, range(n))
            for n in (10, 100, 1000, 10_000, 65_536, 100_000, 1_000_000):
                sums(worst, n, a, b)
        report(f"All nodes, orders 1 ... {largest_all}, {name}", worst, *targets)
        for n in sampled:
            worst = Worst()
            for a, b in sampled_params[n]:
                if (max(a, b) <= 5) == (targets[0] == 2e-15):
                    check(worst, n, a, b, ends_and_middle(n) if n > 10_000 else
                          sorted({0, 1, 2, 5, 20, n // 2 - 1, n // 2, n - 21, n - 6, n - 3,
                                  n - 2, n - 1}))
            if worst.count:
                report(f"Ends and middle of order {n}, {name}", worst, *targets)
    print(f"({time.time() - start:.0f} s)")


if __name__ == "__main__":
    main()
