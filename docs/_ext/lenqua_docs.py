"""Sphinx extension that writes the parts of lenqua's site that the code already says.

When Sphinx starts, before it reads any page, it writes under ``docs/api/generated/`` and
``docs/generated/`` (both ignored by git):

- ``api/generated/python.rst``: every public name of the installed ``lenqua`` package (its
  ``__all__``) and of each public submodule with names of its own (``lenqua.dask``), by kind,
  as autosummary tables whose entries autosummary turns into one page per object;
- ``api/generated/cpp.rst`` and ``api/generated/c.rst``: one section per public header in
  ``core/include/lenqua/`` (``*.hpp`` for C++, ``*.h`` for C), rendered by breathe from doxygen's
  XML, which this extension makes by running doxygen over the headers;
- ``generated/cli_help.txt``: ``python -m lenqua --help`` as the installed tool prints it;
- ``generated/cli_examples.txt``: a few commands of the tool with what they print;
- ``generated/rules.md``: the table of rules, from the rule classes themselves;
- ``generated/examples.md``: every file under ``examples/``, included as it is;
- ``generated/reports.md``: the table of contents of the reports, every other Markdown file at
  the top of ``docs/`` (``tools/bench`` writes them).

The pages include the files of ``generated/``, which are not pages of their own.

It also reads ``docs/benchmark_results.json`` (written by ``tools/bench``) for the landing page's
headline numbers, which pages use as MyST substitutions ({{ ns_per_node }}, ...), so that they
are the numbers of the reports and change with them.
"""

from __future__ import annotations

import importlib
import inspect
import json
import os
import pkgutil
import shutil
import subprocess
import sys
from pathlib import Path

from sphinx.application import Sphinx
from sphinx.errors import ExtensionError
from sphinx.util import logging

logger = logging.getLogger(__name__)

DOCS = Path(__file__).resolve().parent.parent
REPO = DOCS.parent
HEADERS = REPO / "core" / "include" / "lenqua"
EXAMPLES = REPO / "examples"
RESULTS = DOCS / "benchmark_results.json"

# Only the headers' own comments are read; code in them is never run or expanded.
DOXYFILE = """\
PROJECT_NAME           = lenqua
OUTPUT_DIRECTORY       = {output}
INPUT                  = {inputs}
FILE_PATTERNS          = *.h *.hpp
INPUT_FILTER           = "{python} {filter}"
FILTER_SOURCE_FILES    = NO
GENERATE_XML           = YES
GENERATE_HTML          = NO
GENERATE_LATEX         = NO
XML_PROGRAMLISTING     = NO
EXTRACT_ALL            = YES
EXTRACT_PRIVATE        = NO
EXTRACT_STATIC         = NO
EXTRACT_LOCAL_CLASSES  = NO
HIDE_UNDOC_CLASSES     = YES
EXCLUDE_SYMBOLS        = detail jacobi lenqua::detail lenqua::jacobi LENQUA_NOEXCEPT
DISTRIBUTE_GROUP_DOC   = YES
MARKDOWN_SUPPORT       = NO
AUTOLINK_SUPPORT       = NO
JAVADOC_AUTOBRIEF      = NO
ENABLE_PREPROCESSING   = YES
MACRO_EXPANSION        = YES
EXPAND_ONLY_PREDEF     = YES
PREDEFINED             = LENQUA_NOEXCEPT=
FULL_PATH_NAMES        = NO
CASE_SENSE_NAMES       = YES
QUIET                  = YES
WARNINGS               = YES
WARN_IF_UNDOCUMENTED   = NO
WARN_AS_ERROR          = FAIL_ON_WARNINGS
"""


