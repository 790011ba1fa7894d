"""What the installed distribution says about itself: its licence, its dependency, and accuracy
claims that are the measured ones (docs/accuracy.md, written by tools/bench)."""

import importlib.metadata
import re
from pathlib import Path

import pytest

import lenqua
import lenqua.cli

REPO = Path(__file__).resolve().parents[2]
ACCURACY = REPO / "docs" / "accuracy.md"


@pytest.fixture(scope="module")
def distribution():
    return importlib.metadata.distribution("lenqua")


def test_licence_is_bsd_3_clause_and_ships_with_the_package(distribution):
    assert distribution.metadata["License-Expression"] == "BSD-3-Clause"
    assert distribution.metadata.get_all("License-File") == ["LICENSE"]
    text = distribution.read_text("licenses/LICENSE")
    assert text == (REPO / "LICENSE").read_text(encoding="utf-8")
    assert text.startswith("BSD 3-Clause License\n\nCopyright (c) 2026, the lenqua developers\n")


def test_requires_numpy_2(distribution):
    assert distribution.requires == ["numpy>=2"]


def measured_maxima():
    """The largest errors of roots_legendre over every row of the accuracy table: node angle,
    node x, relative weight."""
    maxima = [0.0, 0.0, 0.0]
    rows = 0
    lines = ACCURACY.read_text(encoding="utf-8").splitlines()
    header = next(line for line in lines if line.startswith("| n | nodes |"))
    column = [cell.strip() for cell in header.split("|")].index("roots_legendre")
    for line in lines[lines.index(header) + 2:]:
        if not line.startswith("|"):
            break
        errors = [float(e) for e in line.split("|")[column].split("·")]
        maxima = [max(m, e) for m, e in zip(maxima, errors)]
        rows += 1
    assert rows >= 20
    return maxima


@pytest.mark.skipif(not ACCURACY.exists(), reason="needs the source tree's docs/accuracy.md")
def test_accuracy_claims_are_the_measured_ones(distribution):
    theta, x, weight = (f"{e:.1e}" for e in measured_maxima())
    # The one-line summaries give the largest of the three; the README gives each.
    largest = max(theta, x, weight, key=float)
    summary, docstring, readme = (
        re.sub(r"\s+", " ", text)
        for text in (distribution.metadata["Summary"], lenqua.__doc__,
                     (REPO / "README.md").read_text(encoding="utf-8")))
    for text in (summary, docstring):
        assert f"within {largest} of the exact rule" in text
    assert f"within {theta} rad in θ, {x} in x = cos θ and {weight} relative in the weight" in readme
    for text in (summary, docstring, readme):
        assert "exact to the last bit" not in text
        assert "independent reference" not in text


def test_version_has_one_source(distribution, run_python):
    pyproject = (REPO / "pyproject.toml").read_text(encoding="utf-8")
    declared = re.search(r'^version = "([^"]+)"$', pyproject, re.M)[1]
    assert lenqua.__version__ == distribution.version == declared
    assert run_python("import lenqua.cli; lenqua.cli.main(['--version'])") == f"lenqua {declared}\n"


def test_lenqua_command_is_installed(distribution):
    (script,) = [e for e in distribution.entry_points if e.group == "console_scripts"]
    assert (script.name, script.value) == ("lenqua", "lenqua.cli:main")
    assert script.load() is lenqua.cli.main


def test_the_description_is_of_the_whole_family(distribution):
    for text in (distribution.metadata["Summary"], lenqua.__doc__):
        for rule in ("Legendre", "Lobatto", "Radau", "Jacobi", "Gegenbauer", "Chebyshev"):
            assert rule in text


def test_lenqua_command_runs():
    import shutil
    import subprocess
    import sys

    command = shutil.which("lenqua", path=str(Path(sys.executable).parent))
    if command is None:
        pytest.skip("the package's scripts are not installed beside this interpreter")
    result = subprocess.run([command, "3", "--format", "csv"], capture_output=True, text=True,
                            timeout=60, check=False)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines()[2].startswith("2,0.0,")  # the exact middle node
