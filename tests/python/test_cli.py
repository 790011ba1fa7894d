"""The command-line tool `python -m lenqua`: every format read back and compared with the module's
results bit for bit, for every rule, single pairs of any order, the streaming paths, orders
written as 1e6 or 10**6, refused arguments, a reader that goes away, and the help text."""

import csv
import io
import json
import os
import signal
import subprocess
import sys

import pytest

from lenqua import GLPair, Legendre, cli, roots_legendre, roots_legendre_brute
from lenqua._registry import REGISTRY
from lenqua.family import RULES

COMMAND = [sys.executable, "-P", "-m", "lenqua"]
MAX_ORDER = 2**64 - 1
FORMATS = ["table", "csv", "json"]


TIMEOUT = 120  # seconds; far beyond any of these runs, so that a hang fails instead of blocking


def run_tool(*args):
    return subprocess.run([*COMMAND, *args], capture_output=True, text=True, check=False,
                          timeout=TIMEOUT)


def output_of(capsys, *args):
    assert cli.main(list(args)) == 0
    captured = capsys.readouterr()
    assert captured.err == ""
    return captured.out


def hexes(values):
    return [float(v).hex() for v in values]


def as_columns(names, rows):
    """Column name -> values, node numbers as int and every other field as the hex of its double."""
    return {
        name: [int(row[i]) if name == "k" else float(row[i]).hex() for row in rows]
        for i, name in enumerate(names)
    }


def parse_table(text):
    header, *lines = text.splitlines()
    names = header.split()
    # Every line is cut at the offsets of the header's labels (less the space kept for a sign),
    # so a field out of line would be cut apart and fail to read back.
    starts = [0] + [header.index(" " + name) for name in names[1:]]
    rows = [[line[a:b].strip() for a, b in zip(starts, [*starts[1:], None])] for line in lines]
    assert all(field and " " not in field for row in rows for field in row)
    return names, as_columns(names, rows)


def parse_csv(text):
    header, *rows = csv.reader(io.StringIO(text))
    return header, as_columns(header, rows)


def parse_json(text):
    document = json.loads(text)
    columns = {"weight" if name == "w" else name: values if name in ("n", "k") else hexes(values)
               for name, values in document.items()}
    return list(document), columns


PARSERS = {"table": parse_table, "csv": parse_csv, "json": parse_json}


def fail_to_allocate(n):
    raise MemoryError


def expected_rule(n, with_theta, method):
    x, w = roots_legendre_brute(n) if method == "newton" else Legendre(n).roots()
    ks = list(range(n, 0, -1))
    columns = {"k": ks, "x": hexes(x), "weight": hexes(w)}
    if with_theta:
        columns["theta"] = [GLPair(n, k).theta.hex() for k in ks]
    return columns


@pytest.mark.parametrize("form", FORMATS)
@pytest.mark.parametrize(("n", "extra"), [
    (0, []),
    (1, []),
    (5, []),
    (150, []),
    (4, ["--theta"]),
    (150, ["--theta"]),
    (1, ["--method", "newton"]),
    (33, ["--method", "newton"]),
])
def test_whole_rule_reads_back_as_the_module_results(capsys, form, n, extra):
    names, columns = PARSERS[form](output_of(capsys, str(n), "--format", form, *extra))
    with_theta = "--theta" in extra
    method = "newton" if "newton" in extra else "direct"
    value_names = ["theta", "x"] if with_theta else ["x"]
    expected = expected_rule(n, with_theta, method)
    if form == "json":
        assert names == ["n", *value_names, "w"]
        assert columns.pop("n") == n
        del expected["k"]
    else:
        assert names == ["k", *value_names, "weight"]
    assert columns == expected