def _write(path: Path, text: str) -> None:
    """Writes the file only when its text changes, so that Sphinx rereads only what changed."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def _title(text: str, underline: str = "=") -> str:
    return f"{text}\n{underline * len(text)}\n"


# ---------------------------------------------------------------------------------------------
# The Python API.


def _public_modules(package) -> list:
    """The package, then each public submodule that has an ``__all__`` naming objects the
    package itself does not export (lenqua.dask): the namespaces a user imports."""
    modules = [package]
    for info in sorted(pkgutil.iter_modules(package.__path__), key=lambda i: i.name):
        if info.name.startswith("_"):
            continue
        module = importlib.import_module(f"{package.__name__}.{info.name}")
        if _own_names(module, package):
            modules.append(module)
    return modules


def _own_names(module, package) -> list[str]:
    names = list(getattr(module, "__all__", []))
    if module is package:
        return names
    return [n for n in names if getattr(package, n, None) is not getattr(module, n)]


def _kind(obj) -> str:
    if inspect.isclass(obj):
        return "classes"
    if callable(obj):
        return "functions"
    return "data"


KINDS = {"classes": "Classes", "functions": "Functions", "data": "Constants"}


def python_api(out: Path) -> None:
    import lenqua

    location = Path(lenqua.__file__).resolve().parent
    if location == (REPO / "lenqua").resolve():
        raise ExtensionError(
            "lenqua was imported from the source tree, which has no compiled modules; run "
            "Sphinx with `python -P` from an environment where lenqua is installed (tools/docs)"
        )
    lines = [
        ".. This page is written by docs/_ext/lenqua_docs.py from the package's __all__.",
        "",
        _title("Python API"),
    ]
    for module in _public_modules(lenqua):
        names = _own_names(module, lenqua)
        lines += [_title(f"``{module.__name__}``", "-"), f".. automodule:: {module.__name__}",
                  "   :no-members:", "", f".. currentmodule:: {module.__name__}", ""]
        by_kind: dict[str, list[str]] = {kind: [] for kind in KINDS}
        for name in names:
            by_kind[_kind(getattr(module, name))].append(name)
        for kind, title in KINDS.items():
            if not by_kind[kind]:
                continue
            lines += [
                _title(title, "~"),
                ".. autosummary::",
                "   :toctree: .",
                "   :nosignatures:",
                "",
            ]
            lines += [f"   {name}" for name in sorted(by_kind[kind])]
            lines.append("")
    _write(out / "python.rst", "\n".join(lines))


# ---------------------------------------------------------------------------------------------
# The C and C++ headers.


def _cpp_entities(xml: Path) -> dict[str, list[tuple[int, str]]]:
    """Per header file name, the C++ namespace-level entities doxygen found in it: (line,
    directive) pairs for breathe, in the order of the header."""
    import xml.etree.ElementTree as ET

    found: dict[str, list[tuple[int, str]]] = {}

    def add(location, directive: str) -> None:
        name = Path(location.get("file")).name
        found.setdefault(name, []).append((int(location.get("line")), directive))

    directive_of = {"function": "doxygenfunction", "typedef": "doxygentypedef",
                    "enum": "doxygenenum", "variable": "doxygenvariable"}
    for namespace in sorted(xml.glob("namespace*.xml")):
        compound = ET.parse(namespace).getroot().find("compounddef")
        members = compound.findall("sectiondef/memberdef")
        names = [m.findtext("qualifiedname") for m in members]
        for member in members:
            kind, name = member.get("kind"), member.findtext("qualifiedname")
            if kind not in directive_of:
                continue
            target = name
            if kind == "function" and names.count(name) > 1:  # an overload: by its signature
                target += member.findtext("argsstring")
            add(member.find("location"), f".. {directive_of[kind]}:: {target}")
        for inner in compound.findall("innerclass"):
            if inner.get("prot") != "public":
                continue
            cls = ET.parse(xml / f"{inner.get('refid')}.xml").getroot().find("compounddef")
            add(cls.find("location"), f".. doxygen{cls.get('kind')}:: {inner.text}\n"
                "   :members:\n   :undoc-members:")
    return found


# What breathe shows of a header itself: its description, then for C (where everything is at
# file level) its macros, enums, functions and the families' groups of functions.
FILE_SECTIONS = "briefdescription detaileddescription define typedef enum func var user-defined"


def header_pages(out: Path, xml: Path) -> None:
    entities = _cpp_entities(xml)
    for name, pattern, title, intro in (
        ("cpp", "*.hpp", "C++ API",
         "The C++ library's public headers, ``core/include/lenqua/*.hpp``; include "
         "``<lenqua/lenqua.hpp>`` for all of them. Everything is in namespace ``lenqua``."),
        ("c", "*.h", "C API",
         "The C interface, ``core/include/lenqua/*.h``: the same rules, written into buffers "
         "the caller owns, with an integer status from every call."),
    ):
        lines = [
            ".. This page is written by docs/_ext/lenqua_docs.py from core/include/lenqua/.",
            "",
            _title(title),
            intro,
            "",
        ]
        for header in sorted(HEADERS.glob(pattern)):
            lines += [
                _title(f"``<lenqua/{header.name}>``", "-"),
                f".. doxygenfile:: {header.name}",
                "   :project: lenqua",
                f"   :sections: {FILE_SECTIONS}",
                "",
            ]
            for _, directive in sorted(entities.get(header.name, [])):
                lines += [directive, "   :project: lenqua", ""]
        _write(out / f"{name}.rst", "\n".join(lines))


def run_doxygen(xml_parent: Path) -> Path:
    """Runs doxygen over the public headers into xml_parent/xml and returns that directory."""
    doxygen = shutil.which("doxygen")
    if doxygen is None:
        raise ExtensionError("doxygen is not installed (Debian package doxygen)")
    xml = xml_parent / "xml"
    if xml.exists():
        shutil.rmtree(xml)
    xml_parent.mkdir(parents=True, exist_ok=True)
    headers = sorted(HEADERS.glob("*.h")) + sorted(HEADERS.glob("*.hpp"))
    config = DOXYFILE.format(
        output=xml_parent,
        inputs=" ".join(str(h) for h in headers),
        python=sys.executable,
        filter=DOCS / "_ext" / "doxygen_filter.py",
    )
    result = subprocess.run([doxygen, "-"], input=config, text=True, capture_output=True,
                            timeout=120)
    messages = (result.stdout + result.stderr).strip()
    if result.returncode != 0 or messages:
        raise ExtensionError(f"doxygen failed (status {result.returncode}):\n{messages}")
    return xml


# ---------------------------------------------------------------------------------------------
# The guide's generated parts.


def cli_help(out: Path) -> None:
    env = dict(os.environ, COLUMNS="100")
    result = subprocess.run([sys.executable, "-P", "-m", "lenqua", "--help"], env=env,
                            text=True, capture_output=True, timeout=60, cwd="/")
    if result.returncode != 0:
        raise ExtensionError(f"python -m lenqua --help failed:\n{result.stderr}")
    _write(out / "cli_help.txt", "$ python -m lenqua --help\n" + result.stdout)


# Commands whose output the command-line page shows, run when the site is built.
CLI_EXAMPLES = [
    ["5"],
    ["3", "--format", "csv", "--theta"],
    ["18446744073709551615", "--pair", "1", "--pair", "2"],
    ["4", "--rule", "jacobi", "--alpha", "0.5", "--beta", "-0.5", "--format", "json"],
    ["3", "--rule", "hermite", "--weights", "scaled"],
]


def _run_cli(arguments: list[str]) -> str:
    env = dict(os.environ, COLUMNS="100")
    result = subprocess.run([sys.executable, "-P", "-m", "lenqua", *arguments], env=env,
                            text=True, capture_output=True, timeout=60, cwd="/")
    if result.returncode != 0:
        raise ExtensionError(f"python -m lenqua {' '.join(arguments)} failed:\n{result.stderr}")
    return f"$ python -m lenqua {' '.join(arguments)}\n{result.stdout}"


def cli_examples(out: Path) -> None:
    _write(out / "cli_examples.txt", "\n".join(_run_cli(a) for a in CLI_EXAMPLES))


def rules_table(out: Path) -> None:
    """The table of every rule of the package, from the registry of rules."""
    import lenqua
    from lenqua._registry import REGISTRY

    lines = [
        "<!-- Written by docs/_ext/lenqua_docs.py from lenqua._registry.REGISTRY. -->",
        "",
        "| rule | function | weight function | domain | parameters | exact for degree "
        "| least n | command line |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for name, info in REGISTRY.items():
        shown = ", ".join(
            p.name if p.required else f"{p.name}={p.default!r}" for p in info.parameters
        )
        weight = info.weight_function.replace("*", "\\*")  # Markdown's emphasis
        function = f"{{py:func}}`~lenqua.{info.function}`" if hasattr(lenqua, info.function) else "–"
        lines.append(
            f"| {{py:class}}`~lenqua.{info.class_name}` | {function} | {weight} "
            f"| {info.domain_text} "
            f"| {shown or '–'} | {info.degree} | {info.min_order} | `--rule {name}` |"
        )
    _write(out / "rules.md", "\n".join(lines) + "\n")


LANGUAGES = {".c": "c", ".h": "c", ".cpp": "cpp", ".hpp": "cpp", ".f90": "fortran",
             ".txt": "cmake", ".cmake": "cmake", ".sh": "sh", ".py": "python"}


def examples(out: Path) -> None:
    lines = ["<!-- Written by docs/_ext/lenqua_docs.py from the files under examples/. -->", ""]
    files = sorted(p for p in EXAMPLES.rglob("*") if p.is_file()) if EXAMPLES.is_dir() else []
    for path in files:
        relative = path.relative_to(REPO)
        language = LANGUAGES.get(path.suffix, "cmake" if path.name == "CMakeLists.txt" else "")
        if not language and path.suffix not in ("", ".md"):
            continue
        lines += [
            f"### `{relative}`",
            "",
            f"```{{literalinclude}} /../{relative}",
            f":language: {language or 'text'}",
            "```",
            "",
        ]
    _write(out / "examples.md", "\n".join(lines))


# The site's own top-level pages; every other Markdown file beside them is a report.
OWN_PAGES = {"index", "reports", "changelog"}
FIRST_REPORTS = ["performance", "accuracy"]


def reports(srcdir: Path, out: Path) -> None:
    names = sorted(p.stem for p in srcdir.glob("*.md") if p.stem not in OWN_PAGES)
    names = [n for n in FIRST_REPORTS if n in names] + [n for n in names if n not in FIRST_REPORTS]
    lines = ["<!-- Written by docs/_ext/lenqua_docs.py: every report in docs/. -->", "",
             "```{toctree}", ":maxdepth: 1", ""]
    lines += [f"/{name}" for name in names]
    _write(out / "reports.md", "\n".join(lines + ["```", ""]))


# ---------------------------------------------------------------------------------------------
# Headline numbers from the benchmark results.


def _seconds(t: float) -> str:
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if t >= scale or unit == "ns":
            return f"{t / scale:.3g} {unit}"
    raise AssertionError


def _power(n: int) -> str:
    text = str(n)
    if n >= 10**4 and text.rstrip("0") == "1":
        return "10" + str(len(text) - 1).translate(str.maketrans("0123456789", "⁰¹²³⁴⁵⁶⁷⁸⁹"))
    return f"{n:,}"


def headline(results_path: Path) -> dict[str, str]:
    """The landing page's numbers, each as the reports print it."""
    try:
        results = json.loads(results_path.read_text(encoding="utf-8"))
        whole = results["whole"]["orders"]
        largest = max((n for n in whole if "scipy" in whole[n]), key=int)
        big = str(10**7) if str(10**7) in whole else max(whole, key=int)
        rows = [r for r in results["accuracy"]["rows"] if "roots_legendre" in r["errors"]]
        worst = {
            key: max(r["errors"]["roots_legendre"][key] for r in rows)
            for key in ("theta", "x", "w")
        }
        ours_big = whole[big]["roots_legendre"]["median"]
        ours, peer = whole[largest]["roots_legendre"]["median"], whole[largest]["scipy"]["median"]
        return {
            "bench_date": results["machine"]["date"],
            "bench_machine": f"{results['machine']['cpu']}, {results['machine']['cores']} cores",
            "big_n": _power(int(big)),
            "big_time": _seconds(ours_big),
            "ns_per_node": f"{ours_big / int(big) * 1e9:.3g}",
            "peer_n": _power(int(largest)),
            "peer_time": _seconds(peer),
            "peer_ours": _seconds(ours),
            "peer_ratio": f"{peer / ours:,.0f}",
            "max_checked_n": _power(max(int(r["n"]) for r in rows)),
            "worst_theta": f"{worst['theta']:.1e}",
            "worst_x": f"{worst['x']:.1e}",
            "worst_w": f"{worst['w']:.1e}",
        }
    except (OSError, KeyError, TypeError, ValueError) as error:
        raise ExtensionError(
            f"cannot read the headline numbers from {results_path} ({error!r}); "
            "docs/_ext/lenqua_docs.py:headline must follow the format benchmarks/run.py writes"
        ) from error


