"""Doxygen input filter: reads lenqua's public headers, whose comments are plain ``//`` and
``/* */`` prose, as doxygen documentation, so that the headers stay written for people.

    python3 doxygen_filter.py HEADER      (doxygen's INPUT_FILTER; the result goes to stdout)

- The comment that opens the file becomes the file's description.
- A comment directly above a declaration (no blank line between) documents that declaration.
- A comment at the end of a declaration's line documents that declaration.
- Comment lines indented by two spaces or more (tables, lists of exceptions) are kept verbatim;
  the rest is prose, with doxygen's command characters escaped so that text such as
  ``lenqua_<rule>_pair`` is shown as written.

Every other line is passed through unchanged; comments inside function bodies are never read as
documentation because doxygen ignores them there.
"""

from __future__ import annotations

import os
import re
import sys

_LINE_COMMENT = re.compile(r"^(\s*)//(?!/)\s?(.*)$")
_BLOCK_START = re.compile(r"^(\s*)/\*(?![*!])\s?(.*)$")
_TRAILING_LINE = re.compile(r"^(\s*[^\s#/][^\"/]*?)\s+//(?!/)\s?(.*)$")
_TRAILING_BLOCK = re.compile(r"^(\s*[^\s#/][^\"/]*?)\s+/\*(?![*!])\s?(.*?)\s*\*/\s*$")
_SPECIAL = re.compile(r"([\\@<>&#%$])")


def _escaped(text: str) -> str:
    return _SPECIAL.sub(r"\\\1", text)


def _block_text(lines: list[str]) -> list[str]:
    """The comment's lines as doxygen text: prose escaped, indented runs kept as plain text
    (a reST literal block that breathe renders as written, without highlighting)."""
    out: list[str] = []
    verbatim = False
    for line in lines:
        indented = line.startswith("  ") and line.strip() != ""
        if indented and not verbatim:
            out += ["@verbatim", "embed:rst", ".. code-block:: text", ""]
            verbatim = True
        elif not indented and verbatim and line.strip() != "":
            out.append("@endverbatim")
            verbatim = False
        out.append(line if verbatim else _escaped(line))
    if verbatim:
        out.append("@endverbatim")
    return out


def _read_comment(lines: list[str], i: int) -> tuple[list[str], int, str] | None:
    """The comment starting at line i: its text lines, the index after it, its indentation."""
    m = _LINE_COMMENT.match(lines[i])
    if m:
        indent, text = m.group(1), [m.group(2)]
        j = i + 1
        while j < len(lines):
            n = _LINE_COMMENT.match(lines[j])
            if not n or n.group(1) != indent:
                break
            text.append(n.group(2))
            j += 1
        return text, j, indent
    m = _BLOCK_START.match(lines[i])
    if m:
        indent, first = m.group(1), m.group(2)
        text: list[str] = []
        j = i
        body = first
        while True:
            end = body.find("*/")
            if end >= 0:
                text.append(body[:end].rstrip())
                j += 1
                break
            text.append(body.rstrip())
            j += 1
            if j >= len(lines):
                break
            body = re.sub(r"^\s*\*(?!/) ?", "", lines[j])
        while text and not text[-1].strip():
            text.pop()
        return text, j, indent
    return None


def _trailing(line: str) -> str:
    """A declaration line whose end-of-line comment documents it."""
    if line.lstrip().startswith("}"):
        return line
    m = _TRAILING_BLOCK.match(line)
    if m:
        return f"{m.group(1)}  /**< {_escaped(m.group(2))} */"
    m = _TRAILING_LINE.match(line)
    if m:
        return f"{m.group(1)}  ///< {_escaped(m.group(2))}"
    return line


def _declared_names(lines: list[str]) -> list[str]:
    """The names declared by the lines, one per complete declaration at the outermost level."""
    names: list[str] = []
    depth, text = 0, ""
    for line in lines:
        for ch in re.sub(r"//.*|/\*.*?\*/", "", line) + " ":
            text += ch
            if ch in "({":
                depth += 1
            elif ch in ")}":
                depth -= 1
            if depth == 0 and (ch == ";" or ch == "}"):
                if text.strip(" ;}"):
                    match = re.search(r"(operator\W+?|\w+)\s*\(", text)
                    match = match or re.search(r"(\w+)\W*$", text)
                    names.append(match.group(1) if match else "")
                text = ""
    return names


def _outside_brackets(text: str, separator: str) -> int:
    """Index of the first separator not inside (), [] or {}; -1 if none."""
    depth = 0
    for i, ch in enumerate(text):
        depth += ch in "([{"
        depth -= ch in ")]}"
        if depth == 0 and text.startswith(separator, i):
            return i
    return -1


def _group_title(first_line: str, names: list[str]) -> str:
    """A member group's title: the comment's lead-in ("Gauss-Legendre: weight 1 ..."), else the
    members' names, else the lead-in up to its first comma, else the names' common prefix."""
    colon = _outside_brackets(first_line, ": ")
    if 0 < colon <= 40 and "," not in first_line[:colon]:
        return first_line[:colon]
    if len(names) <= 4:
        return ", ".join(names)
    comma = _outside_brackets(first_line, ", ")
    if 0 < comma <= 60:
        return first_line[:comma]
    return os.path.commonprefix(names) + "*"


def convert(source: str) -> str:
    lines = source.split("\n")
    out: list[str] = []
    i = 0
    first = True
    while i < len(lines):
        comment = _read_comment(lines, i) if lines[i].strip() else None
        if comment is None:
            if lines[i].strip():
                first = False
            out.append(_trailing(lines[i]))
            i += 1
            continue
        text, j, indent = comment
        if first:
            out.append("/** @file")
            out.extend(_block_text(text))
            out.append("*/")
            first = False
        elif j < len(lines) and lines[j].strip() and not lines[j].lstrip().startswith("}"):
            # Declarations of one kind up to the next blank line (lenqua_legendre_pair, _rule,
            # ...; operator== and operator!=) share the comment as a member group.
            end = j
            while end < len(lines) and lines[end].strip() and _read_comment(lines, end) is None:
                end += 1
            names = _declared_names(lines[j:end])
            group = len(names) > 1 and len(os.path.commonprefix(names)) >= 4
            if group:
                title = _group_title(text[0], names)
                out.append(f"{indent}/** @name {_escaped(title)} */")
                out.append(f"{indent}///@{{")
            out.append(f"{indent}/**")
            out.extend(f"{indent}{line}" for line in _block_text(text))
            out.append(f"{indent}*/")
            if group:
                out.extend(_trailing(line) for line in lines[j:end])
                out.append(f"{indent}///@}}")
                j = end
        else:
            out.extend(lines[i:j])
        i = j
    return "\n".join(out)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write(convert(f.read()))
