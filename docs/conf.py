# Sphinx configuration of lenqua's documentation site. Build it with tools/docs, which installs
# the package first: the API pages are generated from the installed modules' docstrings and
# from the public headers (docs/_ext/lenqua_docs.py), so nothing here lists an object by hand.
import sys
import tomllib
from pathlib import Path

DOCS = Path(__file__).resolve().parent
sys.path.insert(0, str(DOCS / "_ext"))

project = "lenqua"
author = "the lenqua developers"
copyright = "lenqua developers"
release = tomllib.loads((DOCS.parent / "pyproject.toml").read_text())["project"]["version"]
version = release

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.autosummary",
    "sphinx.ext.doctest",
    "sphinx.ext.mathjax",
    "numpydoc",
    "myst_parser",
    "breathe",
    "lenqua_docs",
]

root_doc = "index"
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
# The generated fragments are included into pages, not pages of their own.
exclude_patterns = ["_build", "generated"]
templates_path = ["_templates"]

# Python API: autosummary writes a page per object listed in api/generated/python.rst.
autosummary_generate = True
autosummary_generate_overwrite = True
autosummary_ignore_module_all = False
autodoc_default_options = {"members": True, "show-inheritance": True}
autodoc_member_order = "groupwise"
autodoc_typehints = "none"
autodoc_class_signature = "separated"
numpydoc_show_class_members = False
numpydoc_xref_param_type = False
numpydoc_attributes_as_param_list = True

# Examples in docstrings and in the guide run under `sphinx-build -b doctest` (tools/docs).
doctest_global_setup = ""
doctest_test_doctest_blocks = "default"

# The C and C++ API: doxygen XML of core/include/lenqua (made by lenqua_docs), read by breathe.
breathe_domain_by_extension = {"h": "c", "hpp": "cpp"}
breathe_default_members = ()
breathe_show_include = True

myst_enable_extensions = ["substitution", "colon_fence", "dollarmath", "deflist"]
myst_heading_anchors = 3
myst_substitutions: dict[str, str] = {}

html_theme = "pydata_sphinx_theme"
html_title = f"lenqua {release}"
html_static_path: list[str] = []
html_show_sourcelink = False
html_copy_source = False
# Debian's build of the theme's bootstrap.js exports nothing, so its tooltips throw in the
# browser; the layout below uses no component that needs them (no colour-mode switch or sidebar
# collapse button, a plain search field), which tools/docs_browser_check.py verifies.
html_theme_options = {
    "navbar_align": "left",
    "logo": {"text": f"lenqua {release}"},
    "navbar_end": ["search-field"],
    "navbar_persistent": [],
    "header_links_before_dropdown": 8,
    "show_toc_level": 2,
    "navigation_with_keys": False,
    "footer_start": ["copyright"],
    "footer_end": ["sphinx-version"],
    "secondary_sidebar_items": ["page-toc"],
    "search_bar_text": "Search the docs",
}
html_context = {"default_mode": "light"}
html_sidebars = {"**": ["sidebar-nav-bs"], "index": [], "changelog": []}
html_last_updated_fmt = None
