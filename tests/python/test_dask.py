"""lenqua.dask: rules as lazy Dask arrays and integrals as Dask graphs, on the local schedulers
and on a real distributed.LocalCluster with worker processes.

Everything that starts processes runs in one fresh interpreter with a timeout (this file run as
a script, `python -P tests/python/test_dask.py`, which prints its findings as JSON), so a hang
fails instead of stalling the suite and the cluster is started once."""

import json
import math
import os
import re
import subprocess
import sys
import time
from fractions import Fraction
from pathlib import Path

import numpy as np
import pytest

pytest.importorskip("dask")
pytest.importorskip("distributed")

import dask  # noqa: E402

import lenqua  # noqa: E402
import lenqua.family  # noqa: E402
from lenqua._registry import REGISTRY  # noqa: E402
import lenqua.dask as ld  # noqa: E402
from lenqua import _rules, roots_legendre  # noqa: E402

EPS = np.finfo(np.float64).eps
CLUSTER_TIMEOUT = 300  # seconds for the whole cluster run; it takes about 20 on 2 idle cores


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype == np.float64 and a.shape == b.shape and a.tobytes() == b.tobytes()


def run_code(code, timeout=60):
    """Runs code in a fresh interpreter outside the source tree; returns (status, stdout,
    stderr), failing the test if it does not end within the timeout."""
    try:
        result = subprocess.run(
            [sys.executable, "-P", "-c", code],
            capture_output=True, text=True, timeout=timeout, check=False, cwd="/",
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"no answer within {timeout} s")
    return result.returncode, result.stdout, result.stderr


# ---------------------------------------------------------------------------------------------
# Importing


def test_importing_lenqua_does_not_import_dask():
    status, out, err = run_code("import sys, lenqua, lenqua.rules; print('dask' in sys.modules)")
    assert (status, out, err) == (0, "False\n", "")


def test_importing_without_dask_names_what_to_install():
    code = (
        "import sys\n"
        "sys.modules['dask'] = None  # as if Dask were not installed\n"
        "try:\n"
        "    import lenqua.dask\n"
        "except ImportError as error:\n"
        "    print(error)\n"
    )
    status, out, err = run_code(code)
    assert (status, err) == (0, "")
    for name in ("python3-dask", "python3-distributed", "pip install dask distributed"):
        assert name in out


def test_doctests_run():
    import doctest

    result = doctest.testmod(ld, raise_on_error=False, report=True)
    assert result.failed == 0 and result.attempted > 0


# ---------------------------------------------------------------------------------------------
# Every rule of the library, through its name and parameters

PARAMETERS = {"radau": {"end": 1}, "jacobi": {"alpha": 0.5, "beta": -0.3},
              "gegenbauer": {"alpha": 1.5}, "laguerre": {"alpha": -0.5}}
ON_INTERVAL = [name for name in ld.RULES if REGISTRY[name].on_interval]
UNBOUNDED = [name for name in ld.RULES if not REGISTRY[name].on_interval]


@pytest.mark.parametrize("name", ON_INTERVAL)
@pytest.mark.parametrize("a, b", [(-1.0, 1.0), (0.0, 3.0), (5.0, -2.0)])
def test_every_rule_in_chunks_is_its_whole_rule(name, a, b):
    params = PARAMETERS.get(name, {})
    whole = lenqua.family.RULES[name](1001, **params)
    x, w = ld.rule(1001, a, b, chunks=(1, 299, 0, 400, 301), rule=name, **params)
    x, w = dask.compute(x, w, scheduler="synchronous")
    rx, rw = whole.rule(a, b)
    assert same_bits(x, rx) and same_bits(w, rw)
    total = ld.integrate(np.cos, a, b, 1001, chunks=300, rule=name, compute=True, **params)
    assert abs(total - whole.integrate(np.cos, a, b)) <= 1e-14 * float(np.sum(np.abs(rw)))


