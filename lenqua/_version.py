"""The package's version, read from its installed metadata (whose one source is
pyproject.toml)."""

from importlib import metadata

try:
    __version__ = metadata.version("lenqua")
except metadata.PackageNotFoundError:  # run from a source tree that was never installed
    __version__ = "0+unknown"
