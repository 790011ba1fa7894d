"""Generates the Fortran module core/fortran/lenqua.f90 from the C header lenqua/lenqua.h.

    python3 tools/fortran_interface.py            # print the module
    python3 tools/fortran_interface.py --write    # rewrite core/fortran/lenqua.f90
    python3 tools/fortran_interface.py --check    # exit 1 if the file is not what it generates

Every C function of the header becomes an interface of the same name and arguments: orders,
indices and slot numbers (uint64_t) integer(c_int64_t) by value, int integer(c_int) by value,
double real(c_double) by value, each double * an intent(out) argument, a scalar for the
single-node functions (_node, _node_weights, _pair) and an array for the others, and each
uint64_t * (the range of _significant) an intent(out) integer(c_int64_t) scalar. The constants
of the header's enums (the statuses and the weight forms) become parameters. The status and message
functions are wrapped as Fortran strings (lenqua_message, lenqua_last_error,
lenqua_version_string). The comment above each rule's declarations in the header gives the
first sentence of the comment above its interfaces.
"""

from __future__ import annotations

import argparse
import re
import sys
import textwrap
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
HEADER = REPO / "core" / "include" / "lenqua" / "lenqua.h"
MODULE = REPO / "core" / "fortran" / "lenqua.f90"

# C argument names that are Fortran keywords get a name of their own.
FORTRAN_NAMES = {"end": "fixed_end"}

# The C functions that return strings, wrapped in the module's contains part.
STRING_FUNCTIONS = {
    "lenqua_strerror": "c_strerror",
    "lenqua_last_message": "c_last_message",
    "lenqua_version": "c_version",
}

DECLARATION = re.compile(
    r"(?:/\*(?P<comment>(?:(?!\*/).)*)\*/\s*)?"
    r"(?P<result>const char \*|int|void) ?(?P<name>lenqua_\w+)\((?P<args>[^)]*)\) LENQUA_NOEXCEPT;",
    re.S,
)
STATUS = re.compile(r"(LENQUA_[A-Z_]+) = (\d+)")

PREAMBLE = """\
! Generated from lenqua/lenqua.h by tools/fortran_interface.py; do not edit, regenerate with
!   python3 tools/fortran_interface.py --write
!
! Fortran interface to lenqua: Gauss quadrature nodes and weights written into arrays the caller
! owns, through the C interface (lenqua/lenqua.h), whose header documents every function.
!
!   use lenqua
!   real(c_double) :: x(n), w(n)
!   status = lenqua_legendre_rule(n, x, w)        ! x ascending, w slot for slot
!   if (status /= LENQUA_OK) print *, lenqua_message(status)
!
! Every function returns an integer(c_int) status (LENQUA_OK = 0) and writes nothing when it
! fails. Orders, indices and slot numbers are integer(c_int64_t), so at most 2**63 - 1 here. Each
! array must hold the slots written (n for a rule, stop - start for a piece); arrays are passed
! by address, so a Fortran caller cannot pass a null one.
module lenqua
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int, c_int64_t, c_ptr, &
                                         c_associated, c_f_pointer
  implicit none
  private
"""

CONTAINS = """\
contains

  ! A description of a status, as lenqua_strerror gives it.
  function lenqua_message(status) result(text)
    integer(c_int), intent(in) :: status
    character(len=:), allocatable :: text
    text = from_c(c_strerror(status))
  end function

  ! The message of this thread's most recent failed call, with the values involved.
  function lenqua_last_error() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_last_message())
  end function

  function lenqua_version_string() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_version())
  end function

  ! A copy of a NUL-terminated C string.
  function from_c(pointer) result(text)
    type(c_ptr), intent(in) :: pointer
    character(len=:), allocatable :: text
    character(kind=c_char), pointer :: chars(:)
    integer :: length
    if (.not. c_associated(pointer)) then
      text = ''
      return
    end if
    ! The strings are short; 4096 bounds the search for the terminator.
    call c_f_pointer(pointer, chars, [4096])
    length = 0
    do while (length < size(chars))
      if (chars(length + 1) == achar(0)) exit
      length = length + 1
    end do
    allocate(character(len=length) :: text)
    text = transfer(chars(1:length), text)
  end function

end module lenqua
"""


def first_sentence(comment: str) -> str:
    text = " ".join(line.strip().lstrip("*").strip() for line in comment.splitlines())
    text = " ".join(text.split())
    match = re.match(r"(.*?[.])(\s|$)", text)
    return match.group(1) if match else text


def wrapped(items: list[str], first: str, rest: str, width: int = 100) -> list[str]:
    """`first` followed by the items separated by commas, continued with & on lines that start
    with `rest`."""
    lines: list[str] = []
    line = first
    for i, item in enumerate(items):
        piece = item + ("," if i + 1 < len(items) else "")
        candidate = line + ("" if line.endswith(" ") else " ") + piece
        if len(candidate) + 2 > width and line.strip() not in ("", first.strip()):
            lines.append(line + " &")
            line = rest + piece
        else:
            line = candidate
    lines.append(line)
    return lines