@pytest.mark.parametrize("name", UNBOUNDED)
def test_rules_on_unbounded_intervals_in_chunks(name):
    """Chunks of the plain weights are the whole rule's slices, on the rule's own domain (named
    by a and b or left as None); integrals add only the nodes whose weights are not zero, so
    an integrand that overflows where the weights underflow still gives the integral."""
    params = PARAMETERS.get(name, {})
    n = 3001
    whole = lenqua.family.RULES[name](n, **params)
    rx, rw = whole.roots()
    low, high = REGISTRY[name].domain
    for ends in [(), (None, None), (low, high)]:
        x, w = ld.rule(n, *ends, chunks=(1, 999, 0, 1000, 1001), rule=name, **params)
        x, w = dask.compute(x, w, scheduler="synchronous")
        assert same_bits(x, rx) and same_bits(w, rw)
    assert np.count_nonzero(rw == 0.0) > 0
    # exp(x**2 / 2) and exp(x / 2) overflow at the far nodes, where the weights are 0.0.
    f = (lambda t: np.exp(t / 2)) if name == "laguerre" else (lambda t: np.exp(t * t / 4))
    total = ld.integrate(f, low, high, n, chunks=700, rule=name, compute=True, **params)
    assert abs(total - whole.integrate(f)) <= 1e-14 * abs(total)
    with pytest.raises(ValueError, match=rf"rule '{name}' integrates over"):
        ld.rule(n, 0.0, 1.0, rule=name, **params)
    with pytest.raises(ValueError, match=rf"rule '{name}' integrates over"):
        ld.integrate(np.cos, -1.0, 1.0, n, rule=name, **params)


# ---------------------------------------------------------------------------------------------
# Graphs: their shape, their chunks, and what the tasks carry (built, not computed)


def arrays_in(task):
    """Whether a task (a tuple, possibly nested) holds an array anywhere."""
    if isinstance(task, np.ndarray):
        return True
    if isinstance(task, (tuple, list)):
        return any(arrays_in(t) for t in task)
    return False


def test_rule_is_lazy_with_known_chunks_and_small_tasks():
    x, w = ld.rule(10**12, 0.0, 2.0, chunks=10**8)
    assert x.shape == w.shape == (10**12,) and x.dtype == w.dtype == np.float64
    assert x.chunks == w.chunks == ((10**8,) * 10**4,)
    graph = dict(x.__dask_graph__())
    pieces = {k: t for k, t in graph.items() if "piece" in k[0]}
    assert len(pieces) == 10**4
    assert not any(arrays_in(t) for t in graph.values())
    # The last chunk's task: the rule, its order, its interval and its slots, nothing more.
    task = pieces[(next(iter(pieces))[0], 10**4 - 1)]
    assert task[1:] == (("legendre", ()), 10**12, 0.0, 2.0, 10**12 - 10**8, 10**12)


@pytest.mark.parametrize(
    "n, chunks, expected",
    [
        (10, 3, (3, 3, 3, 1)),
        (10, 10, (10,)),
        (10, 11, (10,)),
        (0, 5, (0,)),
        (0, "auto", (0,)),
        (10, (4, 0, 6), (4, 0, 6)),
        (10, ((5, 5),), (5, 5)),
        (25 * 10**6, "auto", (10**7, 10**7, 5 * 10**6)),
    ],
)
def test_chunks(n, chunks, expected):
    x, w = ld.rule(n, chunks=chunks)
    assert x.chunks == w.chunks == (expected,)


