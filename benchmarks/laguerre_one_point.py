"""The one-point Gauss-Laguerre rule's weight w = Gamma(alpha + 1), which is also every Laguerre
rule's total weight (mu), against mpmath at 40 digits over 5,229 alpha in (-1, 170.62]: the
table of tests/python/test_laguerre_one_point.py and 52 of its seeded samples (near -1, near
every integer, uniform). Prints the worst error in ulp and how many w are not the nearest double.

    tools/inroot build/venv/bin/python -P benchmarks/laguerre_one_point.py

Run in the build root after the package is installed (tools/test python).
"""

from __future__ import annotations

import math
import sys
from pathlib import Path

import mpmath

import lenqua

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "python"))
from test_laguerre_one_point import ALPHAS, _random_alphas  # noqa: E402


def main() -> None:
    alphas = ALPHAS + [a for seed in range(100, 152) for a in _random_alphas(seed, 100)]
    worst = 0.0
    not_nearest = 0
    with mpmath.workdps(40):
        for alpha in alphas:
            (_,), (w,), mu = lenqua.roots_genlaguerre(1, alpha, mu=True)
            if w != mu:
                raise SystemExit(f"alpha={alpha!r}: w {w!r} is not the mass {mu!r}")
            exact = mpmath.gamma(mpmath.mpf(alpha) + 1)
            worst = max(worst, float(abs(mpmath.mpf(w) - exact) / math.ulp(float(exact))))
            not_nearest += float(exact) != w
    print(f"{len(alphas)} alpha: worst {worst:.5f} ulp, not the nearest double: {not_nearest}")


if __name__ == "__main__":
    main()
