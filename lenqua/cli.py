"""The command-line tool ``python -m lenqua``: prints a Gauss rule of any kind, or single pairs of it.

Numbers are written as Python's repr writes them, the shortest decimals that read back as the
same double, so the text carries the module's results bit for bit.
"""

import argparse
import inspect
import os
import re
import signal
import sys

from lenqua import __version__
from lenqua._checks import MAX_ORDER, MAX_RULE_ORDER, WEIGHT_FORMS
from lenqua._registry import REGISTRY
from lenqua.family import RULES
from lenqua.rules import MAX_NEWTON_ORDER, roots_legendre_brute

# Whole rules are written a chunk of rows at a time, never as one string, and each chunk is
# computed on its own by the compiled pieces (nodes x) and angles (--theta): one parallel loop in
# C++ per chunk, bit for bit the slice of the whole rule, and memory bounded by one chunk
# whatever the order. Python only formats the text, which takes most of the time.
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

# Orders may be written as an integer, in scientific notation (1e6, 2.5e3) or as a power
# (10**6, 2**40) when the value is an exact integer.
SCIENTIFIC = re.compile(r"(\d+)(?:\.(\d*))?(?:[eE]([+-]?\d+))?")
POWER = re.compile(r"(\d+)\*\*(\d+)")
# Above these, a power or a decimal exponent is out of range whatever its other part (a base
# of 2 or more, a non-zero mantissa), and is refused before the number is formed.
LARGEST_POWER = MAX_ORDER.bit_length()
LARGEST_EXPONENT = len(str(MAX_ORDER))
LONGEST_TEXT = 80  # far more than any order needs, far less than Python's 4300-digit limit

DESCRIPTION = """\
Print the nodes and weights of the N-point Gauss rule of one kind (--rule; the
Gauss-Legendre rule on [-1, 1] by default): nodes x and the weights that integrate
polynomials of the rule's degree exactly against its weight function.

Rows come in ascending x. Column k numbers the nodes from the largest down: on [-1, 1] by
ascending angle theta, x = cos(theta), so k = 1 is the node nearest x = +1 and k runs from N
down to 1. Numbers are the shortest decimals that read back as the same double (Python's
repr), so the output is exact. The rules on unbounded intervals (hermite, hermitee,
laguerre) have no angles; --weights gives their weights scaled or as logarithms, which never
underflow (most weights of large orders lie below the smallest double).

rules: weight function and domain, degree of exactness, orders, options"""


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
  python -m lenqua 1e6 | head -3             output stops quietly when the reader goes
  python -m lenqua 6 --rule lobatto          the 6-point Gauss-Lobatto-Legendre rule
  python -m lenqua 3 --rule radau --end 1    the Radau rule with the node x = +1
  python -m lenqua 8 --rule jacobi --alpha 0.5 --beta -0.5
                                             weight sqrt((1 - x) / (1 + x))
  python -m lenqua 2**20 --rule gegenbauer --alpha 1.5 --pair 1
  python -m lenqua 10 --rule hermite         weight exp(-x**2) on the real line
  python -m lenqua 1000 --rule laguerre --alpha 0.5 --weights log
                                             weight x**0.5 exp(-x), weights as log w

Whole rules stream: they are computed and written a chunk at a time, never built in memory
first.

exit status:
  0    success
  1    not enough memory, or the output cannot be written
  2    invalid arguments (one line on standard error, starting with "lenqua: ")
  130  interrupted (Ctrl-C)
  141  the reader of standard output went away, as with SIGPIPE"""


class _UsageError(Exception):
    """An argument the tool refuses; its text is the one-line message for standard error."""


class _OutputClosed(Exception):
    """Standard output was closed before the tool started (as by `>&-`)."""


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise _UsageError(message)

    def print_help(self, file=None):
        # argparse would send the help to standard error when standard output is closed.
        if file is None and sys.stdout is None:
            raise _OutputClosed
        super().print_help(file)


def _shown(text):
    """The user's text for a message: quoted, escaped, and cut short when long."""
    return repr(text if len(text) <= 40 else text[:37] + "...")


def _exact_integer(text):
    """The integer that text writes, or None: digits, 1e6, 2.5e3, 5.0 or 10**6, refusing values
    that are not exact integers and those far beyond the largest order without forming them."""
    if len(text) > LONGEST_TEXT:
        return None
    try:
        return int(text, 10)
    except ValueError:
        pass
    if match := POWER.fullmatch(text):
        base, exponent = int(match[1]), int(match[2])
        if base >= 2 and exponent > LARGEST_POWER:
            return MAX_ORDER + 1
        return base**exponent
    if match := SCIENTIFIC.fullmatch(text):
        whole, fraction, exponent = match[1], match[2] or "", int(match[3] or "0")
        mantissa = int(whole + fraction)
        shift = exponent - len(fraction)
        if mantissa == 0:
            return 0
        if shift > LARGEST_EXPONENT:
            return MAX_ORDER + 1
        if shift >= 0:
            return mantissa * 10**shift
        if -shift > len(str(mantissa)):
            return None  # 0 < value < 1
        value, remainder = divmod(mantissa, 10**-shift)
        return value if remainder == 0 else None
    return None