@pytest.mark.parametrize(("args", "document"), [
    (["0"], {"n": 0, "x": [], "w": []}),
    (["3"], {"n": 3, **dict(zip("xw", (a.tolist() for a in roots_legendre(3))))}),
    (["3", "--pair", "2"], {"n": 3, "k": [2], "theta": [1.5707963267948966],
                            "x": [6.123233995736766e-17], "w": [0.8888888888888888]}),
])
def test_json_is_laid_out_as_json_dumps_with_indent_2(capsys, args, document):
    assert output_of(capsys, *args, "--format", "json") == json.dumps(document, indent=2) + "\n"


@pytest.mark.parametrize(("form", "text"), [
    ("csv", "k,theta,x,weight\n2,1.5707963267948966,6.123233995736766e-17,0.8888888888888888\n"),
    ("table", "k   theta" + " " * 21 + "x" + " " * 24 + "weight\n"
              "2   1.5707963267948966" + " " * 8 + "6.123233995736766e-17" + " " * 4
              + "0.8888888888888888\n"),
], ids=["csv", "table"])
def test_middle_pair_of_three_point_rule(capsys, form, text):
    assert output_of(capsys, "3", "--pair", "2", "--format", form) == text


@pytest.mark.parametrize("form", FORMATS)
@pytest.mark.parametrize(("n", "ks"), [
    (1, [1]),
    (150, [1, 150, 75, 76]),
    (2**60, [1, 2**59]),
    (MAX_ORDER, [1]),
    (MAX_ORDER, [MAX_ORDER, 2**63, 2**63 - 1]),
])
def test_pairs_match_glpair(capsys, form, n, ks):
    args = [str(n), "--format", form]
    for k in ks:
        args += ["--pair", str(k)]
    names, columns = PARSERS[form](output_of(capsys, *args))
    pairs = [GLPair(n, k) for k in ks]
    expected = {"k": ks, "theta": [p.theta.hex() for p in pairs], "x": [p.x().hex() for p in pairs],
                "weight": [p.weight.hex() for p in pairs]}
    if form == "json":
        assert names == ["n", "k", "theta", "x", "w"]
        assert columns.pop("n") == n
    else:
        assert names == ["k", "theta", "x", "weight"]
    assert columns == expected


def test_pair_of_largest_order_from_the_command_line(capsys):
    result = run_tool(str(MAX_ORDER), "--pair", "1")
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == output_of(capsys, str(MAX_ORDER), "--pair", "1")


@pytest.mark.parametrize("form", FORMATS)
@pytest.mark.parametrize("extra", [[], ["--theta"]])
@pytest.mark.parametrize("rows", [1, 7, 64])
def test_chunked_output_equals_one_chunk(capsys, monkeypatch, form, extra, rows):
    whole = output_of(capsys, "150", "--format", form, *extra)
    monkeypatch.setattr(cli, "CHUNK_ROWS", rows)
    assert output_of(capsys, "150", "--format", form, *extra) == whole


