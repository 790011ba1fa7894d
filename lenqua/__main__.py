"""``python -m lenqua``: prints a Gauss-Legendre rule; see lenqua.cli and --help."""

from lenqua.cli import main

if __name__ == "__main__":
    raise SystemExit(main())