def _integer(text, what, low):
    value = _exact_integer(text)
    if value is None or not low <= value <= MAX_ORDER:
        raise argparse.ArgumentTypeError(
            f"{what} must be an integer from {low} to {MAX_ORDER} (got {_shown(text)})"
        )
    return value


def _order(text):
    return _integer(text, "the order", 0)


def _index(text):
    return _integer(text, "k", 1)


# The options of the rules' parameters: the constructor's parameter name and how to read it.
PARAMETER_OPTIONS = {"end": int, "alpha": float, "beta": float}


def _rule_parameters(cls):
    """The parameters of a rule class beside n, as its constructor names them: name -> whether
    it has a default."""
    signature = inspect.signature(cls)
    return {
        name: parameter.default is not inspect.Parameter.empty
        for name, parameter in signature.parameters.items()
        if name != "n"
    }


def _rule_lines():
    """One line per rule for the help text, from the rules' own tables."""
    lines = []
    for name, info in REGISTRY.items():
        options = " ".join([f"--{p.name}" for p in info.parameters]
                           + ["--weights"] * info.weight_forms)
        lines.append(
            f"  {name:<11} {info.weight_function} on {info.domain_text}; "
            f"degree {info.degree.replace('n', 'N')}; "
            f"N >= {info.min_order}" + (f"; {options}" if options else "")
        )
    return "\n".join(lines)


