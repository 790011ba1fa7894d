"""Calls from Python that must neither hang nor stall other threads: every parallel loop of every
module in a process forked after the parent ran them, and the lenqua._rules methods beside a busy
Python thread.

Each check runs in a fresh interpreter under a time limit (its whole process group is killed when
the limit passes), so that a hang fails the test instead of stopping the suite. The rule classes
are the ones lenqua._rules exposes when the test runs, so a new rule is covered without editing
this file."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

TIMEOUT = 60  # seconds; each check takes one or two on an idle machine

# Shared by the scripts: the rule classes of lenqua._rules and a way to construct each.
PRELUDE = """
import re
import warnings

from lenqua import _lenqua, _rules

# Forking a process whose OpenMP threads are alive is what these checks do on purpose.
warnings.filterwarnings("ignore", r"This process .* is multi-threaded", DeprecationWarning)


def rule_classes():
    found = [getattr(_rules, name) for name in sorted(dir(_rules)) if not name.startswith("_")]
    return [c for c in found if isinstance(c, type) and hasattr(c, "piece")]


def make(cls, n):
    # The constructor takes n first; any further parameter without a default gets a value that
    # every rule with such a parameter accepts (0.25 for a real one, 1 for an integer one).
    signature = cls.__init__.__doc__.splitlines()[0]
    params = re.findall(r"(\\w+): ([^,)]+)", signature)[2:]
    extra = [0.25 if "Float" in kind else 1 for _, kind in params if "=" not in kind]
    return cls(n, *extra)
"""


def run_script(*pieces, timeout=TIMEOUT, **env):
    """Runs PRELUDE and the pieces of code after it in a fresh interpreter and returns its
    standard output. Fails on a non-zero exit, on anything written to standard error, or when it
    has not finished after timeout seconds (then its whole process group, forked children
    included, is killed)."""
    process = subprocess.Popen(
        [sys.executable, "-P", "-c", PRELUDE + "".join(textwrap.dedent(p) for p in pieces)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env={**os.environ, **env},
        start_new_session=True,
    )
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        pytest.fail(f"no result after {timeout} s (a hang?)\nstdout:\n{out}\nstderr:\n{err}")
    assert (process.returncode, err) == (0, ""), f"stdout:\n{out}\nstderr:\n{err}"
    return out


# The calls, as the digest of their result's bytes. Rules and pieces of 20000 nodes run on the
# thread team (also under a threshold tuned for another machine); the Newton rule's team starts
# at a few dozen nodes. Every class gets a piece across the middle of a large odd order, its
# first angles, and a whole small rule.
CALLS = """
N = 20_000
ORDER = 10**6 + 1


def digest(arrays):
    return b"".join(a.tobytes() for a in arrays)


CALLS = [
    ("_lenqua.roots_legendre(N)", lambda: _lenqua.roots_legendre(N)),
    ("_lenqua.roots_legendre(5)", lambda: _lenqua.roots_legendre(5)),
    ("_lenqua.roots_legendre_brute(300)", lambda: _lenqua.roots_legendre_brute(300)),
]
MIDDLE = (ORDER - N) // 2
for cls in rule_classes():
    CALLS += [
        (f"_rules.{cls.__name__}.piece", lambda c=cls: make(c, ORDER).piece(MIDDLE, MIDDLE + N)),
        (f"_rules.{cls.__name__}.piece(0, 5)", lambda c=cls: make(c, 5).piece(0, 5)),
    ]
    if hasattr(cls, "angles"):
        CALLS.append((f"_rules.{cls.__name__}.angles",
                      lambda c=cls: make(c, ORDER).angles(0, N)))
    if hasattr(cls, "significant"):  # the weight forms of the rules on unbounded intervals
        CALLS.append((f"_rules.{cls.__name__}.piece(log)",
                      lambda c=cls: make(c, ORDER).piece(MIDDLE, MIDDLE + N, "log")))


def compute(i):
    return digest(CALLS[i][1]())


# In the parent, before any fork: every loop runs, so the OpenMP runtime has started its team.
EXPECTED = [compute(i) for i in range(len(CALLS))]
assert len(CALLS) > 3, "lenqua._rules exposes no rule class"
"""


def test_a_forked_child_computes_the_same_bits():
    out = run_script(CALLS, """
        import os

        pid = os.fork()
        if pid == 0:
            # Each call twice: a child that tried to start a team would hang on the first.
            failed = [name for i, (name, _) in enumerate(CALLS)
                      if compute(i) != EXPECTED[i] or compute(i) != EXPECTED[i]]
            print(f"child differs: {failed}" if failed else "child agrees", flush=True)
            os._exit(1 if failed else 0)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0, status
        # The parent keeps its team after the fork.
        assert [compute(i) for i in range(len(CALLS))] == EXPECTED
        print("parent agrees")
    """)
    assert out.splitlines() == ["child agrees", "parent agrees"]


def test_multiprocessing_fork_children_compute_the_same_bits():
    out = run_script(CALLS, """
        import multiprocessing

        # Two workers forked after the parent's parallel loops; each call once in one of them.
        with multiprocessing.get_context("fork").Pool(2) as pool:
            results = pool.map(compute, range(len(CALLS)), chunksize=1)
        failed = [CALLS[i][0] for i, r in enumerate(results) if r != EXPECTED[i]]
        print(f"workers differ: {failed}" if failed else "workers agree")
    """)
    assert out.splitlines() == ["workers agree"]


# Calls of about CALL_SECONDS on one thread. A second Python thread wakes every millisecond and
# notes every stretch of more than 5 ms between its wake-ups; while a call holds the interpreter
# lock, that thread cannot wake for the whole call. It holds the lock for microseconds at a time,
# so it hardly delays the calls it watches.
STALL = """
import threading
import time

