"""Reliability of lenqua._lenqua: array lifetimes, concurrent and nested use, exhaustion of
memory, and leaks over long runs. Nothing a caller does with the results may crash the
interpreter, corrupt a result or leak memory.

The tests named *lifetime* are cheap and also run under valgrind memcheck (tools/reliability
memcheck), which reports any read of freed storage and any double free."""

import contextlib
import ctypes
import gc
import io
import os
import pickle
import subprocess
import sys
import textwrap
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
import threadpoolctl

from lenqua._lenqua import GLPair, QuadPair, roots_legendre, roots_legendre_brute

TOO_LARGE = "cannot create std::vector larger than max_size()"


def run_script(code, timeout=120, **env):
    """Runs code in a fresh interpreter and returns its output; a hang past `timeout` seconds
    (a deadlock) fails the test instead of stalling the suite."""
    try:
        result = subprocess.run([sys.executable, "-P", "-c", textwrap.dedent(code)],
                                capture_output=True, text=True, timeout=timeout, check=False,
                                env={**os.environ, **env})
    except subprocess.TimeoutExpired:
        pytest.fail(f"no answer within {timeout} s: deadlock or hang")
    assert (result.returncode, result.stderr) == (0, ""), result.stderr
    return result.stdout


# ---------------------------------------------------------------------------------------------
# Lifetimes: views, slices and copies of the arrays of roots_legendre outlive the arrays.

N_LIFETIME = 1001  # 7 * 11 * 13, small enough for valgrind


def churn():
    """Allocates and overwrites rules of the same size, so that storage freed too early would
    be reused and overwritten before the survivors are read."""
    for _ in range(20):
        x, w = roots_legendre(N_LIFETIME)
        x[:] = -7.0
        w[:] = -7.0
        del x, w
    gc.collect()


# Ways to keep something of an array; np.asarray reads each of them back.
DERIVED = {
    "slice": lambda a: a[1:-1],
    "reversed": lambda a: a[::-1],
    "strided": lambda a: a[::3],
    "view of a view": lambda a: a[2:][::2][1:],
    "reshaped": lambda a: a.reshape(7, 143),
    "other dtype": lambda a: a.view(np.uint64),
    "asarray": np.asarray,
    "memoryview": memoryview,
    "frombuffer": np.frombuffer,
    "ctypes": np.ctypeslib.as_ctypes,
    "copy": np.copy,
    "array": np.array,
    "pickled": lambda a: pickle.loads(pickle.dumps(a)),
    "list": lambda a: a.tolist(),
}


@pytest.mark.parametrize("how", list(DERIVED))
@pytest.mark.parametrize("drop", ["x first", "w first", "tuple only"])
def test_lifetime_derived_arrays_outlive_the_rule(how, drop):
    derive = DERIVED[how]
    result = roots_legendre(N_LIFETIME)
    expected = [np.asarray(derive(a.copy())).tobytes() for a in result]
    if drop == "tuple only":
        derived = [derive(a) for a in result]
        del result
    else:
        x, w = result
        del result
        derived = [derive(x), derive(w)]
        if drop == "x first":
            del x
            churn()
            del w
        else:
            del w
            churn()
            del x
    churn()
    assert [np.asarray(kept).tobytes() for kept in derived] == expected


def arrays_of_every_form(name):
    """Every array-returning call of one rule of the family, as (label, make) pairs."""
    from lenqua._registry import REGISTRY
    from lenqua.family import RULES

    info = REGISTRY[name]
    parameters = (p.default if p.default is not None else SAMPLE[p.name] for p in info.parameters)
    rule = RULES[name](N_LIFETIME, *parameters)
    calls = {"roots": rule.roots, "piece": lambda: rule.piece(10, 900)}
    if info.on_interval:
        calls["theta"] = lambda: rule.theta(5, 700)
        calls["rule"] = lambda: rule.rule(0.0, 3.0)
    else:
        calls["scaled"] = lambda: rule.roots(weights="scaled")
        calls["log"] = lambda: rule.piece(0, 500, weights="log")
    return calls


# Parameter values for the rules' parameters that have no default.
SAMPLE = {"alpha": 0.75, "beta": -0.25, "end": -1}


def _family_cases():
    from lenqua._registry import REGISTRY

    return [(name, form) for name in REGISTRY for form in arrays_of_every_form(name)]


@pytest.mark.parametrize(("name", "form"), _family_cases())
def test_views_of_every_rules_arrays_outlive_it(name, form):
    # Views of each array outlive the rule object, the tuple and the arrays themselves; the
    # storage stays readable until the last view goes. (Not in the valgrind run, which takes
    # the Legendre lifetimes above: these cases would take it many minutes.)
    make = arrays_of_every_form(name)[form]
    expected = [a.copy().tobytes() for a in make()]
    result = make()
    views = [a[::-1][::-1] for a in result]
    del result, make
    churn()
    assert [v.tobytes() for v in views] == expected
    del views
    churn()


