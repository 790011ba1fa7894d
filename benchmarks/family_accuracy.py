"""Accuracy of the Gauss-Lobatto and Gauss-Radau rules above order 100 against the independent
mpmath reference of tests/python/family_reference.py: the largest errors per rule and range of
orders, as a Markdown table.

    tools/inroot build/<you>/venv/bin/python -P benchmarks/family_accuracy.py [--quick]

Orders 101 ... 2000 are checked at every node, larger orders at the first and last 25 nodes,
the middle and 40 random nodes (seeded), and the largest order 2^64 - 1 at its first and last
five nodes (where the reference's terminating sums apply). --quick checks fewer orders.
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "python"))

import family_reference as ref  # noqa: E402
from lenqua import _rules  # noqa: E402

RULES = {
    "Lobatto": (lambda n: _rules.Lobatto(n), lambda n: _rules.Lobatto(n),
                lambda n, ks: ref.lobatto(n, ks)),
    "Radau, end -1": (lambda n: _rules.Radau(n, -1), lambda n: _rules.Radau(n, 1),
                      lambda n, ks: ref.radau(n, ks, -1)),
    "Radau, end +1": (lambda n: _rules.Radau(n, 1), lambda n: _rules.Radau(n, -1),
                      lambda n, ks: ref.radau(n, ks, 1)),
}

RANGES = [
    ("101 ... 300, every node", [101, 102, 103, 128, 177, 200, 255, 256, 299, 300]),
    ("301 ... 2000, every node", [301, 500, 999, 1000, 1500, 2000]),
    ("2001 ... 10^9, sampled", [2001, 4097, 65537, 10**6, 10**6 + 1, 10**8 + 7, 10**9, 10**9 + 1]),
    ("2^64 - 1, five nodes at each end", [2**64 - 1]),
]
QUICK_RANGES = [
    ("101 ... 300, every node", [101, 102, 300]),
    ("301 ... 2000, every node", [1000]),
    ("2001 ... 10^9, sampled", [4097, 10**6 + 1, 10**9]),
    ("2^64 - 1, five nodes at each end", [2**64 - 1]),
]


def sample(n: int, rng: np.random.Generator) -> list[int]:
    if n <= 2000:
        return list(range(1, n + 1))
    if n > 10**12:
        return list(range(1, 6)) + list(range(n - 4, n + 1))
    ks = set(range(1, 26)) | set(range(n - 24, n + 1)) | {n // 2, n // 2 + 1}
    ks |= {int(k) for k in rng.integers(1, n + 1, size=40)}
    return sorted(ks)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer orders")
    args = parser.parse_args()
    rng = np.random.default_rng(2024)
    print("| rule | orders | angle (rad) | x | weight (relative) | angle from the nearer end "
          "(relative) |")
    print("|---|---|---|---|---|---|")
    start = time.time()
    for name, (make, mirror, reference) in RULES.items():
        for label, orders in (QUICK_RANGES if args.quick else RANGES):
            worst = {"theta": 0.0, "x": 0.0, "weight": 0.0, "near": 0.0}
            for n in orders:
                ks = sample(n, rng)
                e = ref.errors(make(n), mirror(n), ks, reference(n, ks))
                worst = {key: max(worst[key], e[key]) for key in worst}
            print(f"| {name} | {label} | {worst['theta']:.2e} | {worst['x']:.2e} | "
                  f"{worst['weight']:.2e} | {worst['near']:.2e} |", flush=True)
    print(f"\n({time.time() - start:.0f} s)")


if __name__ == "__main__":
    main()
