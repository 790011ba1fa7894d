"""``python -m lenqua``: prints a Gauss rule of any kind; see lenqua.cli and --help."""

from lenqua.cli import main

if __name__ == "__main__":
    raise SystemExit(main())
