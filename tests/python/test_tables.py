"""The generated constant tables of the core: up to date with their generator, and holding the
known nearest doubles."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("mpmath")

REPO_ROOT = Path(__file__).resolve().parents[2]
GENERATOR = REPO_ROOT / "tools" / "gen_tables.py"
TABLES = REPO_ROOT / "core" / "lenqua_tables.inc"

DEFINITION = re.compile(r"constexpr double (\w+)\[(\d+)\] = \{([^}]*)\};")


def parse_tables(text):
    tables = {}
    for name, size, body in DEFINITION.findall(text):
        values = [float(item) for item in body.replace("\n", " ").split(",") if item.strip()]
        assert len(values) == int(size), name
        tables[name] = values
    return tables


@pytest.fixture(scope="module")
def tables():
    return parse_tables(TABLES.read_text(encoding="utf-8"))


def test_generated_file_matches_generator():
    result = subprocess.run([sys.executable, str(GENERATOR), "--check", "--output", str(TABLES)],
                            capture_output=True, text=True, check=False)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize(("table", "index", "expected"), [
    ("JZ", 0, 2.404825557695773),
    ("JZ", 1, 5.520078110286311),
    ("JZ", 19, 62.048469190227166),
    ("J1", 0, 0.2695141239419169),
    ("J1", 1, 0.11578013858220369),
    ("J1", 19, 0.010260372926280762),
    ("J1", 20, 0.009765897139791051),
    ("Cl", 0, 1.0),
    ("Cl", 1, 1.0),
    ("Cl", 2, -0.5),
    ("Cl", 3, -1.5),
    ("Cl", 4, 0.375),
    ("Cl", 5, 1.875),
    ("Cl", 6, -0.3125),
    ("Cl", 7, -2.1875),
    # -C(62, 31) / 2**62 lies exactly halfway between two doubles; the even one is kept.
    ("Cl", 62, float.fromhex("-0x1.9d6227c40b30ep-4")),
    ("Cl", 99, -7.958923738717876),
    ("Cl", 100, 0.07958923738717877),
    ("EvenThetaZero1", 0, 0.9553166181245093),
    ("EvenW1", 0, 1.0),
    ("EvenThetaZero2", 0, 1.2238995864703726),
    ("EvenThetaZero2", 1, 0.533295680249127),
    ("EvenW2", 0, 0.6521451548625461),
    ("EvenW2", 1, 0.34785484513745385),
    ("OddThetaZero1", 0, 0.684719203002283),
    ("OddW1", 0, 0.5555555555555556),
    ("OddThetaZero2", 0, 1.0021768036431216),
    ("OddThetaZero2", 1, 0.43663494922552215),
    ("OddW2", 0, 0.47862867049936647),
    ("OddW2", 1, 0.23692688505618908),
    ("EvenThetaZero50", 0, 1.5551667060340237),
    ("EvenThetaZero50", -1, 0.023928513799576872),
    ("EvenW50", 0, 0.031255423453863354),
    ("EvenW50", -1, 0.0007346344905056717),
    ("OddThetaZero49", 0, 1.5392229300352103),
    ("OddThetaZero49", -1, 0.02416899936118312),
    ("OddW49", 0, 0.03155766036791123),
    ("OddW49", -1, 0.0007494736467374053),
])
def test_pinned_entries(tables, table, index, expected):
    assert tables[table][index].hex() == expected.hex()
