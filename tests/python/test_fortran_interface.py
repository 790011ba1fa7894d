"""The Fortran module core/fortran/lenqua.f90 is what tools/fortran_interface.py generates from
lenqua.h, and it declares every function of the C interface with the C function's arguments."""

import re
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
GENERATOR = REPO / "tools" / "fortran_interface.py"
HEADER = REPO / "core" / "include" / "lenqua" / "lenqua.h"
MODULE = REPO / "core" / "fortran" / "lenqua.f90"


def test_module_is_up_to_date_with_the_header():
    result = subprocess.run([sys.executable, str(GENERATOR), "--check"], capture_output=True,
                            text=True, check=False, timeout=60)
    assert result.returncode == 0, result.stderr


def test_every_rule_function_has_an_interface_with_its_arguments():
    header = HEADER.read_text(encoding="utf-8")
    module = MODULE.read_text(encoding="utf-8")
    functions = re.findall(r"^int (lenqua_\w+)\(([^)]*)\)", header, re.M)
    assert len(functions) > 0
    public = module[module.index("  private\n"):module.index("  ! The statuses")]
    for name, args in functions:
        c_names = [re.split(r"[ *]+", a.strip())[-1] for a in args.split(",")]
        fortran_names = ["fixed_end" if a == "end" else a for a in c_names]
        declared = re.search(rf"integer\(c_int\) function {name}\(([^)]*)\) &", module)
        assert declared is not None, name
        assert declared.group(1).split(", ") == fortran_names, name
        assert re.search(rf"\b{name}\b", public), name


def test_node_functions_take_scalars_and_rules_take_arrays():
    module = MODULE.read_text(encoding="utf-8")
    node = module[module.index("function lenqua_jacobi_node("):]
    node = node[:node.index("end function")]
    assert "real(c_double), intent(out) :: x, weight" in node
    rule = module[module.index("function lenqua_jacobi_rule("):]
    rule = rule[:rule.index("end function")]
    assert "real(c_double), intent(out) :: x(*), w(*)" in rule
