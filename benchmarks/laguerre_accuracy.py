"""Accuracy of the Gauss-Laguerre rules (lenqua::Laguerre) against the independent mpmath
reference of tests/python/laguerre_reference.py: the largest errors per range of orders and
alpha, as a Markdown table.

    tools/inroot python3 benchmarks/laguerre_accuracy.py [--quick]

Run in the build root after building the core (tools/test cpp, or cmake into build/cpp); the
script compiles benchmarks/laguerre_probe.cpp against build/cpp/liblenqua.a. Orders up to 2000
are checked at every node; larger ones up to 10^6 at the first and last 20 nodes, the middle and
20 random nodes (seeded); orders up to 2^64 - 1 at the ten nodes nearest x = 0 and at nodes 100,
150 and 200, from the expansion (where the reference's hypergeometric series applies, with digits
enough for its largest terms). Nodes: error in units in the last place of the exact
zero (relative); weights: relative error of w (where the exact w is a normal double), of w e^x
and of log w (relative, or absolute where |log w| < 1).
"""

from __future__ import annotations

import argparse
import math
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import laguerre_reference as ref  # noqa: E402
import mpmath  # noqa: E402
from mpmath import mpf  # noqa: E402

PROBE = ROOT / "build" / "laguerre_probe"
LIBRARY = ROOT / "build" / "cpp" / "liblenqua.a"
ALPHAS = [0.0, -0.9, -0.5, 0.5, 2.5, 10.0]
RANGES = [
    ("101 ... 300, every node", [101, 137, 300]),
    ("301 ... 2000, every node", [1000, 2000]),
    ("2001 ... 10^6, sampled", [4097, 10**5, 10**6]),
    ("10^9 ... 2^64 - 1, nodes 1 ... 10, 101, 151, 201", [10**9, 2**53 + 1, 2**64 - 1]),
]
QUICK_RANGES = [
    ("101 ... 300, every node", [101]),
    ("301 ... 2000, every node", [1000]),
    ("2001 ... 10^6, sampled", [10**5]),
    ("10^9 ... 2^64 - 1, nodes 1 ... 10, 101, 151, 201", [2**64 - 1]),
]
NORMAL = mpf(2.2250738585072014e-308)


def build_probe() -> None:
    source = ROOT / "benchmarks" / "laguerre_probe.cpp"
    if PROBE.exists() and PROBE.stat().st_mtime > max(source.stat().st_mtime, LIBRARY.stat().st_mtime):
        return
    subprocess.run(["g++", "-O2", "-std=c++17", "-ffp-contract=off", f"-I{ROOT / 'core' / 'include'}",
                    str(source), str(LIBRARY), "-fopenmp", "-o", str(PROBE)], check=True)


def probe(n: int, alpha: float, slots: list[int]) -> list[tuple[float, float, float, float]]:
    text = f"{n} {alpha!r}\n" + "\n".join(map(str, slots)) + "\n"
    out = subprocess.run([str(PROBE)], input=text, capture_output=True, text=True, check=True,
                         timeout=600).stdout
    rows = [line.split() for line in out.splitlines()]
    return [tuple(float.fromhex(v) for v in row[1:]) for row in rows]


def sample(n: int, huge: bool, rng: np.random.Generator) -> list[int]:
    if huge:
        return list(range(10)) + [100, 150, 200]
    if n <= 2000:
        return list(range(n))
    slots = set(range(20)) | set(range(n - 20, n)) | {n // 2}
    slots |= {int(s) for s in rng.integers(0, n, size=20)}
    return sorted(slots)


def errors(got, exact):
    x, w, scaled, log_w = got
    rx, rw, rs, rl = exact
    ulp = np.spacing(float(rx))
    ex = float(abs(mpf(x) - rx)) / ulp
    ew = float(abs(mpf(w) / rw - 1)) if rw >= NORMAL else 0.0
    es = float(abs(mpf(scaled) / rs - 1))
    el = float(abs(mpf(log_w) - rl) / max(abs(rl), 1))
    return ex, ew, es, el


def measure(n: int, alpha: float, huge: bool, rng) -> tuple:
    slots = sample(n, huge, rng)
    got = probe(n, alpha, slots)
    if huge:
        # The series' terms grow to about e^sqrt(4 n x) before they decay.
        exact = [ref.refine_near_zero(n, alpha, g[0],
                                      dps=max(150, int(math.sqrt(4 * n * g[0]) / 2.3) + 80))
                 for g in got]
    else:
        exact = ref.refine_many(n, alpha, [g[0] for g in got])
    worst = [0.0, 0.0, 0.0, 0.0]
    for g, e in zip(got, exact):
        worst = [max(a, b) for a, b in zip(worst, errors(g, e))]
    return worst, len(slots)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer orders")
    args = parser.parse_args()
    build_probe()
    rng = np.random.default_rng(20261215)
    print("| orders | alpha | nodes checked | node error (ulp) | w rel. error | w e^x rel. error "
          "| log w error |")
    print("|---|---|---|---|---|---|---|")
    start = time.time()
    for label, orders in (QUICK_RANGES if args.quick else RANGES):
        huge = label.startswith("10^9")
        for alpha in ALPHAS:
            worst, count = [0.0] * 4, 0
            for n in orders:
                w, c = measure(n, alpha, huge, rng)
                worst = [max(a, b) for a, b in zip(worst, w)]
                count += c
            print(f"| {label} | {alpha} | {count} | {worst[0]:.2f} | {worst[1]:.1e} | "
                  f"{worst[2]:.1e} | {worst[3]:.1e} |", flush=True)
    print(f"\n({time.time() - start:.0f} s)", file=sys.stderr)


if __name__ == "__main__":
    with mpmath.workdps(ref.DPS):
        main()
