"""Reliability of every rule of the registry, each property once: eight threads at once on
different rules agree bit for bit with serial calls; a process forked after each rule computes
the same bits in parent and child; every whole rule under a lowered address-space limit raises
MemoryError and the process goes on; leak soaks of every rule's functions, views and errors;
hostile arguments (hypothesis) to every class and method;
the command-line tool with any arguments gives a status and at most one line, never a
traceback. Anything that could hang runs in a subprocess with a time limit."""

import contextlib
import io
import math
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from lenqua import cli
from lenqua._registry import REGISTRY
from lenqua.family import RULES

# Parameters of each rule beside its order, the same as the other tests of the family use.
PARAMETERS = {
    "legendre": (), "lobatto": (), "radau": (1,), "jacobi": (0.5, -0.25),
    "gegenbauer": (1.5,), "chebyt": (), "chebyu": (), "chebyv": (), "chebyw": (),
    "hermite": (), "hermitee": (), "laguerre": (-0.5,),
}


def test_every_rule_is_covered():
    assert list(PARAMETERS) == list(REGISTRY)


def run_script(code, timeout=180):
    """Runs code in a fresh interpreter and returns its output; a hang past `timeout` seconds
    fails the test instead of stalling the suite."""
    try:
        result = subprocess.run([sys.executable, "-P", "-c", textwrap.dedent(code)],
                                capture_output=True, text=True, timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        pytest.fail(f"no answer within {timeout} s: deadlock or hang")
    assert (result.returncode, result.stderr) == (0, ""), result.stderr
    return result.stdout


COMMON = f"""
import os
import numpy as np
from lenqua._registry import REGISTRY
from lenqua.family import RULES
PARAMETERS = {PARAMETERS!r}

def bits(name, n):
    rule = RULES[name](n, *PARAMETERS[name])
    parts = [*rule.roots(), *rule.piece(n // 3, min(n, n // 3 + 50))]
    node = rule.node(n // 2)
    single = [node.x, node.weight]
    if REGISTRY[name].on_interval:  # the angle form too
        parts += rule.theta(0, min(n, 3000))
        pair = rule.pair(max(1, n // 2))
        single += [pair.theta, pair.weight]
    return b"".join(a.tobytes() for a in parts) + np.array(single).tobytes()

ORDERS = [2, 3, 7, 100, 101, 4097, 70001]
"""


@pytest.mark.slow
def test_eight_threads_on_different_rules_agree_with_serial_calls():
    output = run_script(COMMON + """
        from concurrent.futures import ThreadPoolExecutor
        jobs = [(name, n) for name in REGISTRY for n in ORDERS]
        serial = {job: bits(*job) for job in jobs}
        # Each thread takes the jobs in another order, so different rules run at once.
        def worker(shift):
            order = jobs[shift::8] + jobs[:shift:8]
            return all(bits(*job) == serial[job] for job in order * 2)
        with ThreadPoolExecutor(8) as pool:
            print(all(pool.map(worker, range(8))))
    """.replace("\n        ", "\n"))
    assert output == "True\n"


@pytest.mark.slow
def test_fork_after_every_rule_gives_the_same_bits():
    output = run_script(COMMON + """
        import warnings
        # Python warns of fork with threads running; that the child works is what is tested.
        warnings.simplefilter("ignore", DeprecationWarning)
        for name in REGISTRY:
            before = bits(name, 70001)  # the parent's OpenMP threads are running now
            pid = os.fork()
            if pid == 0:
                ok = bits(name, 70001) == before and bits(name, 101) == bits(name, 101)
                os._exit(0 if ok else 1)
            _, status = os.waitpid(pid, 0)
            print(name, os.waitstatus_to_exitcode(status), bits(name, 70001) == before)
    """.replace("\n        ", "\n"))
    assert output.splitlines() == [f"{name} 0 True" for name in REGISTRY]


@pytest.mark.slow
def test_every_whole_rule_beyond_memory_raises_and_the_process_goes_on():
    output = run_script(COMMON + """
        import resource
        import psutil
        MiB = 2**20
        process = psutil.Process()
        small = {name: bits(name, 101) for name in REGISTRY}
        _, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (process.memory_info().vms + 96 * MiB, hard))

        def outcome(call):
            try:
                call()
            except MemoryError:
                return "MemoryError"
            except ValueError:
                return "ValueError"
            return "returned"

        for name in REGISTRY:
            make = lambda n: RULES[name](n, *PARAMETERS[name])
            print(name, outcome(lambda: make(6 * 2**20).roots()),
                  outcome(lambda: make(2**40).roots()),
                  outcome(lambda: make(2**60 - 1).roots()),
                  outcome(lambda: make(2**60).roots()),
                  outcome(lambda: make(2**40).rule(0.0, 3.0)),
                  outcome(lambda: make(2**40).piece(0, 2**40)),
                  bits(name, 101) == small[name])
    """.replace("\n        ", "\n"))
    expected = "MemoryError MemoryError MemoryError ValueError MemoryError MemoryError True"
    assert output.splitlines() == [f"{name} {expected}" for name in REGISTRY]


# ---------------------------------------------------------------------------------------------
# Hostile arguments to every class and method (hypothesis, seeded)

VALUES = st.one_of(
    st.integers(-3, 40), st.integers(-(2**70), 2**70),
    st.sampled_from([0, 1, 2, 2**53, 2**60 - 1, 2**60, 2**64 - 1, 2**64]),
    st.floats(), st.sampled_from([-1.0, -0.5, -0.49999999999999994, 5e-324, 1e15, 1e16, 1e308]),
    st.sampled_from([None, "3", b"3", 3j, [3], np.float32(3), np.int64(5), np.bool_(True),
                     np.array(4), np.array([4]), True]),
)
# Rule parameters: valid ones up to 64 (the Jacobi set-up marches over about a**2 / (4 pi) zeros
# per end for a parameter a above 30, so its time grows like a**2), and every kind of invalid
# one; above 1e15 a parameter is refused at once.
PARAMETER_VALUES = st.one_of(
    st.floats(-1.5, 64.0),
    st.sampled_from([math.nan, math.inf, -math.inf, -1.0, -0.5, -0.49999999999999994, 5e-324,
                     -5e-324, 1e16, 1e308, None, "1", 1j, np.float32(0.5), np.int8(3), True]),
)
ERRORS = (TypeError, ValueError, IndexError, OverflowError, MemoryError)
LARGEST_MADE = 5000  # larger whole rules are not made here, to keep the examples fast


def checked(call):
    """The call's result, or None for a documented exception with a one-line message."""
    try:
        return call()
    except ERRORS as error:
        message = str(error)
        assert message and "\n" not in message, repr(error)
        return None


def check_arrays(*arrays):
    for a in arrays:
        assert isinstance(a, np.ndarray) and a.dtype == np.float64
        assert np.all(np.isfinite(a)), a


@pytest.mark.slow
@pytest.mark.parametrize("name", list(REGISTRY))
@settings(max_examples=150, deadline=None, derandomize=True, database=None)
@given(data=st.data())
def test_hostile_arguments_to_every_class_and_method(name, data):
    info = REGISTRY[name]
    n = data.draw(VALUES, label="n")
    parameters = [data.draw(st.one_of(PARAMETER_VALUES, st.just(p)), label=f"p{i}")
                  for i, p in enumerate(PARAMETERS[name])]
    rule = checked(lambda: RULES[name](n, *parameters))
    if rule is None:
        return
    a, b, c = (data.draw(VALUES, label=label) for label in "abc")
    angles = info.on_interval
    node = checked(lambda: rule.node(a))
    if node is not None:
        assert math.isfinite(node.x) and math.isfinite(node.weight) and node.weight >= 0
    pair = checked(lambda: rule.pair(a)) if angles else None
    if pair is not None:
        assert math.isfinite(pair.theta) and math.isfinite(pair.weight) and pair.weight >= 0
    small = isinstance(b, int) and isinstance(c, int) and 0 <= c - b <= LARGEST_MADE
    if small:
        for method in (rule.piece, rule.theta) if angles else (rule.piece,):
            result = checked(lambda method=method: method(b, c))
            if result is not None:
                check_arrays(*result)
                assert len(result[0]) == c - b
    if rule.n <= LARGEST_MADE:
        whole = checked(lambda: rule.roots())
        if whole is not None:
            check_arrays(*whole)
            assert np.all(np.diff(whole[0]) >= 0)
        mapped = checked(lambda: rule.rule(b, c))
        if mapped is not None:
            assert all(a.dtype == np.float64 and not np.any(np.isnan(a)) for a in mapped)


# ---------------------------------------------------------------------------------------------
# The command-line tool with any arguments, in the process (each ends in a status)

WORDS = st.one_of(
    st.sampled_from(["5", "0", "1e3", "2**70", "-3", "x", "--rule", "--alpha", "--beta", "--end",
                     "--pair", "--theta", "--format", "--method", "newton", "json", "csv",
                     "nan", "inf", "-1", "1e15", "2000", "--help", "--version", *REGISTRY]),
    st.text(max_size=6),
)


class Reader(io.StringIO):
    """Standard output whose reader goes away after some text, as `| head` does: whole rules
    of any order stream until then."""

    def write(self, text):
        if self.tell() > 2**16:
            raise BrokenPipeError
        return super().write(text)


@settings(max_examples=300, deadline=None, derandomize=True, database=None)
@given(argv=st.lists(WORDS, max_size=7))
def test_command_line_with_any_arguments(argv):
    out, err = Reader(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            status = cli.main(argv)
        except SystemExit as stop:  # --version ends through argparse
            status = stop.code
    errors = err.getvalue()
    assert status in (0, 1, 2, cli.EXIT_BROKEN_PIPE), (argv, status, errors)
    if status == 2:
        assert errors.startswith("lenqua: ") and errors.count("\n") == 1, (argv, errors)
    elif status in (0, cli.EXIT_BROKEN_PIPE):
        assert errors == "", (argv, errors)


# ---------------------------------------------------------------------------------------------
# Leak soaks of every rule's functions and their errors

FAMILY_SOAK_CALLS = 2 * 10**4
# The Jacobi rules' set-up, made anew in each call here, costs far more than their calls.
FEWER_SOAK_CALLS = {"jacobi": 5000, "gegenbauer": 5000}


def soak_of(name):
    info = REGISTRY[name]
    make = RULES[name]
    parameters = PARAMETERS[name]
    angles = info.on_interval
    orders = [info.min_order + d for d in (0, 1, 2, 5, 17, 64, 101, 300)]

    def refused(call):
        try:
            call()
        except ERRORS:
            return
        raise AssertionError("no error")

    def call(i):
        n = orders[i % len(orders)]
        rule = make(n, *parameters)
        step = i % 8
        if step == 0:
            if n:
                rule.pair(1 + i % n) if angles else rule.node(i % n)
        elif step == 1:
            x, w = rule.piece(0, n)
            del x, w
        elif step == 2:
            first, w = rule.theta() if angles else rule.piece(0, n)
            views = [first[::2], w[1:]]
            del first, w, views
        elif step == 3:
            rule.roots(mu=True)
        elif step == 4:
            rule.rule(0.0, 3.0)
        elif step == 5 and n:
            rule.integrate(np.cos, 0.0, 3.0)
        elif step == 6:
            refused(lambda: rule.pair(n + 1) if angles else rule.node(n))
        else:
            refused(lambda: make(-1, *parameters))
            refused(lambda: rule.rule(0.0, math.inf))

    return call


@pytest.mark.slow
@pytest.mark.parametrize("name", list(REGISTRY))
def test_soak_of_every_rule_keeps_memory_flat(name):
    import threadpoolctl
    from test_reliability import assert_memory_flat

    calls = FEWER_SOAK_CALLS.get(name, FAMILY_SOAK_CALLS)
    with threadpoolctl.threadpool_limits(limits=1, user_api="openmp"):
        assert_memory_flat(soak_of(name), warmup=calls // 10, calls=calls)