def test_large_order_streams_in_pieces():
    # 2**59 nodes would need 2**63 bytes as arrays: rows can only come chunk by chunk.
    n = 2**59
    with subprocess.Popen([*COMMAND, str(n), "--format", "csv"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True) as tool:
        header, first = tool.stdout.readline(), tool.stdout.readline()
        tool.stdout.close()
        errors = tool.stderr.read()
    pair = GLPair(n, n)
    assert header == "k,x,weight\n"
    assert first == f"{n},{pair.x()!r},{pair.weight!r}\n"
    assert (tool.returncode, errors) == (141, "")


@pytest.mark.parametrize("args", [
    ["100000"],
    ["100000", "--format", "csv"],
    ["100000", "--format", "json"],
    ["100000", "--theta"],
    ["5000", "--method", "newton"],
])
def test_closed_pipe_ends_quietly(args):
    with subprocess.Popen([*COMMAND, *args], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as tool:
        assert tool.stdout.readline()
        tool.stdout.close()
        errors = tool.stderr.read()
    assert (tool.returncode, errors) == (141, b"")


@pytest.mark.parametrize("args", [
    ["5"], ["5", "--format", "json"], ["5", "--pair", "1"], ["--help"],
])
def test_reader_gone_before_the_first_write_ends_quietly(args):
    # Short outputs sit in the stream's buffer until the end: the final flush meets the closed
    # pipe, and the flush at exit must not meet it again.
    reader, writer = os.pipe()
    os.close(reader)
    with os.fdopen(writer, "wb") as stdout:
        result = subprocess.run([*COMMAND, *args], stdout=stdout, stderr=subprocess.PIPE,
                                check=False, timeout=TIMEOUT)
    assert (result.returncode, result.stderr) == (141, b"")


def test_interrupt_ends_quietly():
    # The handler is set explicitly: a child inherits an ignored SIGINT from a background job.
    script = ("import signal; signal.signal(signal.SIGINT, signal.default_int_handler); "
              "from lenqua.cli import main; raise SystemExit(main(['100000']))")
    with subprocess.Popen([sys.executable, "-P", "-c", script], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as tool:
        assert tool.stdout.readline()
        tool.send_signal(signal.SIGINT)
        tool.stdout.read()
        errors = tool.stderr.read()
    assert (tool.returncode, errors) == (130, b"")


OUTPUTS = [["5"], ["--help"], ["5", "--pair", "1"], ["100000", "--format", "json"]]


@pytest.mark.parametrize("args", OUTPUTS)
def test_full_device_gives_one_line_and_status_1(args):
    with open("/dev/full", "w") as full:
        result = subprocess.run([*COMMAND, *args], stdout=full, stderr=subprocess.PIPE, text=True,
                                check=False, timeout=TIMEOUT)
    assert (result.returncode, result.stderr) == (
        1, "lenqua: cannot write the output: No space left on device\n")


@pytest.mark.parametrize("args", OUTPUTS)
def test_closed_output_gives_one_line_and_status_1(args):
    result = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh", *COMMAND, *args],
                            stderr=subprocess.PIPE, text=True, check=False, timeout=TIMEOUT)
    assert (result.returncode, result.stderr) == (
        1, "lenqua: cannot write the output: standard output is closed\n")


@pytest.mark.parametrize(("args", "status"), [
    (["5"], 1), (["--help"], 1), (["5", "--pair", "9"], 2), (["x"], 2),
    (["5", "--rule", "jacobi", "--alpha", "2000", "--beta", "0"], 2),
])
@pytest.mark.parametrize("stderr", ["closed", "full"])
def test_unwritable_errors_leave_the_status_alone(args, status, stderr):
    # Nothing can be said then, but the status still tells what happened, and nothing hangs.
    redirect = ">&- 2>&-" if stderr == "closed" else ">&- 2>/dev/full"
    result = subprocess.run(["sh", "-c", f'exec "$@" {redirect}', "sh", *COMMAND, *args],
                            check=False, timeout=TIMEOUT)
    assert result.returncode == status


def test_newton_without_memory_gives_one_line_and_status_1(capsys, monkeypatch):
    # Unlike the direct path, which then evaluates rows pair by pair, Newton iteration needs its
    # arrays.
    monkeypatch.setattr(cli, "roots_legendre_brute", fail_to_allocate)
    status = cli.main(["5", "--method", "newton"])
    captured = capsys.readouterr()
    assert (status, captured.out, captured.err) == (
        1, "", "lenqua: not enough memory for the 5-point rule\n")


@pytest.mark.parametrize(("args", "message"), [
    ([], "lenqua: the following arguments are required: N"),
    (["abc"], "lenqua: argument N: the order must be an integer from 0 to 18446744073709551615 "
              "(got 'abc')"),
    (["-5"], "(got '-5')"),
    (["2.5"], "(got '2.5')"),
    (["1\n2"], "(got '1\\n2')"),
    ([str(2**64)], "(got '18446744073709551616')"),
    (["9" * 5000], f"(got '{'9' * 37}...')"),
    ([str(2**60)], "lenqua: the whole rule takes orders up to 1152921504606846975 "
                   "(got 1152921504606846976); use --pair K for single pairs of any order"),
    (["5", "--pair", "6"], "lenqua: k must satisfy 1 <= k <= n (got n=5, k=6)"),
    (["0", "--pair", "1"], "lenqua: k must satisfy 1 <= k <= n (got n=0, k=1)"),
    (["5", "--pair", "0"], "lenqua: argument --pair: k must be an integer from 1 to "
                           "18446744073709551615 (got '0')"),
    (["5", "--pair", "x"], "(got 'x')"),
    (["5", "--pair"], "lenqua: argument --pair: expected one argument"),
    (["5", "--format", "xml"], "lenqua: argument --format: invalid choice: 'xml'"),
    (["5", "--method", "bisect"], "lenqua: argument --method: invalid choice: 'bisect'"),
    ([str(2**31), "--method", "newton"],
     "lenqua: --method newton takes orders up to 2147483647 (got 2147483648)"),
    (["5", "--method", "newton", "--theta"], "lenqua: --theta needs --method direct"),
    (["5", "--method", "newton", "--pair", "1"], "lenqua: --pair evaluates single pairs directly"),
    (["5", "6"], "lenqua: unrecognized arguments: 6"),
    (["5", "--bogus\nline"], "lenqua: unrecognized arguments: --bogus\\nline"),
])
def test_refused_arguments_give_one_line_and_status_2(args, message):
    result = run_tool(*args)
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr.startswith("lenqua: ")
    assert result.stderr.count("\n") == 1 and result.stderr.endswith("\n")
    assert message in result.stderr


def test_single_pair_leaves_numpy_unimported(run_python):
    output = run_python("""
        import sys
        from lenqua.cli import main
        status = main(["3", "--pair", "2"])
        print("numpy" in sys.modules, status)
    """)
    assert output.splitlines()[-1] == "False 0"


@pytest.mark.parametrize(
    "option",
    ["--format", "--pair", "--theta", "--method", "--rule", "--end", "--alpha", "--beta",
     "--weights"],
)
def test_help_explains_every_option_with_an_example(capsys, option):
    assert cli.main(["--help"]) == 0
    text = capsys.readouterr().out
    options, examples = text.split("\nexamples:\n")
    assert f"  {option} " in options or f"  {option}\n" in options
    assert f" {option} " in examples or f" {option}\n" in examples


# ---------------------------------------------------------------------------------------------
# Every rule: the options that choose it, and the rule object they must give.

RULE_OPTIONS = {
    "legendre": ([], ()),
    "lobatto": ([], ()),
    "radau": (["--end", "1"], (1,)),
    "jacobi": (["--alpha", "0.5", "--beta", "-0.25"], (0.5, -0.25)),
    "gegenbauer": (["--alpha", "1.5"], (1.5,)),
    "chebyt": ([], ()),
    "chebyu": ([], ()),
    "chebyv": ([], ()),
    "chebyw": ([], ()),
    "hermite": ([], ()),
    "hermitee": ([], ()),
    "laguerre": (["--alpha", "-0.5"], (-0.5,)),
}
OFFERED = list(RULE_OPTIONS)
# The rules with angles, on [-1, 1]; the others have weights in three forms instead.
WITH_ANGLES = [name for name in OFFERED if REGISTRY[name].on_interval]
WITH_WEIGHT_FORMS = [name for name in OFFERED if REGISTRY[name].weight_forms]


def test_every_rule_is_offered_and_covered():
    assert list(REGISTRY) == OFFERED
    text = cli.build_parser().format_help()
    for name in REGISTRY:
        assert f"\n  {name} " in text


def rule_of(name, n):
    return RULES[name](n, *RULE_OPTIONS[name][1])


@pytest.mark.parametrize("form", FORMATS)
@pytest.mark.parametrize("n", [7, 150])
@pytest.mark.parametrize("name", WITH_ANGLES)
def test_every_rule_reads_back_with_its_angles(capsys, monkeypatch, name, n, form):
    monkeypatch.setattr(cli, "CHUNK_ROWS", 64)  # several chunks at n = 150
    options = RULE_OPTIONS[name][0]
    text = output_of(capsys, str(n), "--rule", name, *options, "--theta", "--format", form)
    names, columns = PARSERS[form](text)
    rule = rule_of(name, n)
    x, w = rule.roots()
    theta, _ = rule.theta()
    expected = {"k": list(range(n, 0, -1)), "theta": hexes(theta[::-1]), "x": hexes(x),
                "weight": hexes(w)}
    if form == "json":
        assert columns.pop("n") == n
        del expected["k"]
    assert columns == expected


@pytest.mark.parametrize("form", FORMATS)
@pytest.mark.parametrize("weights", [None, "plain", "scaled", "log"])
@pytest.mark.parametrize("name", WITH_WEIGHT_FORMS)
def test_rules_without_angles_read_back_in_every_weight_form(capsys, monkeypatch, name, weights,
                                                             form):
    monkeypatch.setattr(cli, "CHUNK_ROWS", 64)  # several chunks
    n = 150
    chosen = [] if weights is None else ["--weights", weights]
    text = output_of(capsys, str(n), "--rule", name, *RULE_OPTIONS[name][0], *chosen,
                     "--format", form)
    _, columns = PARSERS[form](text)
    x, w = rule_of(name, n).roots(weights=weights or "plain")
    expected = {"k": list(range(n, 0, -1)), "x": hexes(x), "weight": hexes(w)}
    if form == "json":
        assert columns.pop("n") == n
        del expected["k"]
    assert columns == expected


@pytest.mark.parametrize("name", WITH_ANGLES)
def test_every_rule_gives_single_pairs(capsys, name):
    n = 2**62 + 1
    ks = [1, 2**61, n]
    args = [str(n), "--rule", name, *RULE_OPTIONS[name][0], "--format", "csv"]
    for k in ks:
        args += ["--pair", str(k)]
    _, columns = parse_csv(output_of(capsys, *args))
    pairs = [rule_of(name, n).pair(k) for k in ks]
    assert columns == {"k": ks, "theta": [p.theta.hex() for p in pairs],
                       "x": [p.x().hex() for p in pairs], "weight": [p.weight.hex() for p in pairs]}


@pytest.mark.parametrize(("text", "n"), [
    ("1e3", 1000),
    ("10**3", 1000),
    ("2.5e3", 2500),
    ("1E+02", 100),
    ("25000e-3", 25),
    ("5.0", 5),
    ("0e999999999", 0),
    ("1_000", 1000),
    ("2**63", 2**63),
    ("1.8446744073709551615e19", MAX_ORDER),
])
def test_orders_written_as_exact_integers(capsys, text, n):
    pair = ["--pair", "1"] if n else []
    assert json.loads(output_of(capsys, text, *pair, "--format", "json"))["n"] == n


@pytest.mark.parametrize("text", [
    "1.5e0", "1e-3", "1e400", "1e999999999", "2**65", "10**20", "10**-2", "1.5", "0x10", "1e",
    "e5", "10**", "**2", "inf", "nan", "1e6.0", "2 ** 3", "-1e3",
])
def test_orders_that_are_not_exact_integers_in_range(text):
    result = run_tool(text, "--pair", "1")
    assert (result.returncode, result.stdout) == (2, "")
    assert result.stderr == (f"lenqua: argument N: the order must be an integer from 0 to "
                             f"{MAX_ORDER} (got {text!r})\n")


@pytest.mark.parametrize(("args", "message"), [
    (["1", "--rule", "lobatto"],
     "lenqua: --rule lobatto: n must satisfy n >= 2 for a Lobatto rule (got n=1)"),
    (["0", "--rule", "radau"],
     "lenqua: --rule radau: n must satisfy n >= 1 for a Radau rule (got n=0)"),
    (["5", "--rule", "radau", "--end", "0"],
     "lenqua: argument --end: invalid choice: '0' (choose from '-1', '1')"),
    (["5", "--rule", "jacobi", "--alpha", "0.5"], "lenqua: --rule jacobi needs --beta"),
    (["5", "--rule", "jacobi"], "lenqua: --rule jacobi needs --alpha and --beta"),
    (["5", "--rule", "jacobi", "--alpha", "-1", "--beta", "0"],
     "lenqua: --rule jacobi: alpha must be finite and > -1 (got alpha=-1.0)"),
    (["5", "--rule", "jacobi", "--alpha", "nan", "--beta", "0"],
     "lenqua: --rule jacobi: alpha must be finite and > -1 (got alpha=nan)"),
    (["5", "--rule", "jacobi", "--alpha", "0", "--beta", "1e400"],
     "lenqua: --rule jacobi: beta must be finite and > -1 (got beta=inf)"),
    (["5", "--rule", "gegenbauer", "--alpha", "-0.5"],
     "lenqua: --rule gegenbauer: alpha must be finite and > -0.5 (got alpha=-0.5)"),
    (["5", "--rule", "jacobi", "--alpha", "x", "--beta", "0"],
     "lenqua: argument --alpha: invalid float value: 'x'"),
    (["5", "--alpha", "0.5"],
     "lenqua: --alpha applies to --rule jacobi, gegenbauer and laguerre only"),
    (["5", "--rule", "gegenbauer", "--alpha", "1", "--beta", "0.5"],
     "lenqua: --beta applies to --rule jacobi only"),
    (["5", "--end", "1"], "lenqua: --end applies to --rule radau only"),
    (["5", "--rule", "lobatto", "--method", "newton"],
     "lenqua: --method newton computes the legendre rule only"),
    (["5", "--rule", "jacobi", "--alpha", "2000", "--beta", "0"],
     "lenqua: --rule jacobi: the total mass 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / "
     "Gamma(alpha+beta+2) exceeds the largest double"),
    (["5", "--pair", "1", "--rule", "jacobi", "--alpha", "-0.5", "--beta", "1e15"],
     "lenqua: --rule jacobi: the total mass"),
    (["5", "--rule", "gauss"], "lenqua: argument --rule: invalid choice: 'gauss'"),
    (["5", "--rule", "hermite", "--pair", "1"],
     "lenqua: --pair needs a rule with angles, on [-1, 1]; --rule hermite has none"),
    (["5", "--rule", "laguerre", "--theta"],
     "lenqua: --theta needs a rule with angles, on [-1, 1]; --rule laguerre has none"),
    (["5", "--weights", "log"],
     "lenqua: --weights applies to --rule hermite, hermitee and laguerre only"),
    (["5", "--rule", "hermite", "--weights", "exp"],
     "lenqua: argument --weights: invalid choice: 'exp' (choose from 'plain', 'scaled', 'log')"),
    (["5", "--rule", "laguerre", "--alpha", "200"],
     "lenqua: --rule laguerre: the total weight Gamma(alpha + 1) exceeds the largest double"),
    (["5", "--rule", "laguerre", "--alpha", "-1"],
     "lenqua: --rule laguerre: alpha must be finite and > -1 (got alpha=-1.0)"),
    (["5", "--rule", "hermitee", "--alpha", "1"],
     "lenqua: --alpha applies to --rule jacobi, gegenbauer and laguerre only"),
    ([str(2**60), "--rule", "chebyt"], "lenqua: the whole rule takes orders up to "
                                       "1152921504606846975 (got 1152921504606846976)"),
])
def test_refused_rule_arguments(args, message):
    result = run_tool(*args)
    assert (result.returncode, result.stdout) == (2, "")
    assert result.stderr.startswith(message) and result.stderr.count("\n") == 1
