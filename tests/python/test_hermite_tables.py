"""The Hermite phase expansion's coefficients match their generator (exact rationals, rounded
once); the small-order tables are checked with every other table by test_tables.py."""

import subprocess
import sys
from pathlib import Path

GENERATOR = Path(__file__).resolve().parents[2] / "tools" / "tables" / "hermite_asymptotic.py"


def test_asymptotic_coefficients_match_generator():
    result = subprocess.run([sys.executable, str(GENERATOR), "--check"], capture_output=True,
                            text=True, check=False, timeout=300)
    assert result.returncode == 0, result.stderr
