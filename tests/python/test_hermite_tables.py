"""The Hermite phase expansion's coefficients (exact rationals, rounded once) and the fits of the
largest zeros in the Airy variable (integrated at 60 digits) match their generators; the
small-order tables are checked with every other table by test_tables.py."""

import subprocess
import sys
from pathlib import Path

import pytest

TABLES = Path(__file__).resolve().parents[2] / "tools" / "tables"


@pytest.mark.parametrize("generator", ["hermite_asymptotic.py", "hermite_airy.py"])
def test_generated_coefficients_match_generator(generator):
    result = subprocess.run([sys.executable, str(TABLES / generator), "--check"],
                            capture_output=True, text=True, check=False, timeout=300)
    assert result.returncode == 0, result.stderr
