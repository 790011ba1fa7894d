"""Compares the output of check_module.f90 with lenqua._rules bit for bit: each block is a
Python expression over the rule classes, then the first and second values it gives."""

import sys

import lenqua._rules as rules

lines = sys.stdin.read().splitlines()
assert len(lines) % 3 == 0 and lines, "expected blocks of three lines"
for i in range(0, len(lines), 3):
    expression = lines[i].strip()
    first, second = eval(expression, vars(rules))
    for name, got, want in (("first", lines[i + 1], first), ("second", lines[i + 2], second)):
        got_values = [float(v) for v in got.split()]
        want_values = [float(v) for v in (want.tolist() if hasattr(want, "tolist") else [want])]
        if len(got_values) != len(want_values):
            sys.exit(f"{expression}: {len(got_values)} {name} values, Python gives {len(want_values)}")
        for j, (g, w) in enumerate(zip(got_values, want_values)):
            if g.hex() != w.hex():
                sys.exit(f"{expression}: {name} value {j} is {g.hex()}, Python gives {w.hex()}")
    print(f"{expression}: bit for bit")