def build_parser():
    parser = _Parser(
        prog="python -m lenqua",
        description=DESCRIPTION + "\n" + _rule_lines(),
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
        f"up to {MAX_RULE_ORDER} (2**60 - 1) for the whole rule; digits, or an exact integer "
        "written as 1e6 or 10**6",
    )
    parser.add_argument("--version", action="version", version=f"lenqua {__version__}")
    parser.add_argument(
        "--rule",
        choices=tuple(REGISTRY),
        default="legendre",
        help="the kind of rule (the list above); legendre by default",
    )
    parser.add_argument(
        "--end",
        type=int,
        choices=(-1, 1),
        help="radau: the fixed node, -1 (the default) or 1",
    )
    parser.add_argument(
        "--alpha",
        type=float,
        help="jacobi: the exponent of (1 - x), > -1; gegenbauer: the parameter, > -1/2; "
        "laguerre: the exponent of x, > -1 (0 by default)",
    )
    parser.add_argument(
        "--beta",
        type=float,
        help="jacobi: the exponent of (1 + x), > -1",
    )
    parser.add_argument(
        "--weights",
        choices=WEIGHT_FORMS,
        help="hermite, hermitee, laguerre: the form of the weights, plain (w, the default), "
        "scaled (w exp(x**2), w exp(x**2 / 2), w exp(x)) or log (log w)",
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
        help="print only pair K (1 <= K <= N) with its angle theta, node x = cos(theta) and "
        "weight; works for every order, takes constant time, may be repeated",
    )
    parser.add_argument(
        "--theta",
        action="store_true",
        help="also print the angle theta of each node, in radians (x = cos(theta))",
    )
    parser.add_argument(
        "--method",
        choices=("direct", "newton"),
        default="direct",
        help="direct: every pair evaluated on its own (the default); newton (legendre only): "
        "Newton iteration on the Legendre recurrence, O(N**2) time, N up to "
        f"{MAX_NEWTON_ORDER}, whole rules only",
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


class _PieceRows:
    """Rows of a whole rule computed a chunk at a time: slots start ... stop - 1 as a piece of
    the rule, and their angles, nodes k = n - start ... n - stop + 1, as angles reversed."""

    def __init__(self, rule, weights=None):
        self._rule = rule
        self._form = {} if weights is None else {"weights": weights}

    def chunks(self, columns):
        rule = self._rule
        n = rule.n
        for start in range(0, n, CHUNK_ROWS):
            stop = min(start + CHUNK_ROWS, n)
            chunk = {"k": range(n - start, n - stop, -1)}
            if "x" in columns or "weight" in columns:
                x, w = rule.piece(start, stop, **self._form)
                chunk["x"], chunk["weight"] = x.tolist(), w.tolist()
            if "theta" in columns:
                theta, _ = rule.theta(n - stop, n - start)
                chunk["theta"] = theta[::-1].tolist()
            yield chunk


class _PairRows:
    """Rows evaluated one pair at a time, for the node numbers ks in their order."""

    def __init__(self, rule, ks):
        self._rule = rule
        self._ks = ks

    def chunks(self, columns):
        for start in range(0, len(self._ks), CHUNK_ROWS):
            ks = self._ks[start : start + CHUNK_ROWS]
            chunk = {"k": ks}
            if any(column != "k" for column in columns):
                pairs = list(map(self._rule.pair, ks))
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


def _listed(names):
    """"a", "a and b", "a, b and c"."""
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


def _make_rule(args):
    """The rule object the arguments ask for; _UsageError for a refused combination."""
    cls = RULES[args.rule]
    takes = _rule_parameters(cls)
    for option in PARAMETER_OPTIONS:
        if getattr(args, option) is not None and option not in takes:
            users = [name for name, info in REGISTRY.items()
                     if option in (p.name for p in info.parameters)]
            raise _UsageError(f"--{option} applies to --rule {_listed(users)} only")
    missing = [f"--{name}" for name, optional in takes.items() if not optional and
               getattr(args, name) is None]
    if missing:
        raise _UsageError(f"--rule {args.rule} needs {' and '.join(missing)}")
    given = {name: getattr(args, name) for name in takes if getattr(args, name) is not None}
    try:
        return cls(args.order, **given)
    except (ValueError, OverflowError) as error:  # OverflowError: a total weight beyond doubles
        raise _UsageError(f"--rule {args.rule}: {error}") from None


def _check(args):
    """The rule to print; _UsageError for an argument combination the tool refuses."""
    n = args.order
    if args.method == "newton":
        if args.rule != "legendre":
            raise _UsageError("--method newton computes the legendre rule only")
        if args.pair:
            raise _UsageError(
                "--pair evaluates single pairs directly; --method newton gives whole rules only"
            )
        if args.theta:
            raise _UsageError("--theta needs --method direct: Newton iteration gives the nodes x only")
        if n > MAX_NEWTON_ORDER:
            raise _UsageError(f"--method newton takes orders up to {MAX_NEWTON_ORDER} (got {n})")
    info = REGISTRY[args.rule]
    if args.weights is not None and not info.weight_forms:
        users = [name for name, entry in REGISTRY.items() if entry.weight_forms]
        raise _UsageError(f"--weights applies to --rule {_listed(users)} only")
    if not info.on_interval and (args.pair or args.theta):
        option = "--pair" if args.pair else "--theta"
        raise _UsageError(
            f"{option} needs a rule with angles, on [-1, 1]; --rule {args.rule} has none"
        )
    rule = _make_rule(args)
    if args.pair:
        for k in args.pair:
            if k > n:
                raise _UsageError(f"k must satisfy 1 <= k <= n (got n={n}, k={k})")
    elif n > MAX_RULE_ORDER:
        raise _UsageError(
            f"the whole rule takes orders up to {MAX_RULE_ORDER} (got {n}); "
            "use --pair K for single pairs of any order"
        )
    return rule


def _write(args, rule, out):
    n = args.order
    if args.pair:
        rows = _PairRows(rule, args.pair)
        columns = ["theta", "x", "weight"]
        json_columns = ["k", *columns]
        k_width = max(len(str(k)) for k in args.pair)
    else:
        rows = (_ArrayRows(*roots_legendre_brute(n)) if args.method == "newton"
                else _PieceRows(rule, args.weights))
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
    # With standard error closed too, the status alone tells what happened.
    if sys.stderr is not None:
        try:
            sys.stderr.write(
                "lenqua: " + message.replace("\r", "\\r").replace("\n", "\\n") + "\n"
            )
            sys.stderr.flush()
        except OSError:
            _discard(sys.stderr)
    return status


def _discard(stream):
    """Points a standard stream at the null device, so that its flush at exit neither fails
    (leaving an "Exception ignored" message and status 120) nor blocks on a pipe that nobody
    reads."""
    try:
        fd = stream.fileno()
    except (AttributeError, OSError, ValueError):
        return
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, fd)
    os.close(devnull)


def _run(argv):
    try:
        args = build_parser().parse_args(argv)
        rule = _check(args)
    except _UsageError as error:
        return _fail(str(error))
    except SystemExit as stop:  # after --help
        sys.stdout.flush()
        return stop.code
    if sys.stdout is None:
        raise _OutputClosed
    try:
        _write(args, rule, sys.stdout)
    except MemoryError:
        return _fail(f"not enough memory for the {args.order}-point rule", EXIT_FAILURE)
    return 0


def main(argv=None):
    """Runs the tool with the arguments argv (default: sys.argv[1:]); returns the exit status."""
    try:
        return _run(argv)
    except BrokenPipeError:
        _discard(sys.stdout)
        return EXIT_BROKEN_PIPE
    except _OutputClosed:
        return _fail("cannot write the output: standard output is closed", EXIT_FAILURE)
    except OSError as error:
        _discard(sys.stdout)
        return _fail(f"cannot write the output: {error.strerror or error}", EXIT_FAILURE)
    except KeyboardInterrupt:
        _discard(sys.stdout)
        return EXIT_INTERRUPTED
