"""Fingerprints of every rule's output, to show that a change of structure changed no bit.

    tools/inroot build/venv/bin/python -P tools/golden.py > before.json
    ... change the code, reinstall ...
    tools/inroot build/venv/bin/python -P tools/golden.py --compare before.json

Each entry is the SHA-256 of the bytes of one result (whole rules, pieces, angles and single
pairs of every rule class, through the compiled module lenqua._rules and the package's roots_*
functions, and the module lenqua._lenqua) for a fixed list of orders and parameters. --compare
prints the entries that differ and exits 1 if any does.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import struct
import sys

import numpy as np

import lenqua
from lenqua import _lenqua, _rules

ORDERS = [0, 1, 2, 3, 4, 5, 6, 7, 10, 31, 64, 99, 100, 101, 102, 103, 127, 128, 129, 200, 1000,
          4097, 10**5]
BIG = [10**9, 10**12, 2**63 + 1, 2**64 - 1]

# (class name, parameters, smallest order)
CLASSES = [
    ("Legendre", (), 0),
    ("Lobatto", (), 2),
    ("Radau", (-1,), 1),
    ("Radau", (1,), 1),
    ("Jacobi", (0.5, -0.5), 0),
    ("Jacobi", (-0.5, 0.5), 0),
    ("Jacobi", (0.0, 0.0), 0),
    ("Jacobi", (3.0, 3.0), 0),
    ("Jacobi", (30.0, 0.1), 0),
    ("Jacobi", (-0.9, -0.9), 0),
    ("Gegenbauer", (1.5,), 0),
    ("Gegenbauer", (0.5,), 0),
    ("ChebyshevT", (), 1),
    ("ChebyshevU", (), 1),
    ("ChebyshevV", (), 1),
    ("ChebyshevW", (), 1),
]

PACKAGE = [
    ("roots_legendre", ()),
    ("roots_lobatto", ()),
    ("roots_radau", (-1,)),
    ("roots_radau", (1,)),
    ("roots_jacobi", (0.5, -0.5)),
    ("roots_jacobi", (3.0, 3.0)),
    ("roots_gegenbauer", (1.5,)),
    ("roots_chebyt", ()),
    ("roots_chebyu", ()),
    ("roots_chebyv", ()),
    ("roots_chebyw", ()),
]


def digest(*arrays: object) -> str:
    h = hashlib.sha256()
    for a in arrays:
        h.update(np.ascontiguousarray(np.asarray(a, dtype=np.float64)).tobytes())
    return h.hexdigest()[:24]


def table() -> dict[str, str]:
    out: dict[str, str] = {}
    for name, params, low in CLASSES:
        cls = getattr(_rules, name)
        for n in ORDERS:
            if n < low:
                continue
            r = cls(n, *params)
            key = f"{name}{params}:{n}"
            out[key + ":whole"] = digest(*r.piece(0, n))
            out[key + ":angles"] = digest(*r.angles(0, n))
            if n >= 3:
                out[key + ":piece"] = digest(*r.piece(1, n - 1))
                out[key + ":anglepiece"] = digest(*r.angles(1, n - 1))
            ks = sorted({1, min(2, n), (n + 1) // 2, n}) if n else []
            out[key + ":pairs"] = digest([v for k in ks for v in r.pair(k)])
        for n in BIG:
            if name == "Jacobi" and n > 10**12:
                continue
            r = cls(n, *params)
            key = f"{name}{params}:{n}"
            ks = [1, 2, 3, 100, n // 3, n // 2, (n + 1) // 2, n - 1, n]
            out[key + ":pairs"] = digest([v for k in ks for v in r.pair(k)])
            out[key + ":angles"] = digest(*r.angles(n // 2 - 50, n // 2 + 50))
            out[key + ":piece"] = digest(*r.piece(n - 100, n))
    for name, params in PACKAGE:
        fn = getattr(lenqua, name)
        for n in ORDERS:
            try:
                res = fn(n, *params)
            except (ValueError, TypeError):
                continue
            out[f"{name}{params}:{n}"] = digest(*res[:2])
    for n in ORDERS + BIG:
        if n:
            ks = sorted({1, min(2, n), (n + 1) // 2, n})
            vals = []
            for k in ks:
                p = _lenqua.GLPair(n, k)
                vals += [p.theta, p.weight, p.x()]
            out[f"_lenqua.GLPair:{n}"] = digest(vals)
    for n in ORDERS:
        out[f"_lenqua.roots_legendre:{n}"] = digest(*_lenqua.roots_legendre(n))
        if n <= 1000:
            out[f"_lenqua.roots_legendre_brute:{n}"] = digest(*_lenqua.roots_legendre_brute(n))
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compare", metavar="FILE", help="compare with a table written earlier")
    args = parser.parse_args()
    now = table()
    if not args.compare:
        json.dump(now, sys.stdout, indent=0, sort_keys=True)
        print()
        return 0
    with open(args.compare) as f:
        before = json.load(f)
    changed = sorted(k for k in before if now.get(k) != before[k])
    missing = sorted(k for k in before if k not in now)
    for k in changed:
        print("changed" if k in now else "missing", k)
    print(f"{len(before)} entries, {len(changed)} differ ({len(missing)} missing)")
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
