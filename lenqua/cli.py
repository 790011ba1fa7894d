"""The command-line tool ``python -m lenqua``: prints a Gauss-Legendre rule, or single pairs of it.

Numbers are written as Python's repr writes them, the shortest decimals that read back as the
same double, so the text carries the module's results bit for bit.
"""

import argparse
import itertools
import os
import signal
import sys

from lenqua import GLPair, roots_legendre, roots_legendre_brute

MAX_ORDER = 2**64 - 1  # GLPair takes any 64-bit unsigned order
MAX_RULE_ORDER = 2**60 - 1  # roots_legendre refuses larger orders
MAX_NEWTON_ORDER = 2**31 - 1  # roots_legendre_brute takes a 32-bit signed order

# Whole rules are written a chunk of rows at a time, never as one string. Up to ARRAY_LIMIT nodes
# the rule comes from a single roots_legendre call: it runs in parallel in C++ and costs 16 bytes
# per node (256 MiB at the limit), which is quick next to the time Python takes to format the text.
# Above the limit, and when that allocation fails, each chunk is evaluated pair by pair with GLPair
# instead: about a microsecond more per row, but memory stays at one chunk whatever the order,
# where n = 10**8 would otherwise hold 1.6 GB of arrays while it writes some 5 GB of text. With
# --theta rows always come pair by pair, since only GLPair gives the angles.
ARRAY_LIMIT = 2**24
CHUNK_ROWS = 65536

EXIT_FAILURE = 1
EXIT_USAGE = 2
# The statuses a shell reports for a program killed by SIGINT or SIGPIPE, so that scripts see the
# same as with the usual tools (`seq 1000000 | head -3` under `set -o pipefail` also gives 141).
EXIT_INTERRUPTED = 128 + signal.SIGINT
EXIT_BROKEN_PIPE = 128 + signal.SIGPIPE

# The longest repr of a double, "-2.2250738585072014e-308", has 24 characters.
FIELD_WIDTH = 24
JSON_KEYS = {"k": "k", "theta": "theta", "x": "x", "weight": "w"}

DESCRIPTION = """\
Print the nodes and weights of the N-point Gauss-Legendre rule on [-1, 1]: the zeros x of the
Legendre polynomial P_N and the weights that integrate polynomials of degree up to 2N - 1 exactly.

Rows come in ascending x. Column k numbers the nodes by ascending angle theta, x = cos(theta),
so k = 1 is the node nearest x = +1 and k runs from N down to 1. Numbers are the shortest
decimals that read back as the same double (Python's repr), so the output is exact."""

EPILOG = """\
examples:
  python -m lenqua 5                         the 5-point rule as an aligned table
  python -m lenqua 5 --format csv            the same as CSV with a header line
  python -m lenqua 1000 --format json        {"n": ..., "x": [...], "w": [...]}
  python -m lenqua 5 --theta                 with the node angles in radians
  python -m lenqua 40 --method newton        by Newton iteration instead
  python -m lenqua 18446744073709551615 --pair 1
                                             the pair nearest x = +1 of the largest order
  python -m lenqua 1000 --pair 1 --pair 500  two pairs of the 1000-point rule
  python -m lenqua 1000000 | head -3         output stops quietly when the reader goes

Whole rules stream: large orders are written a chunk at a time, not built in memory first.

exit status:
  0    success
  1    not enough memory, or the output cannot be written
  2    invalid arguments (one line on standard error, starting with "lenqua: ")
  130  interrupted (Ctrl-C)
  141  the reader of standard output went away, as with SIGPIPE"""


class _UsageError(Exception):
    """An argument the tool refuses; its text is the one-line message for standard error."""


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise _UsageError(message)


def _shown(text):
    """The user's text for a message: quoted, escaped, and cut short when long."""
    return repr(text if len(text) <= 40 else text[:37] + "...")


def _integer(text, what, low):
    try:
        value = int(text, 10)
    except ValueError:
        value = None
    if value is None or not low <= value <= MAX_ORDER:
        raise argparse.ArgumentTypeError(
            f"{what} must be an integer from {low} to {MAX_ORDER} (got {_shown(text)})"
        )
    return value


