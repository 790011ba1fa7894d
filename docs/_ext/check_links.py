"""Checks the internal links of a built HTML site, without any network access.

    python3 check_links.py SITE_DIRECTORY

Every href and src of every page that is not an absolute URL (http:, mailto:, data:, ...) must
name a file of the site, and its #fragment, if any, an id (or <a name>) in that file. Links to
absolute http(s) URLs are not fetched. Prints each broken link with the page it is on, and exits
with status 1 if there is any.
"""

from __future__ import annotations

import sys
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import unquote, urlsplit

LINK_ATTRIBUTES = {"href", "src"}


class _Page(HTMLParser):
    def __init__(self) -> None:
        super().__init__(convert_charrefs=True)
        self.ids: set[str] = set()
        self.links: list[str] = []

    def handle_starttag(self, tag: str, attrs: list[tuple[str, str | None]]) -> None:
        for name, value in attrs:
            if value is None:
                continue
            if name == "id" or (tag == "a" and name == "name"):
                self.ids.add(value)
            elif name in LINK_ATTRIBUTES and not (tag == "link" and ("rel", "preconnect") in attrs):
                self.links.append(value)


def _parse(path: Path, cache: dict[Path, _Page]) -> _Page:
    if path not in cache:
        page = _Page()
        page.feed(path.read_text(encoding="utf-8", errors="replace"))
        cache[path] = page
    return cache[path]


def broken_links(site: Path) -> tuple[int, int, list[str]]:
    """The number of pages and of links checked, and a line for each broken link."""
    site = site.resolve()
    cache: dict[Path, _Page] = {}
    problems = []
    checked = 0
    # Pages only: the theme copies HTML templates into _static/, which are not served as pages.
    pages = sorted(p for p in site.rglob("*.html") if "_static" not in p.relative_to(site).parts)
    for page_path in pages:
        page = _parse(page_path, cache)
        for link in page.links:
            parts = urlsplit(link)
            if parts.scheme or parts.netloc:
                continue  # absolute URLs (https:, mailto:, data:, javascript:) are not ours
            checked += 1
            target = page_path if not parts.path else (page_path.parent / unquote(parts.path))
            target = target.resolve()
            where = page_path.relative_to(site)
            if site not in target.parents and target != site:
                problems.append(f"{where}: {link} leaves the site")
                continue
            if target.is_dir():
                target = target / "index.html"
            if not target.is_file():
                problems.append(f"{where}: {link} names a missing file")
                continue
            fragment = unquote(parts.fragment)
            if fragment and target.suffix == ".html" and fragment not in _parse(target, cache).ids:
                problems.append(f"{where}: {link} names a missing anchor")
    return len(pages), checked, problems


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: check_links.py SITE_DIRECTORY", file=sys.stderr)
        return 2
    site = Path(sys.argv[1])
    if not (site / "index.html").is_file():
        print(f"check_links.py: {site} has no index.html", file=sys.stderr)
        return 2
    pages, links, problems = broken_links(site)
    for problem in problems:
        print(problem)
    print(f"{pages} pages, {links} internal links, {len(problems)} broken")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