# ---------------------------------------------------------------------------------------------
# The site's icon: the 7-point Gauss-Legendre rule as lenqua computes it, each node a stem as
# high as its weight.


def icon(path: Path) -> None:
    import lenqua

    x, w = lenqua.roots_legendre(7)
    shapes = []
    for node, weight in zip(x.tolist(), (w / w.max()).tolist()):
        cx, top = 32 + 27 * node, 56 - 44 * weight
        shapes.append(f'<line x1="{cx:.2f}" y1="56" x2="{cx:.2f}" y2="{top:.2f}"/>')
        shapes.append(f'<circle cx="{cx:.2f}" cy="{top:.2f}" r="3.6"/>')
    _write(path, (
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">'
        '<rect width="64" height="64" rx="10" fill="#1b4f8a"/>'
        '<g stroke="#ffffff" stroke-width="2.4" fill="#ffd34d">'
        '<line x1="4" y1="56" x2="60" y2="56"/>' + "".join(shapes) + "</g></svg>\n"
    ))


# ---------------------------------------------------------------------------------------------


def _config_inited(app: Sphinx, config) -> None:
    srcdir = Path(app.srcdir)
    python_api(srcdir / "api" / "generated")
    work = Path(app.doctreedir).parent
    icon(work / "static" / "lenqua.svg")
    config.html_favicon = config.html_logo = str(work / "static" / "lenqua.svg")
    xml = run_doxygen(work / "doxygen")
    header_pages(srcdir / "api" / "generated", xml)
    fragments = srcdir / "generated"
    cli_help(fragments)
    cli_examples(fragments)
    rules_table(fragments)
    examples(fragments)
    reports(srcdir, fragments)
    config.breathe_projects = {"lenqua": str(xml)}
    config.breathe_default_project = "lenqua"
    config.myst_substitutions = {**config.myst_substitutions, **headline(RESULTS)}


def _anonymous_toc_names(app: Sphinx, doctree) -> None:
    """Anonymous C and C++ entities (the C status enum) get their name in the page's table of
    contents from doxygen's internal "@..." identifier; show them as the page shows them."""
    from sphinx import addnodes

    for signature in doctree.findall(addnodes.desc_signature):
        if str(signature.get("_toc_name", "")).startswith("@"):
            signature["_toc_name"] = "[anonymous]"


def _lenqua_bases(app: Sphinx, name: str, obj, options, bases: list) -> None:
    """Shows only bases that are part of lenqua's API, not pybind11's internal base class."""
    bases[:] = [b for b in bases if getattr(b, "__module__", "").split(".")[0] == "lenqua"]


def setup(app: Sphinx) -> dict:
    # Before breathe and autosummary read their configuration and the pages.
    app.connect("config-inited", _config_inited, priority=100)
    # Before the table of contents is collected from the page.
    app.connect("doctree-read", _anonymous_toc_names, priority=400)
    app.connect("autodoc-process-bases", _lenqua_bases)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
