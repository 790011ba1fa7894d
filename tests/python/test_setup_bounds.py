"""Setting up a Jacobi, Gegenbauer or Laguerre rule is bounded for any parameters: it answers, or
refuses at once with a ValueError naming the supported range. Each case runs in a fresh interpreter under a
time limit, so that a set-up that runs away fails the test instead of stopping the suite."""

import subprocess
import sys
import textwrap

import pytest

TIMEOUT = 30  # seconds, for the whole script; each case takes milliseconds

SCRIPT = """
import lenqua
for call in CALLS:
    try:
        rule = eval(call)
    except ValueError as error:
        print("refused", error)
    else:
        print("made", type(rule).__name__)
"""


def run(calls):
    process = subprocess.run(
        [sys.executable, "-P", "-c", f"CALLS = {calls!r}\n" + textwrap.dedent(SCRIPT)],
        capture_output=True, text=True, timeout=TIMEOUT)
    assert process.returncode == 0 and not process.stderr, process.stderr
    return process.stdout.splitlines()


JACOBI_RANGE = "refused alpha and beta above 30 are supported up to n=400 (got n="
REFUSED = [
    ("lenqua.Jacobi(3000, 1e10, 1e10)", JACOBI_RANGE),
    ("lenqua.Jacobi(10**6, 1e6, 1e6)", JACOBI_RANGE),
    ("lenqua.Jacobi(401, 30.5, 0.0)", JACOBI_RANGE),
    ("lenqua.Jacobi(2**64 - 1, 0.0, 1e3)", JACOBI_RANGE),
    ("lenqua.Gegenbauer(10**6, 1e6)", JACOBI_RANGE),
    ("lenqua.roots_jacobi(10**4, 31.0, 31.0)", JACOBI_RANGE),
    ("lenqua.roots_gegenbauer(10**4, 100.0)", JACOBI_RANGE),
]
MADE = [
    "lenqua.Jacobi(400, 1e10, 1e10)",
    "lenqua.Jacobi(400, 1000.0, -0.5)",
    "lenqua.Jacobi(3, 1e15, 1e15)",
    "lenqua.Jacobi(10**6, 30.0, 30.0)",
    "lenqua.Jacobi(2**64 - 1, -0.999, 30.0)",
    "lenqua.roots_jacobi(400, 1e3, 1e3)",
    "lenqua.Laguerre(3000, 170.0)",
    "lenqua.Laguerre(19950, 100.0)",
    # Above n = 3000 the ends' tables hold about 2 alpha + 8 zeros at any alpha (these orders
    # were once refused: every zero would have come from the march).
    "lenqua.Laguerre(3001, 170.0)",
    "lenqua.Laguerre(19949, 100.0)",
    "lenqua.roots_genlaguerre(5000, 51.0)",
    "lenqua.Laguerre(2**64 - 1, 170.6)",
]


def test_large_parameters_at_large_orders_are_refused_at_once():
    lines = run([call for call, _ in REFUSED])
    assert len(lines) == len(REFUSED)
    for (call, message), line in zip(REFUSED, lines):
        assert line.startswith(message), (call, line)


@pytest.mark.parametrize("call", MADE)
def test_supported_parameters_are_answered(call):
    assert run([call])[0].startswith("made"), call