def argument(c_argument: str, scalar_outputs: bool) -> tuple[str, str]:
    """(Fortran declaration type, name) of one C argument."""
    c_argument = " ".join(c_argument.split())
    match = re.fullmatch(r"(uint64_t|int|double)( \*)? ?\*?(\w+)", c_argument.replace("* ", "*"))
    if match is None:
        raise ValueError(f"cannot map the C argument {c_argument!r}")
    c_type, pointer, name = match.group(1), "*" in c_argument, match.group(3)
    name = FORTRAN_NAMES.get(name, name)
    if pointer:
        if c_type == "uint64_t":
            return "integer(c_int64_t), intent(out)", name
        if c_type != "double":
            raise ValueError(f"only double * and uint64_t * outputs are mapped (got {c_argument!r})")
        return "real(c_double), intent(out)", name if scalar_outputs else name + "(*)"
    kind = {"uint64_t": "integer(c_int64_t)", "int": "integer(c_int)", "double": "real(c_double)"}
    return kind[c_type] + ", value", name


def rule_interface(name: str, args: list[str]) -> list[str]:
    scalar = name.endswith(("_node", "_node_weights", "_pair"))
    declared = [argument(a, scalar) for a in args]
    names = [n.removesuffix("(*)") for _, n in declared]
    lines = [f"    integer(c_int) function {name}({', '.join(names)}) &",
             f'        bind(c, name="{name}")',
             "      import :: c_int, c_int64_t, c_double"]
    order = ["integer(c_int64_t), value", "integer(c_int), value", "real(c_double), value",
             "real(c_double), intent(out)", "integer(c_int64_t), intent(out)"]
    for kind in order:
        group = [n for k, n in declared if k == kind]
        if group:
            lines += wrapped(group, f"      {kind} ::", "          ")
    lines.append("    end function")
    return lines


def generate(header: str) -> str:
    statuses = [s for block in re.findall(r"enum \{(.*?)\};", header, re.S)
                for s in STATUS.findall(block)]
    declarations = list(DECLARATION.finditer(header))
    rule_functions = [d for d in declarations if d["result"] == "int"]
    others = [d for d in declarations if d["result"] != "int"]

    out = PREAMBLE.splitlines()
    out.append("")
    out += wrapped([s for s, _ in statuses], "  public ::", "            ")
    out.append("  public :: lenqua_message, lenqua_last_error, lenqua_version_string")
    subroutines = [d["name"] for d in others if d["result"] == "void"]
    if subroutines:
        out += wrapped(subroutines, "  public ::", "            ")
    groups: dict[str, list[str]] = {}
    for d in rule_functions:
        rule = re.sub(r"_(node_weights|rule_weights|piece_weights|[a-z]+)$", "", d["name"])
        groups.setdefault(rule, []).append(d["name"])
    for group in groups.values():
        out += wrapped(group, "  public ::", "            ")
    out += ["", "  ! The statuses and the weight forms, as in lenqua.h."]
    out += [f"  integer(c_int), parameter :: {s} = {v}" for s, v in statuses]
    out += ["", "  interface"]
    for d in others:
        name = d["name"]
        if name in STRING_FUNCTIONS:
            args = [a.strip() for a in d["args"].split(",") if a.strip() not in ("", "void")]
            names = [argument(a, True)[1] for a in args]
            imports = ", ".join(["c_int"] * bool(args) + ["c_ptr"])
            out.append(f"    type(c_ptr) function {STRING_FUNCTIONS[name]}({', '.join(names)}) "
                       f'bind(c, name="{name}")')
            out.append(f"      import :: {imports}")
            for a in args:
                kind, arg_name = argument(a, True)
                out.append(f"      {kind} :: {arg_name}")
            out.append("    end function")
        elif d["result"] == "void":
            out.append(f"    ! {first_sentence(d['comment'] or name)}")
            out.append(f'    subroutine {name}() bind(c, name="{name}")')
            out.append("    end subroutine")
    for d in rule_functions:
        if d["comment"] is not None:
            out.append("")
            for line in textwrap.wrap(first_sentence(d["comment"]), 94, break_on_hyphens=False):
                out.append(f"    ! {line}")
        args = [a for a in d["args"].split(",") if a.strip()]
        out += rule_interface(d["name"], args)
    out += ["  end interface", ""]
    return "\n".join(out) + "\n" + CONTAINS


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--write", action="store_true", help="rewrite core/fortran/lenqua.f90")
    mode.add_argument("--check", action="store_true", help="exit 1 if the file is out of date")
    args = parser.parse_args()
    text = generate(HEADER.read_text(encoding="utf-8"))
    if args.write:
        MODULE.write_text(text, encoding="utf-8")
    elif args.check:
        if MODULE.read_text(encoding="utf-8") != text:
            print(f"{MODULE.relative_to(REPO)} is not what tools/fortran_interface.py generates "
                  "from lenqua.h; run it with --write", file=sys.stderr)
            return 1
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