def test_lifetime_views_kept_in_a_reference_cycle():
    x, w = roots_legendre(N_LIFETIME)
    want = w[::5].copy()
    cycle = [w[::5]]
    cycle.append(cycle)
    del x, w
    churn()
    survivor = cycle[0]
    del cycle
    gc.collect()
    churn()
    assert survivor.tobytes() == want.tobytes()


def test_lifetime_across_threads():
    # The rule made in one thread, views taken and the arrays dropped in a second, the views
    # read in a third.
    box = {}

    def make():
        box["rule"] = roots_legendre(N_LIFETIME)

    def derive_and_drop():
        box["views"] = [a[::-2] for a in box.pop("rule")]

    def read():
        churn()
        box["read"] = [v.tobytes() for v in box["views"]]

    for step in (make, derive_and_drop, read):
        thread = threading.Thread(target=step)
        thread.start()
        thread.join()
    assert box["read"] == [a[::-2].tobytes() for a in roots_legendre(N_LIFETIME)]


# ---------------------------------------------------------------------------------------------
# Concurrency

GL_PAIRS = sorted({(n, k) for n in (1, 2, 3, 99, 100, 101, 1000, 2**31 + 1, 2**64 - 1)
                   for k in (1, 2, (n + 1) // 2, n) if k <= n})
RULE_ORDERS = [0, 1, 2, 3, 7, 8, 9, 100, 101, 1001, 12345, 100003]
BRUTE_ORDERS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 64, 101, 333]


def work_items():
    items = [("GLPair", args) for args in GL_PAIRS]
    items += [("roots_legendre", (n,)) for n in RULE_ORDERS]
    items += [("roots_legendre_brute", (n,)) for n in BRUTE_ORDERS]
    items += [("QuadPair", (0.25, 1.75))]
    return items


FUNCTIONS = {"GLPair": GLPair, "roots_legendre": roots_legendre,
             "roots_legendre_brute": roots_legendre_brute, "QuadPair": QuadPair}


def result_bytes(result):
    if isinstance(result, QuadPair):
        return np.array([result.theta, result.weight, result.x()]).tobytes()
    return b"".join(a.tobytes() for a in result)


def test_eight_threads_at_once_agree_with_serial_calls():
    items = work_items()
    serial = {item: result_bytes(FUNCTIONS[item[0]](*item[1])) for item in items}
    start = threading.Barrier(8)
    mismatches = []

    def worker(seed):
        order = np.random.default_rng(seed).permutation(len(items))
        start.wait()
        for _ in range(3):
            for index in order:
                name, args = items[index]
                if result_bytes(FUNCTIONS[name](*args)) != serial[items[index]]:
                    mismatches.append((seed, name, args))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)  # hand the interpreter lock over as often as possible
    try:
        threads = [threading.Thread(target=worker, args=(seed,)) for seed in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert mismatches == []


DIGEST = """
import hashlib

import numpy as np
import threadpoolctl
from lenqua._lenqua import GLPair, roots_legendre, roots_legendre_brute
print([i["num_threads"] for i in threadpoolctl.threadpool_info() if i["user_api"] == "openmp"])
digest = hashlib.sha256()
for n in %r:
    digest.update(b"".join(a.tobytes() for a in roots_legendre(n)))
for n in %r:
    digest.update(b"".join(a.tobytes() for a in roots_legendre_brute(n)))
for n, k in %r:
    pair = GLPair(n, k)
    digest.update(np.array([pair.theta, pair.weight]).tobytes())
print(digest.hexdigest())
""" % (RULE_ORDERS, BRUTE_ORDERS, GL_PAIRS)


@pytest.mark.slow
def test_results_are_the_same_for_one_to_eight_openmp_threads():
    processes = {
        threads: subprocess.Popen([sys.executable, "-P", "-c", DIGEST], text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env={**os.environ, "OMP_NUM_THREADS": str(threads)})
        for threads in range(1, 9)
    }
    here = io.StringIO()
    with contextlib.redirect_stdout(here):
        exec(DIGEST, {})
    digest = here.getvalue().splitlines()[1]
    for threads, process in processes.items():
        out, err = process.communicate(timeout=300)
        assert (process.returncode, err) == (0, ""), err
        assert out.splitlines() == [f"[{threads}]", digest]


NESTED = """
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import threadpoolctl
from lenqua._lenqua import GLPair, roots_legendre, roots_legendre_brute

def rule(n):
    return b"".join(a.tobytes() for a in roots_legendre(n))

def brute(n):
    return b"".join(a.tobytes() for a in roots_legendre_brute(n))

orders = [0, 1, 2, 3, 101, 1001, 20001]
want = {n: rule(n) for n in orders}
want_brute = {n: brute(n) for n in (1, 7, 64)}

def all_match():
    return (all(rule(n) == want[n] for n in orders)
            and all(brute(n) == want_brute[n] for n in want_brute))

# Tasks in a thread pool that themselves use a second pool and wait for it.
with ThreadPoolExecutor(8) as outer, ThreadPoolExecutor(4) as inner:
    def task(_):
        futures = [inner.submit(all_match) for _ in range(3)]
        return all_match() and all(f.result() for f in futures)
    assert all(outer.map(task, range(32)))

# With the module's OpenMP runtime limited to one thread from outside, through threadpoolctl.
assert any(info["user_api"] == "openmp" for info in threadpoolctl.threadpool_info())
with threadpoolctl.threadpool_limits(limits=1, user_api="openmp"):
    assert all_match()
    with ThreadPoolExecutor(4) as pool:
        assert all(pool.map(lambda _: all_match(), range(8)))
assert all_match()

# Next to threads busy in NumPy matrix products, which run without the interpreter lock.
matrix = np.random.default_rng(7).random((400, 400))
stop = threading.Event()
def multiply():
    while not stop.is_set():
        matrix @ matrix
busy = [threading.Thread(target=multiply) for _ in range(2)]
for thread in busy:
    thread.start()
try:
    with ThreadPoolExecutor(8) as pool:
        assert all(pool.map(lambda _: all_match(), range(16)))
finally:
    stop.set()
    for thread in busy:
        thread.join()
print("ok")
"""


@pytest.mark.slow
def test_nested_thread_pools_and_openmp_limits_do_not_deadlock():
    assert run_script(NESTED, timeout=240) == "ok\n"


# ---------------------------------------------------------------------------------------------
# Exhaustion of memory

EXHAUSTION = """
import resource
import psutil
from lenqua._lenqua import GLPair, roots_legendre, roots_legendre_brute

MiB = 2**20
before = [a.tobytes() for a in roots_legendre(5)], [a.tobytes() for a in roots_legendre_brute(5)]
process = psutil.Process()
headroom = 96 * MiB
_, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (process.memory_info().vms + headroom, hard))
start = process.memory_info()

def outcome(call, n):
    try:
        call(n)
    except MemoryError:
        return "MemoryError"
    except ValueError as error:
        return "ValueError: %s" % error
    return "returned"

for call, n in [
    (roots_legendre, 10**9),                # 16 GB
    (roots_legendre, 6 * 2**20),            # the nodes fit in the headroom, the weights do not
    (roots_legendre, 2**40),
    (roots_legendre, 2**60 - 1),
    (roots_legendre, 2**60),
    (roots_legendre_brute, 10**9),
    (roots_legendre_brute, 2**31 - 1),
]:
    print(call.__name__, n, outcome(call, n))
for _ in range(20):
    assert outcome(roots_legendre, 6 * 2**20) == "MemoryError"
end = process.memory_info()
print("address space kept", end.vms - start.vms < 4 * MiB, "resident kept", end.rss - start.rss < 4 * MiB)
# Nothing was leaked, so two vectors of 32 MiB still fit in the 96 MiB of headroom.
print("fits after", outcome(roots_legendre, 2**22))
print("same results", ([a.tobytes() for a in roots_legendre(5)],
                       [a.tobytes() for a in roots_legendre_brute(5)]) == before)
print("GLPair", GLPair(3, 2).weight.hex())
"""


# The default threads, and a team far larger than the address space left gives stacks for (the
# OpenMP runtime ends the process when it cannot create a thread, so such a team must shrink).
@pytest.mark.slow
@pytest.mark.parametrize("threads", [None, "64"])
def test_orders_beyond_memory_raise_memory_error_and_the_process_goes_on(threads):
    env = {} if threads is None else {"OMP_NUM_THREADS": threads}
    assert run_script(EXHAUSTION, **env).splitlines() == [
        "roots_legendre 1000000000 MemoryError",
        "roots_legendre 6291456 MemoryError",
        "roots_legendre 1099511627776 MemoryError",
        "roots_legendre 1152921504606846975 MemoryError",
        f"roots_legendre 1152921504606846976 ValueError: {TOO_LARGE}",
        "roots_legendre_brute 1000000000 MemoryError",
        "roots_legendre_brute 2147483647 MemoryError",
        "address space kept True resident kept True",
        "fits after returned",
        "same results True",
        f"GLPair {(2.0 / 2.25).hex()}",
    ]


# ---------------------------------------------------------------------------------------------
# Leaks: long runs keep the memory in use flat.


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


_mallinfo2 = ctypes.CDLL(None).mallinfo2
_mallinfo2.restype = MallInfo2


def memory_in_use():
    """(bytes the C heap has handed out, blocks Python's allocator has handed out, resident
    bytes). Leaked C++ storage shows in the first, leaked Python objects in the second."""
    info = _mallinfo2()
    with open("/proc/self/statm") as statm:
        resident = int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    return info.uordblks + info.hblkhd, sys.getallocatedblocks(), resident


# Bounds on the growth over one soak of 10^5 calls: 16 KiB of C heap and 100 Python blocks,
# well under a byte and a block per thousand calls, and 2 MiB of resident memory. (A clean soak
# grows by some 80 bytes and a few blocks; leaking one small rule per thousand calls breaks
# the first bound.)
HEAP_BOUND = 16 * 1024
BLOCK_BOUND = 100
RESIDENT_BOUND = 2 * 2**20
SOAK_CALLS = 10**5

ORDERS_SMALL = list(range(0, 40))
RULE_MEDIUM = [100, 101, 1000, 4097]
BRUTE_MEDIUM = [64, 101]


def soak_gl_pair(i):
    n = ORDERS_SMALL[i % 40] + 1 if i % 100 else (1000, 10**6, 2**64 - 1)[i % 3]
    GLPair(n, 1 + i % n)


def soak_quad_pair(i):
    if i % 2:
        QuadPair(0.5, float(i))
    else:
        QuadPair()


def soak_roots_legendre(i):
    roots_legendre(ORDERS_SMALL[i % 40] if i % 100 else RULE_MEDIUM[i // 100 % 4])


def soak_roots_legendre_views(i):
    x, w = roots_legendre(ORDERS_SMALL[i % 40])
    views = [x[::2], w[1:]]
    del x, w, views


def soak_roots_legendre_brute(i):
    roots_legendre_brute(ORDERS_SMALL[i % 20] if i % 100 else BRUTE_MEDIUM[i // 100 % 2])


def refused(call, *args):
    try:
        call(*args)
    except (TypeError, ValueError, IndexError, MemoryError):
        return
    raise AssertionError(f"{call.__name__}{args} did not raise")


ERRORS = [
    (GLPair, 5, 6), (GLPair, 0, 0), (GLPair, "5", 1), (QuadPair, "x", 1.0),
    (roots_legendre, 2**60), (roots_legendre, 2**60 - 1), (roots_legendre, -1),
    (roots_legendre_brute, -1), (roots_legendre_brute, 2**31), (roots_legendre_brute, None),
]


def soak_errors(i):
    refused(*ERRORS[i % len(ERRORS)])


SOAKS = {
    "GLPair": soak_gl_pair,
    "QuadPair": soak_quad_pair,
    "roots_legendre": soak_roots_legendre,
    "roots_legendre with views": soak_roots_legendre_views,
    "roots_legendre_brute": soak_roots_legendre_brute,
    "every documented error": soak_errors,
}


def assert_memory_flat(call, warmup, calls):
    """Runs call(i) for i < warmup (caches and free lists fill up), then for i < calls, and
    asserts that the C heap, the Python allocator and resident memory stayed within bounds."""
    for i in range(warmup):
        call(i)
    gc.collect()
    heap, blocks, resident = memory_in_use()
    for i in range(calls):
        call(i)
    gc.collect()
    heap_after, blocks_after, resident_after = memory_in_use()
    assert heap_after - heap <= HEAP_BOUND
    assert blocks_after - blocks <= BLOCK_BOUND
    assert resident_after - resident <= RESIDENT_BOUND


@pytest.mark.slow
@pytest.mark.parametrize("name", list(SOAKS))
def test_soak_keeps_memory_flat(name):
    call = SOAKS[name]
    # On one OpenMP thread: starting and joining a team dominates a small call and costs up to
    # a millisecond on a loaded machine. What a call allocates does not depend on the team,
    # whose sizes the concurrency tests above vary.
    with threadpoolctl.threadpool_limits(limits=1, user_api="openmp"):
        assert_memory_flat(call, warmup=SOAK_CALLS // 10, calls=SOAK_CALLS)


@pytest.mark.parametrize(("call", "n", "error"), [
    (roots_legendre, 2**60 - 1, MemoryError),
    (roots_legendre, 2**60, ValueError),
])
def test_impossible_orders_leak_nothing(call, n, error):
    def attempt(_):
        with pytest.raises(error):
            call(n)

    assert_memory_flat(attempt, warmup=100, calls=10**4)
