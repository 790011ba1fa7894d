"""The repaired wheel as installed by tools/wheel: it ships its OpenMP runtime in lenqua.libs,
the compiled modules load that copy rather than the system's, and the package comes from the
environment, not from the source tree. tools/wheel sets LENQUA_WHEEL=1; elsewhere these tests
are skipped."""

import importlib.metadata
import os
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

import lenqua

pytestmark = pytest.mark.skipif(
    os.environ.get("LENQUA_WHEEL") != "1", reason="runs against the repaired wheel (tools/wheel)"
)

REPO = Path(__file__).resolve().parents[2]
PACKAGE = Path(lenqua.__file__).resolve().parent
LIBS = PACKAGE.parent / "lenqua.libs"
MODULES = ["_lenqua", "_rules"]


def module_file(name):
    (path,) = PACKAGE.glob(name + ".*.so")
    return path


def test_package_is_installed_in_the_environment():
    assert sys.prefix != sys.base_prefix
    assert PACKAGE.parent == Path(sysconfig.get_paths()["platlib"]).resolve()
    assert PACKAGE != (REPO / "lenqua").resolve()


def test_wheel_is_tagged_and_ships_its_runtime_and_types():
    distribution = importlib.metadata.distribution("lenqua")
    wheel_info = distribution.read_text("WHEEL").splitlines()
    tags = [line for line in wheel_info if line.startswith("Tag:")]
    assert len(tags) >= 1 and all("cp314-cp314-manylinux_2_" in tag for tag in tags), tags
    files = {str(f) for f in distribution.files}
    assert {"lenqua/py.typed", "lenqua/_lenqua.pyi", "lenqua/_rules.pyi", "lenqua/rules.py"} <= files
    (runtime,) = [f for f in files if f.startswith("lenqua.libs/libgomp")]
    assert (PACKAGE.parent / runtime).is_file()


@pytest.mark.parametrize("name", MODULES)
def test_modules_link_the_vendored_runtime(name):
    """ldd resolves the module's OpenMP runtime, and only that, to the copy in lenqua.libs."""
    out = subprocess.run(
        ["ldd", str(module_file(name))], capture_output=True, text=True, check=True
    ).stdout
    gomp = [line.split() for line in out.splitlines() if "gomp" in line]
    assert len(gomp) == 1, out
    soname, arrow, path = gomp[0][:3]
    assert arrow == "=>" and soname != "libgomp.so.1", out
    assert Path(path).resolve().parent == LIBS.resolve(), out


def test_process_maps_only_the_vendored_runtime(run_python):
    """After both modules ran their parallel loops, every mapping of an OpenMP runtime in the
    process is the copy in lenqua.libs."""
    out = run_python(
        """
        import lenqua
        lenqua.roots_legendre(1000)
        lenqua.rule_piece(1000, 0, 500)
        print(open("/proc/self/maps").read())
        """
    )
    paths = {line.split()[-1] for line in out.splitlines() if "gomp" in line}
    assert paths, out
    assert {Path(p).resolve().parent for p in paths} == {LIBS.resolve()}
