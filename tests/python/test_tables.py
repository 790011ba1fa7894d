"""The generated constant tables of the core: every file up to date with its generator, and
holding the known nearest doubles."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

mpmath = pytest.importorskip("mpmath")

REPO_ROOT = Path(__file__).resolve().parents[2]
GENERATOR = REPO_ROOT / "tools" / "tables" / "generate.py"
FILES = {
    "bessel": REPO_ROOT / "core" / "legendre" / "bessel_j0.inc",
    "bessel_zeros": REPO_ROOT / "core" / "common" / "bessel_tables.inc",
    "legendre": REPO_ROOT / "core" / "legendre" / "tables.inc",
    "lobatto": REPO_ROOT / "core" / "lobatto" / "tables.inc",
    "radau": REPO_ROOT / "core" / "radau" / "tables.inc",
}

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
    return {kind: parse_tables(path.read_text(encoding="utf-8")) for kind, path in FILES.items()}


@pytest.mark.slow  # some 40 s: every table at two precisions in mpmath
def test_generated_files_match_generator():
    result = subprocess.run([sys.executable, str(GENERATOR), "--check"],
                            capture_output=True, text=True, check=False, timeout=900)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize(("kind", "table", "index", "expected"), [
    ("bessel_zeros", "J0Zeros", 0, 2.404825557695773),
    ("bessel_zeros", "J0Zeros", 1, 5.520078110286311),
    ("bessel_zeros", "J0Zeros", 19, 62.048469190227166),
    ("bessel", "J1Squared", 0, 0.2695141239419169),
    ("bessel", "J1Squared", 1, 0.11578013858220369),
    ("bessel", "J1Squared", 19, 0.010260372926280762),
    ("bessel", "J1Squared", 20, 0.009765897139791051),
    ("legendre", "Cl", 0, 1.0),
    ("legendre", "Cl", 1, 1.0),
    ("legendre", "Cl", 2, -0.5),
    ("legendre", "Cl", 3, -1.5),
    ("legendre", "Cl", 4, 0.375),
    ("legendre", "Cl", 5, 1.875),
    ("legendre", "Cl", 6, -0.3125),
    ("legendre", "Cl", 7, -2.1875),
    # -C(62, 31) / 2**62 lies exactly halfway between two doubles; the even one is kept.
    ("legendre", "Cl", 62, float.fromhex("-0x1.9d6227c40b30ep-4")),
    ("legendre", "Cl", 99, -7.958923738717876),
    ("legendre", "Cl", 100, 0.07958923738717877),
    ("legendre", "EvenThetaZero1", 0, 0.9553166181245093),
    ("legendre", "EvenW1", 0, 1.0),
    ("legendre", "EvenThetaZero2", 0, 1.2238995864703726),
    ("legendre", "EvenThetaZero2", 1, 0.533295680249127),
    ("legendre", "EvenW2", 0, 0.6521451548625461),
    ("legendre", "EvenW2", 1, 0.34785484513745385),
    ("legendre", "OddThetaZero1", 0, 0.684719203002283),
    ("legendre", "OddW1", 0, 0.5555555555555556),
    ("legendre", "OddThetaZero2", 0, 1.0021768036431216),
    ("legendre", "OddThetaZero2", 1, 0.43663494922552215),
    ("legendre", "OddW2", 0, 0.47862867049936647),
    ("legendre", "OddW2", 1, 0.23692688505618908),
    ("legendre", "EvenThetaZero50", 0, 1.5551667060340237),
    ("legendre", "EvenThetaZero50", -1, 0.023928513799576872),
    ("legendre", "EvenW50", 0, 0.031255423453863354),
    ("legendre", "EvenW50", -1, 0.0007346344905056717),
    ("legendre", "OddThetaZero49", 0, 1.5392229300352103),
    ("legendre", "OddThetaZero49", -1, 0.02416899936118312),
    ("legendre", "OddW49", 0, 0.03155766036791123),
    ("legendre", "OddW49", -1, 0.0007494736467374053),
])
def test_pinned_entries(tables, kind, table, index, expected):
    assert tables[kind][table][index].hex() == expected.hex()


MPMATH_NAMES = ("acos", "sqrt", "pi", "mpf")


def closed_form(expression):
    """The double nearest the value of `expression` (mpmath names), evaluated at 50 digits."""
    with mpmath.workdps(50):
        return float(eval(expression, {name: getattr(mpmath, name) for name in MPMATH_NAMES}))


# Rules known in closed form: each table entry must be the double nearest the exact value.
@pytest.mark.parametrize(("kind", "table", "index", "exact"), [
    # Lobatto n = 3: 0 and the ends, weights 1/3, 4/3.
    ("lobatto", "Theta3", 0, "mpf(0)"),
    ("lobatto", "Theta3", 1, "pi / 2"),
    ("lobatto", "W3", 0, "mpf(1) / 3"),
    ("lobatto", "W3", 1, "mpf(4) / 3"),
    # Lobatto n = 4: x = 1/sqrt(5), weight 5/6; ends 1/6.
    ("lobatto", "Theta4", 1, "acos(1 / sqrt(5))"),
    ("lobatto", "W4", 0, "mpf(1) / 6"),
    ("lobatto", "W4", 1, "mpf(5) / 6"),
    # Lobatto n = 5: x = sqrt(3/7), weight 49/90; middle 32/45; ends 1/10.
    ("lobatto", "Theta5", 1, "acos(sqrt(mpf(3) / 7))"),
    ("lobatto", "W5", 0, "mpf(1) / 10"),
    ("lobatto", "W5", 1, "mpf(49) / 90"),
    ("lobatto", "W5", 2, "mpf(32) / 45"),
    # Lobatto n = 6: x^2 = 1/3 +- 2 sqrt(7)/21, weights (14 -+ sqrt(7))/30; ends 1/15.
    ("lobatto", "Theta6", 1, "acos(sqrt(mpf(1) / 3 + 2 * sqrt(7) / 21))"),
    ("lobatto", "Theta6", 2, "acos(sqrt(mpf(1) / 3 - 2 * sqrt(7) / 21))"),
    ("lobatto", "W6", 0, "mpf(1) / 15"),
    ("lobatto", "W6", 1, "(14 - sqrt(7)) / 30"),
    ("lobatto", "W6", 2, "(14 + sqrt(7)) / 30"),
    ("lobatto", "W100", 0, "mpf(2) / 9900"),
    # Radau (end -1) n = 1: the end alone, weight 2.
    ("radau", "Theta1", 0, "pi"),
    ("radau", "W1", 0, "mpf(2)"),
    # Radau n = 2: x = 1/3, weight 3/2; end 1/2.
    ("radau", "Theta2", 0, "acos(mpf(1) / 3)"),
    ("radau", "W2", 0, "mpf(3) / 2"),
    ("radau", "W2", 1, "mpf(1) / 2"),
    # Radau n = 3: x = (1 +- sqrt(6))/5, weights (16 -+ sqrt(6))/18; end 2/9.
    ("radau", "Theta3", 0, "acos((1 + sqrt(6)) / 5)"),
    ("radau", "Theta3", 1, "acos((1 - sqrt(6)) / 5)"),
    ("radau", "Theta3", 2, "pi"),
    ("radau", "W3", 0, "(16 - sqrt(6)) / 18"),
    ("radau", "W3", 1, "(16 + sqrt(6)) / 18"),
    ("radau", "W3", 2, "mpf(2) / 9"),
    ("radau", "W100", 99, "mpf(2) / 10000"),
])
def test_closed_form_entries(tables, kind, table, index, exact):
    assert tables[kind][table][index].hex() == closed_form(exact).hex()


@pytest.mark.parametrize(("kind", "orders", "size"), [
    ("lobatto", range(2, 101), lambda n: (n + 1) // 2),
    ("radau", range(1, 101), lambda n: n),
])
def test_every_order_present(tables, kind, orders, size):
    assert {name for name in tables[kind]} == (
        {f"Theta{n}" for n in orders} | {f"W{n}" for n in orders})
    assert all(len(tables[kind][f"Theta{n}"]) == size(n) for n in orders)