def test_default_chunk():
    assert ld.default_chunk(1) == ld.default_chunk(10**12) == ld.DEFAULT_CHUNK == 10**7
    assert ld.default_chunk(10**12 + 1) == 10**7 + 1
    assert ld.default_chunk(2**64 - 1) == -(-(2**64 - 1) // ld.DEFAULT_MAX_CHUNKS)


def test_integrate_graph_is_one_task_per_chunk_and_a_tree():
    total = ld.integrate(np.cos, -1.0, 1.0, 10**10)
    graph = dict(total.__dask_graph__())
    chunk_tasks = [t for t in graph.values() if t[0] is ld._partial_sum]
    assert len(chunk_tasks) == 10**10 // ld.DEFAULT_CHUNK
    # Each level of the tree has an eighth of the tasks of the one below, and one more task
    # turns the total into a Python number.
    levels, count = 0, len(chunk_tasks)
    while count > 1:
        count = -(-count // ld.TREE_WIDTH)
        levels += count
    assert len(graph) == len(chunk_tasks) + levels + 1
    assert not any(arrays_in(t) for t in graph.values())


def test_integrate_takes_the_largest_order():
    # No array of length n is made, so no index limit applies; the default chunk grows so that
    # the graph stays at DEFAULT_MAX_CHUNKS chunks.
    total = ld.integrate(np.cos, -1.0, 1.0, 2**64 - 1)
    chunks = [t for t in dict(total.__dask_graph__()).values() if t[0] is ld._partial_sum]
    assert len(chunks) == ld.DEFAULT_MAX_CHUNKS
    assert chunks[-1][-1] == 2**64 - 1


def test_array_path_at_its_largest_order_indexes_exactly():
    n = ld.MAX_ARRAY_ORDER
    x, w = ld.rule(n, chunks=(n - 5, 2, 3))
    # The last three slots come from the last chunk alone and match the piece of the rule.
    tail = dask.compute(x[-3:], w[-3:], scheduler="synchronous")
    piece = _rules.Legendre(n).piece(n - 3, n)
    assert same_bits(tail[0], piece[0]) and same_bits(tail[1], piece[1])
    middle = x[n - 6 : n - 1]
    assert middle.shape == (5,) and middle.chunks == ((1, 2, 2),)


ERRORS = [
    # (function, args, kwargs, exception, message)
    (ld.rule, (-1,), {}, ValueError, "n must satisfy 0 <= n <= 9007199254740992 (got n=-1)"),
    (ld.rule, (2**53 + 1,), {}, ValueError, "n must satisfy 0 <= n <= 9007199254740992"),
    (ld.rule, (2.0,), {}, TypeError, "integer"),
    (ld.rule, (10, 0.0, math.inf), {}, ValueError, "a and b must be finite"),
    (ld.rule, (10,), {"chunks": 0}, ValueError, "chunks must be at least 1 (got chunks=0)"),
    (ld.rule, (10,), {"chunks": (5, 4)}, ValueError, "must add up to n=10 (got 9)"),
    (ld.rule, (10,), {"chunks": (5, -1, 6)}, ValueError, "must not be negative (got -1)"),
    (ld.rule, (10,), {"chunks": (5, 5.0)}, TypeError, "chunk lengths must be integers"),
    (ld.rule, (10,), {"chunks": "big"}, ValueError, "chunks must be 'auto'"),
    (ld.rule, (10,), {"chunks": 2.5}, TypeError, "chunks must be 'auto'"),
    (ld.rule, (10**12,), {"chunks": 1}, ValueError, "pass larger chunks"),
    (ld.rule, (10,), {"rule": "simpson"}, ValueError, "rule must be one of 'legendre'"),
    (ld.rule, (10,), {"alpha": 0.5}, TypeError, "rule 'legendre' takes the parameters: none"),
    (ld.integrate, (np.cos, 0.0, 1.0, 0), {}, ValueError, "n must satisfy 1 <= n <= "),
    (ld.integrate, (np.cos, 0.0, 1.0, 2**64), {}, ValueError, "n must satisfy 1 <= n <= "),
    (ld.integrate, (1.0, 0.0, 1.0, 10), {}, TypeError, "f must be callable (got float)"),
    (ld.integrate, (np.cos, 0.0, "1", 10), {}, TypeError, "a and b must be real numbers"),
]


@pytest.mark.parametrize("function, args, kwargs, exception, message", ERRORS)
def test_errors(function, args, kwargs, exception, message):
    with pytest.raises(exception, match=re.escape(message)):
        function(*args, **kwargs)


def test_integrand_of_the_wrong_length_is_an_error_when_computed():
    total = ld.integrate(lambda x: x[:-1], 0.0, 1.0, 10, chunks=5)
    with pytest.raises(ValueError, match="f must return an array whose last axis"):
        total.compute(scheduler="synchronous")



@pytest.mark.parametrize("f, exact", [
    # Complex and integer values cannot be multiplied into the float weights in place.
    (lambda x: np.exp(1j * x), complex(2 * math.sin(1.0), 0.0)),
    (lambda x: np.ones(x.shape, dtype=np.int64), 2.0),
    # Values of more dimensions than the nodes: one integral per row.
    (lambda x: np.stack([x * x, np.ones_like(x)]), np.array([2.0 / 3.0, 2.0])),
])
def test_integrands_of_other_types_and_shapes(f, exact):
    total = ld.integrate(f, -1.0, 1.0, 1000, chunks=300).compute(scheduler="synchronous")
    whole = lenqua.integrate(f, -1.0, 1.0, 1000)
    assert np.asarray(total).dtype == np.asarray(whole).dtype
    assert np.allclose(total, exact, rtol=4 * EPS, atol=4 * EPS)

# ---------------------------------------------------------------------------------------------
# The cluster run: this file as a script. Its integrands are plain functions, which reach the
# workers by value.


def cos(x):
    return np.cos(x)


def oscillating(x):
    return np.cos(1000.0 * x) * np.exp(x)


class SlowCos:
    """cos, slowly enough for a worker to be killed while others are pending; the tag makes
    graphs of otherwise equal integrals distinct, so that each is computed afresh."""

    def __init__(self, tag):
        self.tag = tag

    def __dask_tokenize__(self):
        return ("SlowCos", self.tag)

    def __call__(self, x):
        time.sleep(0.15)
        return np.cos(x)


def monomials(degree):
    def powers(x):
        return np.stack([x**k for k in range(degree + 1)])

    return powers


def openmp_team(x):
    """The integrand that reports the thread limit: it runs inside the task, so the OpenMP team
    it sees is the one lenqua's loop used there; its integral over [-1, 1] is twice that."""
    import threadpoolctl

    teams = {i["num_threads"] for i in threadpoolctl.threadpool_info() if i["user_api"] == "openmp"}
    (team,) = teams
    return np.full_like(x, team)


UNEVEN = (1, 299_999, 400_000, 3, 299_997)  # chunks of the 10**6-node rule


def digest(array):
    import hashlib

    return hashlib.sha256(np.ascontiguousarray(array).tobytes()).hexdigest()


def hexes(value):
    return [float(v).hex() for v in np.ravel(value)]


def workload(compute):
    """The results every scheduler must agree on, bit for bit, computed with compute(graphs)."""
    x, w = ld.rule(10**6, chunks=UNEVEN)
    mx, mw = ld.rule(10**5, 0.0, 3.0, chunks=33_333)
    graphs = [
        x, w, mx, mw,
        ld.integrate(cos, -1.0, 1.0, 10**6, chunks=(3 * 10**5, 10**5, 10**5, 5 * 10**5)),
        ld.integrate(oscillating, 0.0, 1.0, 10**6, chunks=10**5),
        ld.integrate(monomials(5), 0.0, 1.0, 3, chunks=(1, 2)),
        ld.integrate(monomials(6), 0.0, 1.0, 3, chunks=(1, 2)),
        ld.integrate(monomials(39), 0.0, 1.0, 20, chunks=(7, 6, 7)),
    ]
    x, w, mx, mw, cosine, osc, p3, p3_over, p20 = compute(graphs)
    return {
        "rule": [digest(x), digest(w)],
        "mapped": [digest(mx), digest(mw)],
        "cos": float(cosine).hex(),
        "oscillating": float(osc).hex(),
        "p3": hexes(p3),
        "p3_over": hexes(p3_over),
        "p20": hexes(p20),
    }


def section(results, name, function, *args):
    """Runs one part of the cluster checks; a failure is recorded for its test, not fatal."""
    import traceback

    started = time.monotonic()
    try:
        results[name] = function(*args)
    except Exception:  # noqa: BLE001 - reported to the test that reads this section
        results[name] = {"error": traceback.format_exc()}
    results.setdefault("seconds", {})[name] = round(time.monotonic() - started, 2)


def memory_status(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise LookupError(field)


def reset_peak():
    """Restarts the peak resident size (VmHWM) from the current one; returns the current."""
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    return memory_status("VmRSS")


def peak_memory(client, graph):
    """Each worker's peak resident memory while the graph is computed, above its resident
    memory before, in bytes; and the value."""
    before = client.run(reset_peak)
    value = client.compute(graph).result()
    after = client.run(memory_status, "VmHWM")
    return {"growth": [after[k] - before[k] for k in before], "value": float(value).hex()}


def kill_one_worker(client):
    """The same integral undisturbed, then with one worker process killed while it holds
    partial sums and tasks are pending."""
    import signal

    graph = ld.integrate(SlowCos("undisturbed"), -1.0, 1.0, 2 * 10**6, chunks=10**5)
    undisturbed = client.compute(graph).result()
    graph = ld.integrate(SlowCos("disturbed"), -1.0, 1.0, 2 * 10**6, chunks=10**5)
    future = client.compute(graph)

    def finished_chunks(dask_scheduler):
        return sum(
            ts.state == "memory" and isinstance(ts.key, tuple) and ts.key[1] == 0
            for ts in dask_scheduler.tasks.values()
        )

    deadline = time.monotonic() + 60
    while client.run_on_scheduler(finished_chunks) < 4:
        assert time.monotonic() < deadline, "no chunk finished within 60 s"
        time.sleep(0.05)
    holders = {addr for addr, keys in client.has_what().items() if keys}
    victim = sorted(holders)[0]
    pid = client.run(os.getpid, workers=[victim])[victim]
    pending = not future.done()
    os.kill(pid, signal.SIGKILL)
    disturbed = future.result(timeout=120)
    return {
        "undisturbed": float(undisturbed).hex(),
        "disturbed": float(disturbed).hex(),
        "pending_at_kill": pending,
        "victim_gone": victim not in client.scheduler_info()["workers"],
    }


def cluster_checks():
    import threadpoolctl
    from distributed import Client, LocalCluster

    results = {}
    results["cpu_count"] = len(os.sched_getaffinity(0))
    results["default_team"] = [
        i["num_threads"] for i in threadpoolctl.threadpool_info() if i["user_api"] == "openmp"
    ]
    for scheduler in ("synchronous", "threads", "processes"):
        section(results, scheduler, workload,
                lambda graphs, s=scheduler: dask.compute(*graphs, scheduler=s))
    section(results, "threads_team", lambda: ld.integrate(
        openmp_team, -1.0, 1.0, 1000, chunks=100).compute(scheduler="threads"))

    with (
        LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                     dashboard_address=None) as cluster,
        Client(cluster) as client,
    ):
        client.wait_for_workers(2)
        results["worker_env"] = sorted(
            client.run(lambda: (os.environ.get("OMP_NUM_THREADS"), lenqua.__file__)).values())
        ld.integrate(cos, -1.0, 1.0, 10, chunks=5).compute()  # lenqua loaded on the workers
        section(results, "memory", peak_memory, client,
                ld.integrate(cos, -1.0, 1.0, 10**7, chunks=5 * 10**5))
        section(results, "two_workers", workload, lambda graphs: client.compute(graphs, sync=True))
        section(results, "cluster_team", lambda: ld.integrate(
            openmp_team, -1.0, 1.0, 1000, chunks=100, compute=True))
        # All tasks on one worker process, against the same on two.
        (first,) = sorted(client.scheduler_info()["workers"])[:1]
        section(results, "one_worker", workload, lambda graphs: client.compute(
            graphs, sync=True, workers=[first], allow_other_workers=False))
        section(results, "kill", kill_one_worker, client)
    return results


@pytest.fixture(scope="module")
def cluster():
    """The findings of one run of this file as a script, in a fresh interpreter."""
    env = {k: v for k, v in os.environ.items() if k != "OMP_NUM_THREADS"}
    started = time.monotonic()
    try:
        result = subprocess.run(
            [sys.executable, "-P", str(Path(__file__).resolve())],
            capture_output=True, text=True, timeout=CLUSTER_TIMEOUT, check=False,
            env=env, cwd="/",
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"the cluster run did not end within {CLUSTER_TIMEOUT} s")
    assert result.returncode == 0, result.stderr
    findings = json.loads(result.stdout)
    findings["seconds"] = time.monotonic() - started
    return findings


def checked(findings, name):
    value = findings[name]
    assert not (isinstance(value, dict) and "error" in value), value["error"]
    return value


# The cluster run takes 20 to 40 s on 2 cores: its tests are marked slow (they run in tools/test).
SCHEDULERS = ["synchronous", "threads", "processes", "two_workers", "one_worker"]


@pytest.mark.slow
@pytest.mark.parametrize("scheduler", SCHEDULERS)
def test_chunks_join_to_the_whole_rule(cluster, scheduler):
    found = checked(cluster, scheduler)
    x, w = roots_legendre(10**6)
    assert found["rule"] == [digest(x), digest(w)]
    x, w = lenqua.rule(10**5, 0.0, 3.0)
    assert found["mapped"] == [digest(x), digest(w)]


@pytest.mark.slow
@pytest.mark.parametrize("scheduler", SCHEDULERS)
def test_same_bits_on_every_scheduler(cluster, scheduler):
    assert checked(cluster, scheduler) == checked(cluster, "synchronous")


@pytest.mark.slow
def test_cos_over_ten_million_nodes(cluster):
    value = float.fromhex(checked(cluster, "memory")["value"])
    assert abs(value - 2 * math.sin(1.0)) <= 1e-15


@pytest.mark.slow
def test_oscillating_integral(cluster):
    # The integral of cos(1000 x) e^x over [0, 1], from its antiderivative
    # e^x (cos(1000 x) + 1000 sin(1000 x)) / (1 + 1000**2).
    value = float.fromhex(checked(cluster, "two_workers")["oscillating"])
    exact = (math.e * (math.cos(1000.0) + 1000.0 * math.sin(1000.0)) - 1.0) / (1 + 1000**2)
    assert abs(value - exact) <= 1e-15


@pytest.mark.slow
@pytest.mark.parametrize("key, n", [("p3", 3), ("p20", 20)])
def test_polynomials_up_to_degree_2n_minus_1_are_exact(cluster, key, n):
    # The integral of x**k over [0, 1] is 1 / (k + 1); the nodes mapped to [0, 1] carry one
    # rounding each, so x**k carries at most about k + 2 of them, and the sum of positive terms
    # a few more.
    values = [float.fromhex(v) for v in checked(cluster, "two_workers")[key]]
    assert len(values) == 2 * n
    for k, value in enumerate(values):
        assert abs(Fraction(value) - Fraction(1, k + 1)) <= (k + 4) * EPS * Fraction(1, k + 1)


@pytest.mark.slow
def test_degree_2n_is_not_exact(cluster):
    # The check above can fail: with 3 nodes, x**6 over [0, 1] misses 1/7 by the rule's error
    # (3!)**4 6! / (7 (6!)**3) = 1/2800.
    value = float.fromhex(checked(cluster, "two_workers")["p3_over"][6])
    assert abs(Fraction(value) - Fraction(1, 7) + Fraction(1, 2800)) <= 10 * EPS * value


@pytest.mark.slow
def test_worker_memory_stays_within_a_few_chunks(cluster):
    # 10**7 nodes in chunks of 5e5: a chunk needs x, w, f(x) and w * f(x), 32 bytes a node
    # (16 MB); the whole rule would be 20 times that.
    found = checked(cluster, "memory")
    chunk = 32 * 5 * 10**5
    assert max(found["growth"]) <= 4 * chunk, found


@pytest.mark.slow
def test_openmp_team_is_one_thread_per_task(cluster):
    # Each worker thread runs one task at a time, so its OpenMP team is one thread: a worker
    # uses as many cores as it has threads. The local threaded scheduler runs as many threads
    # as cores, with the same limit.
    assert round(checked(cluster, "threads_team") / 2) == 1
    assert round(checked(cluster, "cluster_team") / 2) == 1
    # The limit is the task's own: outside it, the process keeps its default team.
    assert cluster["default_team"] == [cluster["cpu_count"]]


@pytest.mark.slow
def test_cluster_workers_start_with_one_openmp_thread_from_the_installed_package(cluster):
    # Dask's nanny sets OMP_NUM_THREADS=1 for the worker processes it starts.
    for omp, path in cluster["worker_env"]:
        assert omp == "1"
        assert "site-packages" in path


@pytest.mark.slow
def test_killed_worker_leaves_the_result_unchanged(cluster):
    found = checked(cluster, "kill")
    assert found["pending_at_kill"] and found["victim_gone"]
    assert found["disturbed"] == found["undisturbed"]


if __name__ == "__main__":
    print(json.dumps(cluster_checks()))