import numpy  # noqa: F401  (else the first call imports it, running Python code inside the call)

CALL_SECONDS = 0.2
MAX_COUNT = 3 * 10**7
stalls = []
ticks = 0
running = True
started = threading.Event()


def tick():
    global ticks
    last = time.perf_counter()
    started.set()
    while running:
        time.sleep(0.001)
        now = time.perf_counter()
        if now - last > 0.005:
            stalls.append((last, now))
        last = now
        ticks += 1


def longest_stall(call):
    # The longest stretch within the call in which the other thread stood still, over the
    # call's duration.
    before = ticks
    t0 = time.perf_counter()
    result = call()
    t1 = time.perf_counter()
    after = ticks
    del result
    # Two more wake-ups of the other thread: it has noted a stretch that lasted to the call's end.
    while ticks < after + 2:
        time.sleep(0.001)
    counts = after - before
    overlap = max([min(b, t1) - max(a, t0) for a, b in stalls] + [0.0])
    return overlap / (t1 - t0), t1 - t0, counts


thread = threading.Thread(target=tick)
thread.start()
started.wait()
"""


def test_rules_methods_let_other_threads_run():
    out = run_script(STALL, """
        cases = [(f"{cls.__name__}.{name}", getattr(make(cls, 10**9), name))
                 for cls in rule_classes() for name in ("piece", "angles") if hasattr(cls, name)]
        # The control: the whole rule of _lenqua holds the lock, as it always has, so the
        # measurement sees a stall when there is one.
        cases.append(("_lenqua.roots_legendre", lambda start, stop: _lenqua.roots_legendre(stop)))
        for name, method in cases:
            # Up to three tries, the least stalled counts: on a busy machine the scheduler may
            # hold the other thread back for a while, but a held lock stalls it in every try. A
            # call shorter than CALL_SECONDS / 2 is no try; the next one has more nodes.
            count, tries = 10**5, []
            while len(tries) < 3 and (not tries or min(tries)[0] >= 0.5):
                stalled, seconds, counts = longest_stall(lambda: method(0, count))
                if seconds < CALL_SECONDS / 2 and count < MAX_COUNT:
                    count = min(MAX_COUNT, int(count * CALL_SECONDS / seconds))
                else:
                    tries.append((stalled, seconds, count, counts))
            stalled, seconds, count, counts = min(tries)
            print(f"{name} {stalled:.2f} {seconds:.3f} {count} {counts}")
        running = False
        thread.join()
    """, OMP_NUM_THREADS="1")
    rows = [line.split() for line in out.splitlines()]
    assert rows and rows[-1][0] == "_lenqua.roots_legendre", out
    # Columns: call, longest stall over the call's duration (the least of the tries), seconds,
    # nodes, the other thread's wake-ups during the call.
    for name, stalled, *_ in rows[:-1]:
        # Released, the other thread waits only for the scheduler, a few milliseconds at a time.
        assert float(stalled) < 0.5, f"{name} stalled the other thread\n{out}"
    assert float(rows[-1][1]) > 0.5, f"the control did not stall the other thread\n{out}"


def test_jacobi_set_up_lets_other_threads_run():
    # The slowest set-ups that the classes accept: all zeros of a large-parameter rule tabulated
    # by the recurrence, and the end tables of a large order by the march; and the first as the
    # compiled whole-rule function of roots_jacobi makes it.
    out = run_script(STALL, """
        cases = [("Jacobi(2000, 30, 0.1)", lambda: _rules.Jacobi(2000, 30.0, 0.1)),
                 ("roots_jacobi(2000, 30, 0.1)",
                  lambda: _rules.roots_jacobi(2000, 30.0, 0.1, False)),
                 ("Gegenbauer(2000, 30.5)", lambda: _rules.Gegenbauer(2000, 30.5)),
                 ("Jacobi(10**4, -0.9, 30)", lambda: _rules.Jacobi(10**4, -0.9, 30.0)),
                 ("_lenqua.roots_legendre", lambda: _lenqua.roots_legendre(10**7))]
        for name, make_rule in cases:
            tries = []
            while len(tries) < 3 and (not tries or min(tries)[0] >= 0.5):
                stalled, seconds, counts = longest_stall(make_rule)
                tries.append((stalled, seconds, counts))
            stalled, seconds, counts = min(tries)
            print(f"{name.replace(' ', '')} {stalled:.2f} {seconds:.3f} {counts}")
        running = False
        thread.join()
    """, OMP_NUM_THREADS="1")
    rows = [line.split() for line in out.splitlines()]
    assert rows and rows[-1][0] == "_lenqua.roots_legendre", out
    for name, stalled, *_ in rows[:-1]:
        assert float(stalled) < 0.5, f"{name} stalled the other thread\n{out}"
    assert float(rows[-1][1]) > 0.5, f"the control did not stall the other thread\n{out}"
