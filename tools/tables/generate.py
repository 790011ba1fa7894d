#!/usr/bin/env python3
"""Generate the constant tables of lenqua's core: every value the proven nearest double.

    python3 tools/tables/generate.py            write every table file
    python3 tools/tables/generate.py --check    regenerate in memory; exit 1 if a file differs

Files (each names this command in its first line):

    core/legendre/bessel_j0.inc J1 squared at the zeros of J0 (tools/tables/bessel.py)
    core/legendre/tables.inc    Gauss-Legendre rules, orders 1 ... 100 (tools/tables/legendre.py)
    core/lobatto/tables.inc     Gauss-Lobatto rules, orders 2 ... 100 (tools/tables/lobatto.py)
    core/radau/tables.inc       Gauss-Radau rules, end -1, orders 1 ... 100 (tools/tables/radau.py)
    core/hermite/tables.inc     Gauss-Hermite rules, orders 1 ... 100 (tools/tables/hermite.py)
    core/laguerre/tables.inc    Gauss-Laguerre rules, alpha = 0, orders 1 ... 100
                                (tools/tables/laguerre.py)
    core/laguerre/gamma_table.inc  Taylor series of Gamma about 1 + j/32 (tools/tables/gamma.py)

Every value is computed at 60 and at 80 significant digits with mpmath and rounded to binary64
in exact rational arithmetic; an entry that the two precisions do not prove is refused, and the
rounded rules are validated (counts, ordering, signs, exactness on monomials) before anything is
written (tools/tables/proven.py). Run it in the build root: tools/inroot python3 ...
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import bessel  # noqa: E402
import gamma  # noqa: E402
import hermite  # noqa: E402
import laguerre  # noqa: E402
import legendre  # noqa: E402
import lobatto  # noqa: E402
import radau  # noqa: E402
from proven import REPO_ROOT, GenerationError, differences, write_file  # noqa: E402

GENERATORS = {"bessel": bessel, "legendre": legendre, "lobatto": lobatto, "radau": radau,
              "hermite": hermite, "laguerre": laguerre, "gamma": gamma}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="regenerate in memory and fail if any file differs")
    parser.add_argument("--only", choices=sorted(GENERATORS), action="append",
                        help="generate only these tables (repeatable; default all)")
    args = parser.parse_args(argv)

    texts = {}
    for name in args.only or GENERATORS:
        generator = GENERATORS[name]
        try:
            texts[REPO_ROOT / generator.OUTPUT] = generator.generate()
        except GenerationError as error:
            print(f"tools/tables/generate.py: {name}: {error}; nothing written", file=sys.stderr)
            return 2

    if args.check:
        reports = [report for path, text in texts.items()
                   if (report := differences(path, text)) is not None]
        for report in reports:
            print(f"tools/tables/generate.py: {report}", file=sys.stderr)
        if reports:
            print("rerun: python3 tools/tables/generate.py", file=sys.stderr)
        return 1 if reports else 0
    for path, text in texts.items():
        write_file(path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