def _order(text):
    return _integer(text, "the order", 0)


def _index(text):
    return _integer(text, "k", 1)


def build_parser():
    parser = _Parser(
        prog="python -m lenqua",
        description=DESCRIPTION,
        epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
        suggest_on_error=True,
        color=False,
    )
    parser.add_argument(
        "order",
        metavar="N",
        type=_order,
        help=f"order of the rule, its number of nodes: 0 to {MAX_ORDER} with --pair, "
        f"up to {MAX_RULE_ORDER} (2**60 - 1) for the whole rule",
    )
    parser.add_argument(
        "--format",
        choices=("table", "csv", "json"),
        default="table",
        help="table: aligned columns with a header line (the default); csv: comma-separated "
        'with a header line; json: an object with "n" and the lists "x" and "w", '
        'with "theta" too for --theta, and "k" and "theta" too for --pair',
    )
    parser.add_argument(
        "--pair",
        metavar="K",
        type=_index,
        action="append",
        help="print only pair K (1 <= K <= N) with its angle theta, node x and weight; "
        "works for every order, takes constant time, may be repeated",
    )
    parser.add_argument(
        "--theta",
        action="store_true",
        help="also print the angle theta of each node, in radians (x = cos(theta)); "
        "rows are then evaluated pair by pair, which is slower",
    )
    parser.add_argument(
        "--method",
        choices=("direct", "newton"),
        default="direct",
        help="direct: every pair evaluated on its own, from exact tables up to order 100 and "
        "an asymptotic expansion above (the default); newton: Newton iteration on the "
        f"Legendre recurrence, O(N**2) time, N up to {MAX_NEWTON_ORDER}, whole rules only",
    )
    return parser


class _ArrayRows:
    """Rows of a whole rule held in two arrays: slot s holds node k = n - s, nodes ascending."""

    def __init__(self, x, w):
        self._n = len(x)
        self._arrays = {"x": x, "weight": w}

    def chunks(self, columns):
        n = self._n
        for start in range(0, n, CHUNK_ROWS):
            stop = min(start + CHUNK_ROWS, n)
            chunk = {"k": range(n - start, n - stop, -1)}
            for column in columns:
                if column != "k":
                    chunk[column] = self._arrays[column][start:stop].tolist()
            yield chunk


class _PairRows:
    """Rows evaluated one pair at a time with GLPair, for the node numbers ks in their order."""

    def __init__(self, n, ks):
        self._n = n
        self._ks = ks

    def chunks(self, columns):
        for start in range(0, len(self._ks), CHUNK_ROWS):
            ks = self._ks[start : start + CHUNK_ROWS]
            chunk = {"k": ks}
            if any(column != "k" for column in columns):
                pairs = list(map(GLPair, itertools.repeat(self._n, len(ks)), ks))
                if "theta" in columns:
                    chunk["theta"] = [pair.theta for pair in pairs]
                if "x" in columns:
                    chunk["x"] = [pair.x() for pair in pairs]
                if "weight" in columns:
                    chunk["weight"] = [pair.weight for pair in pairs]
            yield chunk


def _padded(value):
    """A table field: repr with a space in place of a plus sign, so that the points line up."""
    text = repr(value)
    if text[0] != "-":
        text = " " + text
    return text.ljust(FIELD_WIDTH)


def _write_table(out, rows, columns, k_width):
    *inner, last = columns
    out.write("  ".join(["k".rjust(k_width), *((" " + c).ljust(FIELD_WIDTH) for c in inner), last]))
    out.write("\n")
    for chunk in rows.chunks(columns):
        fields = [[str(k).rjust(k_width) for k in chunk["k"]]]
        fields += [list(map(_padded, chunk[column])) for column in inner]
        fields.append(list(map(repr, chunk[last])))
        out.write("\n".join(map("  ".join, zip(*fields))))
        out.write("\n")


def _write_csv(out, rows, columns):
    out.write(",".join(["k", *columns]))
    out.write("\n")
    for chunk in rows.chunks(columns):
        fields = [list(map(str, chunk["k"]))]
        fields += [list(map(repr, chunk[column])) for column in columns]
        out.write("\n".join(map(",".join, zip(*fields))))
        out.write("\n")


def _write_json(out, n, rows, columns):
    # The layout of json.dumps(..., indent=2), written one list and one chunk at a time.
    out.write('{\n  "n": %d' % n)
    for column in columns:
        out.write(',\n  "%s": [' % JSON_KEYS[column])
        separator = "\n    "
        for chunk in rows.chunks([column]):
            out.write(separator)
            out.write(",\n    ".join(map(repr, chunk[column])))
            separator = ",\n    "
        out.write("]" if separator == "\n    " else "\n  ]")
    out.write("\n}\n")


def _problem(args):
    """The message for an argument combination the tool refuses, or None."""
    n = args.order
    if args.method == "newton":
        if args.pair:
            return "--pair evaluates single pairs directly; --method newton gives whole rules only"
        if args.theta:
            return "--theta needs --method direct: Newton iteration gives the nodes x only"
        if n > MAX_NEWTON_ORDER:
            return f"--method newton takes orders up to {MAX_NEWTON_ORDER} (got {n})"
    if args.pair:
        for k in args.pair:
            if k > n:
                return f"k must satisfy 1 <= k <= n (got n={n}, k={k})"
    elif n > MAX_RULE_ORDER:
        return (
            f"the whole rule takes orders up to {MAX_RULE_ORDER} (got {n}); "
            "use --pair K for single pairs of any order"
        )
    return None


def _rule_rows(args):
    n = args.order
    if args.method == "newton":
        return _ArrayRows(*roots_legendre_brute(n))
    if not args.theta and n <= ARRAY_LIMIT:
        try:
            return _ArrayRows(*roots_legendre(n))
        except MemoryError:
            pass
    return _PairRows(n, range(n, 0, -1))


def _write(args, out):
    n = args.order
    if args.pair:
        rows = _PairRows(n, args.pair)
        columns = ["theta", "x", "weight"]
        json_columns = ["k", *columns]
        k_width = max(len(str(k)) for k in args.pair)
    else:
        rows = _rule_rows(args)
        columns = ["theta", "x", "weight"] if args.theta else ["x", "weight"]
        json_columns = columns
        k_width = len(str(n))
    if args.format == "table":
        _write_table(out, rows, columns, k_width)
    elif args.format == "csv":
        _write_csv(out, rows, columns)
    else:
        _write_json(out, n, rows, json_columns)
    out.flush()


def _fail(message, status=EXIT_USAGE):
    sys.stderr.write("lenqua: " + message.replace("\r", "\\r").replace("\n", "\\n") + "\n")
    return status


def _discard_stdout():
    """Points standard output at the null device, so that its flush at exit neither fails
    (leaving an "Exception ignored" message) nor blocks on a pipe that nobody reads."""
    try:
        fd = sys.stdout.fileno()
    except (AttributeError, OSError, ValueError):
        return
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, fd)
    os.close(devnull)


def _run(argv):
    try:
        args = build_parser().parse_args(argv)
        problem = _problem(args)
        if problem is not None:
            raise _UsageError(problem)
    except _UsageError as error:
        return _fail(str(error))
    except SystemExit as stop:  # after --help
        sys.stdout.flush()
        return stop.code
    try:
        _write(args, sys.stdout)
    except MemoryError:
        return _fail(f"not enough memory for the {args.order}-point rule", EXIT_FAILURE)
    return 0


def main(argv=None):
    """Runs the tool with the arguments argv (default: sys.argv[1:]); returns the exit status."""
    try:
        return _run(argv)
    except BrokenPipeError:
        _discard_stdout()
        return EXIT_BROKEN_PIPE
    except OSError as error:
        _discard_stdout()
        return _fail(f"cannot write the output: {error.strerror or error}", EXIT_FAILURE)
    except KeyboardInterrupt:
        _discard_stdout()
        return EXIT_INTERRUPTED
