"""Speed, memory and accuracy of lenqua against its peers, written to docs/.

Run it through tools/bench, which builds the C++ benchmark and installs the package first:

    tools/bench                    every section, then docs/ is rewritten
    tools/bench small accuracy     only the named sections; the others keep their last results
    tools/bench --render-only      only rewrite the pages and plots from the stored results

Sections:
    whole     whole rule, time against n, for lenqua and its peers
    limit     the hardware limit (C++ kernels) and 1 against 2 threads, interleaved in rounds
    team      1 against 2 threads for rules, pieces and angles of 5 to 10^6 nodes: where the
              thread team pays off, and that no size is slower on two threads
    small     small calls from Python
    scipy     every roots_* function that scipy.special also has, beside SciPy's same call, at
              1 to 10^4 nodes: fastest and median calls
    setup     the set-up of Jacobi, Gegenbauer, Hermite and Laguerre rule objects (the
              constructor alone) against n
    memory    peak resident memory above the interpreter's baseline, one subprocess per case
    family    every rule's whole rule at 10^6 nodes beside roots_legendre; Jacobi against SciPy
    accuracy  errors against mpmath references (see accuracy.py)

Raw results go to docs/benchmark_results.json; the Markdown pages and the plots are rendered
from it (report.py). Timings are medians of several runs on a shared machine; the load
average at the start and end of each section is recorded beside them.
"""

from __future__ import annotations

import argparse
import json
import os
import platform
import random
import statistics
import subprocess
import sys
import time
import timeit
from pathlib import Path
from typing import Any

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

SECTIONS = ("whole", "limit", "team", "small", "scipy", "setup", "memory", "family", "unbounded",
            "accuracy")

# Orders of the whole-rule timing. 10^8 is run once, in the memory subprocess.
WHOLE_ORDERS = [10, 100, 1000, 2000, 10**4, 3 * 10**4, 10**5, 10**6, 10**7]
HUGE_ORDER = 10**8
# How far each peer goes: growth exponent of its time in n, largest order, and the longest
# predicted single call that is still run.
PEERS: dict[str, dict[str, Any]] = {
    "roots_legendre_brute": {"power": 2, "max_n": None, "max_seconds": 10.0},
    "scipy": {"power": 2, "max_n": None, "max_seconds": 10.0},
    "numpy": {"power": 3, "max_n": 2000, "max_seconds": 10.0},
}
CELL_BUDGET = 15.0  # seconds of repeated runs per (method, n)
RUNS = 7

LIMIT_ORDERS = [10**6, 10**7]
LIMIT_ROUNDS = 5
LIMIT_REPETITIONS = 2

# Node counts of the team section, dense where starting the thread team and the work of the
# nodes cost about the same. Its calls: the Legendre whole rules, pieces and angles, the Newton
# rule, and the pieces and angles of every other rule class of lenqua._rules (constructed with
# TEAM_PARAMETERS where it has parameters), each up to its largest count. Every call is timed on
# its own, again and again up to a budget, so that the fastest calls show the machine when no
# other job held the second core.
# Larger rules are compared on one and two threads in the whole-rule section.
TEAM_ORDERS = [5, 10, 32, 64, 96, 128, 160, 192, 256, 384, 512, 768, 1024, 1536, 2048, 4096,
               10**4]
TEAM_LEGENDRE = [("roots_legendre", 10**4), ("piece", 10**4), ("angles", 10**4),
                 ("roots_legendre_brute", 1024)]
TEAM_OTHER_LARGEST = 10**4
TEAM_PARAMETERS = {"Jacobi": (0.25, -0.5), "Gegenbauer": (0.25,)}
TEAM_ROUNDS = 5
TEAM_BUDGET = 0.05  # seconds of calls per call, count and round
# Fewest and most calls per call, count and round: a call that waits milliseconds for the second
# core is timed again, since the next may find it free.
TEAM_CALLS_PER_ROUND = (50, 2000)

# The family section: every rule's whole rule beside roots_legendre at the same order, and the
# Jacobi rule beside SciPy's at a size SciPy can do. Each call is (label, expression).
FAMILY_ORDER = 10**6
FAMILY_CALLS = [
    ("roots_legendre", "lenqua.roots_legendre(n)"),
    ("roots_lobatto", "lenqua.roots_lobatto(n)"),
    ("roots_radau", "lenqua.roots_radau(n)"),
    ("roots_radau end=+1", "lenqua.roots_radau(n, end=1)"),
    ("roots_jacobi(0.3, -0.4)", "lenqua.roots_jacobi(n, 0.3, -0.4)"),
    ("roots_gegenbauer(1.25)", "lenqua.roots_gegenbauer(n, 1.25)"),
    ("roots_chebyt", "lenqua.roots_chebyt(n)"),
    ("roots_chebyu", "lenqua.roots_chebyu(n)"),
    ("roots_chebyv", "lenqua.roots_chebyv(n)"),
    ("roots_chebyw", "lenqua.roots_chebyw(n)"),
]
FAMILY_PEER_ORDER = 10**4
FAMILY_PEER_CALLS = [
    ("lenqua.roots_jacobi(0.3, -0.4)", "lenqua.roots_jacobi(n, 0.3, -0.4)"),
    ("scipy.special.roots_jacobi(0.3, -0.4)", "scipy.special.roots_jacobi(n, 0.3, -0.4)"),
    ("lenqua.roots_legendre", "lenqua.roots_legendre(n)"),
    ("scipy.special.roots_legendre", "scipy.special.roots_legendre(n)"),
]


def load() -> list[float]:
    return [round(v, 2) for v in os.getloadavg()]


def method(name: str):
    """The whole-rule function of a method, imported on first use."""
    if name == "roots_legendre":
        import lenqua

        return lenqua.roots_legendre
    if name == "roots_legendre_brute":
        import lenqua

        return lenqua.roots_legendre_brute
    if name == "scipy":
        import scipy.special

        return scipy.special.roots_legendre
    if name == "numpy":
        import numpy.polynomial.legendre

        return numpy.polynomial.legendre.leggauss
    raise ValueError(name)


# How long each method runs before the first timing of a sweep, so that the first order is not
# charged what any first calls pay (caches, lazy binding, the processor's clock ramping up).
WARMUP_SECONDS = 0.5


def warm_up(call, seconds: float = WARMUP_SECONDS) -> int:
    """Calls call repeatedly for about `seconds`; returns the number of calls."""
    calls = 0
    end = time.perf_counter() + seconds
    while True:
        call()
        calls += 1
        if time.perf_counter() >= end:
            return calls


def measure(call, budget: float = CELL_BUDGET, runs: int = RUNS) -> dict:
    """Seconds per call: the median of `runs` timings, batched when one call is short, and
    fewer runs when they would exceed `budget`."""
    start = time.perf_counter()
    call()
    first = time.perf_counter() - start
    if first < 0.02:
        timer = timeit.Timer(call)
        loops, _ = timer.autorange()
        samples = [t / loops for t in timer.repeat(runs, loops)]
    else:
        samples = [first]
        while len(samples) < runs and sum(samples) + statistics.median(samples) <= budget:
            start = time.perf_counter()
            call()
            samples.append(time.perf_counter() - start)
    return {"median": statistics.median(samples), "runs": len(samples), "min": min(samples)}


def worker(spec: dict) -> dict:
    """Runs in a subprocess: times calls and measures peak resident memory of one method."""
    if spec.get("small"):
        return small_calls()
    if spec.get("scipy"):
        return scipy_calls()
    if spec.get("setup"):
        return setup_calls()
    if spec.get("team"):
        return team_calls()
    if "orders" in spec:
        f = method(spec["method"])
        warm_up(lambda: f(spec["orders"][0]))
        return {str(n): measure(lambda: f(n)) for n in spec["orders"]}
    import numpy  # noqa: F401  (part of the baseline: every method returns NumPy arrays)

    f = method(spec["method"])
    f(spec.get("warmup", 10))
    n = spec["n"]
    # The peak since here: ru_maxrss cannot serve, since it also counts the parent's resident
    # memory at exec, so the peak (VmHWM, which ru_maxrss reports otherwise) is reset instead.
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    base = resident()["VmRSS"]
    walls, cpus, peaks = [], [], []
    for _ in range(spec.get("calls", 1)):
        c0, w0 = time.process_time(), time.perf_counter()
        result = f(n)
        walls.append(time.perf_counter() - w0)
        cpus.append(time.process_time() - c0)
        peaks.append(max(resident().values()))
        huge = anon_huge_pages()
        del result
    return {"wall": walls, "cpu": cpus, "peak_above_baseline": max(peaks) - base,
            "huge_pages": huge, "threads": os.environ.get("OMP_NUM_THREADS", "default")}


def resident() -> dict[str, int]:
    """Resident memory now (VmRSS) and its peak (VmHWM), in bytes."""
    values = {}
    with open("/proc/self/status") as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(line.split()[1]) * 1024
    return values


def anon_huge_pages() -> int:
    """Bytes of this process's memory held in transparent huge pages."""
    with open("/proc/self/smaps_rollup") as f:
        for line in f:
            if line.startswith("AnonHugePages:"):
                return int(line.split()[1]) * 1024
    return 0


def in_subprocess(spec: dict, threads: int | None = None) -> dict:
    env = dict(os.environ)
    if threads is not None:
        env["OMP_NUM_THREADS"] = str(threads)
    out = subprocess.run([sys.executable, "-P", __file__, "--worker", json.dumps(spec)],
                         env=env, check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


# ---------------------------------------------------------------------------------------------
# Sections


def section_whole(results: dict) -> dict:
    for name in ("roots_legendre", *PEERS):
        f = method(name)
        warm_up(lambda: f(WHOLE_ORDERS[0]))  # imports and first-call costs stay out of the sweep
    rows = {}
    last: dict[str, tuple[int, float]] = {}
    for n in WHOLE_ORDERS:
        row = {}
        for name in ("roots_legendre", *PEERS):
            if name in PEERS:
                limits = PEERS[name]
                if limits["max_n"] is not None and n > limits["max_n"]:
                    continue
                if name in last:
                    prev_n, prev_t = last[name]
                    if prev_t * (n / prev_n) ** limits["power"] > limits["max_seconds"]:
                        continue
            f = method(name)
            row[name] = measure(lambda: f(n))
            last[name] = (n, row[name]["median"])
            print(f"  whole n={n} {name}: {row[name]['median']:.4g} s", file=sys.stderr)
        rows[str(n)] = row
    single = in_subprocess({"method": "roots_legendre", "orders": WHOLE_ORDERS}, threads=1)
    for n in WHOLE_ORDERS:
        rows[str(n)]["roots_legendre/1"] = single[str(n)]
    huge = in_subprocess({"method": "roots_legendre", "n": HUGE_ORDER, "calls": 1})
    rows[str(HUGE_ORDER)] = {"roots_legendre": {"median": huge["wall"][0], "runs": 1,
                                                "min": huge["wall"][0]}}
    results.setdefault("memory", {})["roots_legendre/100000000"] = huge
    return {"orders": rows}


def run_bench_core(binary: str) -> list[dict]:
    """One run of the C++ benchmark: two repetitions of each case, in random order."""
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.2s",
                          f"--benchmark_repetitions={LIMIT_REPETITIONS}",
                          "--benchmark_enable_random_interleaving=true"],
                         check=True, capture_output=True, text=True)
    return [b for b in json.loads(out.stdout)["benchmarks"] if b["run_type"] == "iteration"]


def section_limit(binary: str) -> dict:
    """Rounds of: the C++ benchmark, then roots_legendre from Python on one and on two
    threads in random order, so that the shared machine's load drifts over all alike."""
    rng = random.Random(6)
    cpp: dict[str, dict[str, list]] = {}
    python: dict[str, dict[str, list]] = {}
    for r in range(LIMIT_ROUNDS):
        for b in run_bench_core(binary):
            key = b["name"].removesuffix("/real_time")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            entry = cpp.setdefault(key, {"wall": [], "cpu": []})
            entry["wall"].append(b["real_time"] * scale)
            entry["cpu"].append(b["cpu_time"] * scale)
        cases = [(threads, n) for threads in (1, 2) for n in LIMIT_ORDERS]
        rng.shuffle(cases)
        for threads, n in cases:
            calls = 3 if n < 10**7 else 2
            out = in_subprocess({"method": "roots_legendre", "n": n, "calls": calls,
                                 "warmup": 1000}, threads)
            entry = python.setdefault(f"{n}/{threads}", {"wall": [], "cpu": []})
            entry["wall"] += out["wall"]
            entry["cpu"] += out["cpu"]
        print(f"  limit round {r + 1}/{LIMIT_ROUNDS} done, load {load()}", file=sys.stderr)
    return {"cpp": cpp, "python": python, "rounds": LIMIT_ROUNDS,
            "repetitions": LIMIT_REPETITIONS}


def team_functions() -> dict[str, tuple[Any, int]]:
    """The calls of the team section: name -> (function of the count n, largest n)."""
    import lenqua
    from lenqua import _rules

    # Pieces and angles of a large order: every node is an asymptotic pair, whatever the count.
    legendre = _rules.Legendre(10**9)
    calls: dict[str, Any] = {
        "roots_legendre": lenqua.roots_legendre,
        "piece": lambda n: legendre.piece(0, n),
        "angles": lambda n: legendre.angles(0, n),
        "roots_legendre_brute": lenqua.roots_legendre_brute,
    }
    functions = {name: (calls[name], largest) for name, largest in TEAM_LEGENDRE}
    for name in sorted(dir(_rules)):
        cls = getattr(_rules, name)
        if name == "Legendre" or not (isinstance(cls, type) and hasattr(cls, "piece")):
            continue
        rule = cls(10**9, *TEAM_PARAMETERS.get(name, ()))
        functions[f"{name}.piece"] = (lambda n, r=rule: r.piece(0, n), TEAM_OTHER_LARGEST)
        if hasattr(rule, "angles"):
            functions[f"{name}.angles"] = (lambda n, r=rule: r.angles(0, n), TEAM_OTHER_LARGEST)
    return functions


def team_calls() -> dict:
    """Runs in a subprocess: every call of the team section at every count, timed one call at a
    time; the fastest and the median call."""
    functions = team_functions()
    fewest, most = TEAM_CALLS_PER_ROUND
    # The runtime starts its threads on the first parallel region: not in the first timings.
    for f, largest in functions.values():
        for _ in range(3):
            f(min(largest, 10**4))
    rows = {}
    for n in TEAM_ORDERS:
        for name, (f, largest) in functions.items():
            if n > largest:
                continue
            # Warm-up: after the serial calls of the smaller counts the team's threads sleep, and
            # on a busy machine they take a while to run again.
            warm = time.perf_counter() + TEAM_BUDGET / 5
            for _ in range(50):
                f(n)
                if time.perf_counter() > warm:
                    break
            samples: list[float] = []
            while len(samples) < fewest or (sum(samples) < TEAM_BUDGET and len(samples) < most):
                start = time.perf_counter()
                result = f(n)
                samples.append(time.perf_counter() - start)
                del result
            rows[f"{name}/{n}"] = {"min": min(samples), "median": statistics.median(samples)}
    return rows


def team_thresholds() -> dict[str, int]:
    """The library's thresholds as the compiled module states them: loops of fewer nodes run
    on the calling thread."""
    from lenqua import _rules

    return {"team_from": _rules.TEAM_FROM,
            "brute_team_from": _rules.BRUTE_TEAM_FROM,
            "chebyshev_t_angles_team_from": _rules.CHEBYSHEV_T_ANGLES_TEAM_FROM,
            "chebyshev_team_from": _rules.CHEBYSHEV_TEAM_FROM,
            "chebyshev_wide_team_from": _rules.CHEBYSHEV_WIDE_TEAM_FROM,
            "chebyshev_t_wide_team_from": _rules.CHEBYSHEV_T_WIDE_TEAM_FROM,
            "chebyshev_u_wide_team_from": _rules.CHEBYSHEV_U_WIDE_TEAM_FROM}


def section_team() -> dict:
    """Processes with one and with two threads, alternately in rounds, in random order within a
    round, each timing every call at every count; per call the fastest of all rounds and the
    median of the rounds' medians."""
    rng = random.Random(7)
    rounds: dict[str, dict[str, dict[str, list[float]]]] = {}
    for r in range(TEAM_ROUNDS):
        order = [1, 2]
        rng.shuffle(order)
        for threads in order:
            for key, row in in_subprocess({"team": True}, threads).items():
                entry = rounds.setdefault(key, {}).setdefault(str(threads),
                                                              {"min": [], "median": []})
                entry["min"].append(row["min"])
                entry["median"].append(row["median"])
        print(f"  team round {r + 1}/{TEAM_ROUNDS} done, load {load()}", file=sys.stderr)
    calls = {key: {threads: {"min": min(e["min"]), "median": statistics.median(e["median"])}
                   for threads, e in entry.items()}
             for key, entry in rounds.items()}
    return {"calls": calls, "rounds": TEAM_ROUNDS, "budget": TEAM_BUDGET, **team_thresholds()}


SMALL_CALLS = [
    ("GLPair(50, 7)", "tabulated order", "lenqua.GLPair(50, 7)"),
    ("GLPair(10**6, 123)", "asymptotic, near half", "lenqua.GLPair(1000000, 123)"),
    ("GLPair(10**6, 999000)", "asymptotic, reflected", "lenqua.GLPair(1000000, 999000)"),
    ("QuadPair.theta", "accessor", "p.theta"),
    ("QuadPair.weight", "accessor", "p.weight"),
    ("QuadPair.x()", "cos(theta)", "p.x()"),
    ("roots_legendre(5)", "whole rule", "lenqua.roots_legendre(5)"),
    ("_lenqua.roots_legendre(5)", "whole rule, compiled", "lenqua._lenqua.roots_legendre(5)"),
    ("_rules.Legendre(5).piece(0, 5)", "piece, compiled", "rule5.piece(0, 5)"),
    ("roots_legendre_brute(5)", "whole rule", "lenqua.roots_legendre_brute(5)"),
    ("scipy.special.roots_legendre(5)", "peer", "scipy.special.roots_legendre(5)"),
    ("numpy leggauss(5)", "peer", "numpy.polynomial.legendre.leggauss(5)"),
]


def small_calls() -> dict:
    """Runs in a subprocess: timeit of every small call."""
    import lenqua
    import numpy.polynomial.legendre
    import scipy.special
    from lenqua import _rules

    names = {"lenqua": lenqua, "scipy": scipy, "numpy": numpy, "p": lenqua.GLPair(1000000, 123),
             "rule5": _rules.Legendre(5)}
    rows = {}
    for label, what, stmt in SMALL_CALLS:
        timer = timeit.Timer(stmt, globals=names)
        loops, _ = timer.autorange()
        samples = [t / loops for t in timer.repeat(RUNS, loops)]
        rows[label] = {"what": what, "median": statistics.median(samples), "min": min(samples)}
    return rows


def section_small() -> dict:
    """Small calls with one OpenMP thread, where a whole-rule call is the call alone, and with
    the default two, where it also starts and joins a team of threads."""
    return {str(threads): in_subprocess({"small": True}, threads) for threads in (1, 2)}


# The scipy section: (function, parameters after n) for every roots_* function scipy.special
# also has; functions lenqua lacks are skipped until it has them. Each call of lenqua and of
# SciPy alternates with the other's, SCIPY_CALLS times, or fewer past SCIPY_BUDGET seconds per
# cell (never fewer than SCIPY_LEAST).
SCIPY_FUNCTIONS = [
    ("roots_legendre", ()),
    ("roots_jacobi", (0.3, -0.4)), ("roots_jacobi", (30.0, 0.1)), ("roots_jacobi", (-0.9, -0.9)),
    ("roots_jacobi", (5.0, 5.0)), ("roots_jacobi", (30.0, 30.0)), ("roots_jacobi", (-0.99, 30.0)),
    ("roots_gegenbauer", (1.5,)), ("roots_gegenbauer", (-0.4,)), ("roots_gegenbauer", (30.0,)),
    ("roots_chebyt", ()), ("roots_chebyu", ()),
    ("roots_hermite", ()), ("roots_hermitenorm", ()),
    ("roots_laguerre", ()), ("roots_genlaguerre", (0.5,)), ("roots_genlaguerre", (30.0,)),
]
# Rows whose parameters change with every call (call i takes each p - (i + 1) 2^-24, in both
# libraries), as in a loop that makes a rule per element or degree: rules kept from earlier calls
# of the same parameters do not serve them.
SCIPY_FRESH = [
    ("roots_jacobi", (0.3, -0.4)), ("roots_jacobi", (30.0, 0.1)), ("roots_gegenbauer", (1.5,)),
    ("roots_genlaguerre", (0.5,)), ("roots_genlaguerre", (30.0,)),
]
FRESH_NOTE = " [new parameters each call]"
# 1000 and 1001 for both parities: the Chebyshev rules of odd and of even order take different loops.
SCIPY_ORDERS = [1, 5, 20, 100, 1000, 1001, 10**4]
SCIPY_CALLS = 40
SCIPY_LEAST = 3
SCIPY_BUDGET = 20.0


def scipy_calls() -> dict:
    """Runs in a subprocess: lenqua's and SciPy's calls, alternately, fastest and median."""
    import scipy.special

    import lenqua

    rows = {}
    calls = [(name, params, False) for name, params in SCIPY_FUNCTIONS]
    calls += [(name, params, True) for name, params in SCIPY_FRESH]
    fresh_calls = 0
    for name, params, fresh in calls:
        label = f"{name}(n{''.join(f', {p:g}' for p in params)})" + (FRESH_NOTE if fresh else "")
        ours = getattr(lenqua, name, None)
        if ours is None:
            rows[label] = {"skipped": f"lenqua has no {name} yet"}
            continue
        peer = getattr(scipy.special, name)

        def arguments() -> tuple:
            nonlocal fresh_calls
            if not fresh:
                return params
            fresh_calls += 1
            return tuple(p - fresh_calls * 2.0**-24 for p in params)

        cells = {}
        for n in SCIPY_ORDERS:
            ours(n, *arguments()), peer(n, *arguments())
            times: dict[str, list[float]] = {"lenqua": [], "scipy": []}
            start = time.perf_counter()
            while len(times["lenqua"]) < SCIPY_CALLS and (
                    len(times["lenqua"]) < SCIPY_LEAST or time.perf_counter() - start < SCIPY_BUDGET):
                args = arguments()
                for who, f in (("lenqua", ours), ("scipy", peer)):
                    t0 = time.perf_counter()
                    f(n, *args)
                    times[who].append(time.perf_counter() - t0)
            cells[str(n)] = {who: {"min": min(t), "median": statistics.median(t), "calls": len(t)}
                             for who, t in times.items()}
            print(f"  scipy {label} n={n}: {cells[str(n)]['lenqua']['min'] / cells[str(n)]['scipy']['min']:.3g}",
                  file=sys.stderr)
        rows[label] = cells
    return rows


# The setup section: rule objects whose constructor does all the per-rule work: Jacobi and
# Gegenbauer for parameters on both sides of 6 (where the zeros next to an end stop coming from
# its series) and up to 30, the Hermite rules, and Laguerre for alpha from 0 to 30, at
# orders on both sides of 100 (where the whole rule stops being tabulated) and up to 2048 (the
# last order whose zeros next to an end come from the recurrence).
SETUP_CASES = [
    ("Jacobi", (0.3, -0.4)), ("Jacobi", (-0.999, 0.5)), ("Jacobi", (5.0, 5.0)),
    ("Jacobi", (5.5, 0.0)), ("Jacobi", (6.0, 0.0)), ("Jacobi", (10.0, 10.0)), ("Jacobi", (30.0, 0.1)),
    ("Gegenbauer", (1.5,)), ("Gegenbauer", (30.0,)),
    ("Hermite", ()), ("HermiteE", ()),
    ("Laguerre", (0.0,)), ("Laguerre", (0.5,)), ("Laguerre", (30.0,)),
]
SETUP_ORDERS = [5, 20, 100, 101, 1000, 2048, 10**4, 10**6, 10**9]
# Parameters above 30: the set-up must answer within 10 ms or refuse before any work. The orders
# straddle where the routes change (Jacobi above 30 is taken up to n = 400; Laguerre above 50
# comes from the recurrence up to n = 3000, from the march and the expansion above).
BOUNDED_CASES = [
    ("Jacobi", (1e15, 1e15)), ("Jacobi", (1000.0, -0.5)), ("Gegenbauer", (100.0,)),
    ("Laguerre", (60.0,)), ("Laguerre", (100.0,)), ("Laguerre", (170.0,)),
]
BOUNDED_ORDERS = [5, 100, 400, 401, 3000, 3001, 2 * 10**4, 10**6, 10**9]


def setup_calls() -> dict:
    """Runs in a subprocess: timeit of each constructor, median and fastest of RUNS repeats."""
    import lenqua

    rows = {}
    for name, params in SETUP_CASES:
        label = f"{name}(n{''.join(f', {p:g}' for p in params)})"
        cls = getattr(lenqua, name)
        cells = {}
        for n in SETUP_ORDERS:
            timer = timeit.Timer(lambda: cls(n, *params))
            loops, _ = timer.autorange()
            samples = [t / loops for t in timer.repeat(RUNS, loops)]
            cells[str(n)] = {"median": statistics.median(samples), "min": min(samples)}
        rows[label] = cells
    bounded = {}
    for name, params in BOUNDED_CASES:
        label = f"{name}(n{''.join(f', {p:g}' for p in params)})"
        cls = getattr(lenqua, name)
        cells = {}
        for n in BOUNDED_ORDERS:
            samples = []
            refused = False
            for _ in range(RUNS):
                start = time.perf_counter()
                try:
                    cls(n, *params)
                except ValueError:
                    refused = True
                samples.append(time.perf_counter() - start)
            cells[str(n)] = {"median": statistics.median(samples), "min": min(samples),
                             "refused": refused}
        bounded[label] = cells
    return {"rows": rows, "bounded": bounded}


def section_setup() -> dict:
    """The constructors on one thread (they run on the calling thread anyway)."""
    return in_subprocess({"setup": True}, 1)


def section_scipy() -> dict:
    """Small and middle-sized calls beside SciPy's, on the default threads."""
    return in_subprocess({"scipy": True})


MEMORY_CASES = [
    ("roots_legendre", 10**4),
    ("roots_legendre", 10**7),
    ("roots_legendre_brute", 10**4),
    ("roots_legendre_brute", 3 * 10**4),
    ("scipy", 10**4),
    ("numpy", 2000),
]


def section_family() -> dict:
    import scipy.special

    import lenqua

    def timed(calls: list[tuple[str, str]], n: int) -> dict:
        out = {}
        for label, expression in calls:
            call = eval(f"lambda: {expression}", {"lenqua": lenqua, "scipy": scipy, "n": n})
            out[label] = measure(call)
            print(f"  family n={n} {label}: {out[label]['median']:.4g} s", file=sys.stderr)
        return out

    return {"order": FAMILY_ORDER, "calls": timed(FAMILY_CALLS, FAMILY_ORDER),
            "peer_order": FAMILY_PEER_ORDER, "peers": timed(FAMILY_PEER_CALLS, FAMILY_PEER_ORDER)}


# The rules on unbounded intervals: whole rules beside roots_legendre at 10^6 nodes, beside
# SciPy's functions where SciPy can still do them (with how many of SciPy's values are NaN or
# zero), and the nodes whose weights are normal doubles at an order far too large to hold.
UNBOUNDED_ORDER = 10**6
UNBOUNDED_CALLS = [
    ("roots_legendre", "lenqua.roots_legendre(n)"),
    ("roots_hermite", "lenqua.roots_hermite(n)"),
    ("roots_hermitenorm", "lenqua.roots_hermitenorm(n)"),
    ("roots_laguerre", "lenqua.roots_laguerre(n)"),
    ("roots_genlaguerre(0.5)", "lenqua.roots_genlaguerre(n, 0.5)"),
]
UNBOUNDED_PEERS = [
    ("roots_hermite", 10**5, ()),
    ("roots_genlaguerre", 10**4, (0.5,)),
]
SIGNIFICANT_ORDER = 10**8


def section_unbounded() -> dict:
    import numpy as np
    import scipy.special

    import lenqua

    n = UNBOUNDED_ORDER
    functions = {label: eval(f"lambda: {expression}", {"lenqua": lenqua, "n": n})
                 for label, expression in UNBOUNDED_CALLS}
    # Warm-up: a fresh process's first calls of this size take up to five times as long (the
    # threads start, and the allocator maps new pages until it keeps arrays this large).
    for call in functions.values():
        for _ in range(4):
            call()
    calls = {}
    for label, call in functions.items():
        calls[label] = measure(call, budget=10.0, runs=5)
        print(f"  unbounded n={n} {label}: {calls[label]['median']:.4g} s", file=sys.stderr)
    peers = {}
    for name, order, params in UNBOUNDED_PEERS:
        ours = measure(lambda: getattr(lenqua, name)(order, *params), budget=5.0, runs=5)
        start = time.perf_counter()
        x, w = getattr(scipy.special, name)(order, *params)
        theirs = time.perf_counter() - start
        peers[name] = {"order": order, "parameters": list(params), "lenqua": ours,
                       "scipy": theirs, "scipy_nan": int(np.isnan(x).sum() + np.isnan(w).sum()),
                       "scipy_zero_weights": int((w == 0.0).sum())}
        print(f"  unbounded {name}({order}): {theirs / ours['median']:.4g} times as fast",
              file=sys.stderr)
    rule = lenqua.Hermite(SIGNIFICANT_ORDER)
    significant = measure(lambda: rule.significant_roots(), budget=5.0, runs=5)
    start, stop = rule.significant()
    return {"order": n, "calls": calls, "peers": peers,
            "significant": {"order": SIGNIFICANT_ORDER, "nodes": stop - start, **significant}}


def section_memory(results: dict) -> dict:
    cases = dict(results.get("memory", {}))
    for name, n in MEMORY_CASES:
        cases[f"{name}/{n}"] = in_subprocess({"method": name, "n": n, "calls": 1})
    return cases


def section_accuracy() -> dict:
    import numpy as np

    import accuracy
    import lenqua

    rng = np.random.default_rng(20240611)
    all_nodes = list(range(1, 101)) + [101, 102, 150, 200, 500, 1000, 1001, 2000]
    sampled = [3001, 5000, 10**4, 10**5, 10**5 + 1, 10**6, 10**7, 10**9]
    peer_max = {"roots_legendre_brute": 10**4, "scipy": 10**4, "numpy": 2000}
    rows = []
    check = accuracy.check_references(2000)
    for n in all_nodes + sampled:
        slots = np.arange(n) if n in all_nodes else accuracy.sample_slots(n, rng)
        ref = accuracy.Reference(n, slots)
        errors: dict[str, dict[str, float]] = {}
        row = {"n": n, "nodes": len(slots), "all": n in all_nodes, "errors": errors}
        pairs = [lenqua.GLPair(n, n - int(s)) for s in slots]
        theta = np.array([p.theta for p in pairs])
        w_pair = np.array([p.weight for p in pairs])
        if n <= 10**6:
            x, w = lenqua.roots_legendre(n)
            x, w = x[slots], w[slots]
            # The pairs are what the whole rule stores: cos of the same angle, the same weight.
            assert np.array_equal(w, w_pair)
        else:
            x = np.array([p.x() for p in pairs])
            w = w_pair
        errors["roots_legendre"] = ref.errors(x, w, theta)
        for name, limit in peer_max.items():
            if n <= limit:
                px, pw = method(name)(n)
                errors[name] = ref.errors(np.asarray(px)[slots], np.asarray(pw)[slots])
        rows.append(row)
        if n > 100 or n % 25 == 0:
            print(f"  accuracy n={n} done", file=sys.stderr)
    return {"rows": rows, "reference_check": check}


def machine() -> dict:
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    thp = Path("/sys/kernel/mm/transparent_hugepage/enabled")
    import numpy
    import scipy

    return {
        "cpu": model,
        # The cores this process may run on (taskset narrows them), and the machine's.
        "cores": len(os.sched_getaffinity(0)),
        "machine_cores": os.cpu_count(),
        "kernel": platform.release(),
        "python": platform.python_version(),
        "numpy": numpy.__version__,
        "scipy": scipy.__version__,
        "transparent_huge_pages": thp.read_text().strip() if thp.exists() else "unknown",
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
    }


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sections", nargs="*", metavar="SECTION",
                        help=f"sections to run, of {', '.join(SECTIONS)} (default: all)")
    parser.add_argument("--bench-core", default="build/bench/bench_core", help="the C++ benchmark")
    parser.add_argument("--docs", default="docs", help="output directory")
    parser.add_argument("--render-only", action="store_true",
                        help="only rewrite the pages and plots from the stored results")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        print(json.dumps(worker(json.loads(args.worker))))
        return

    import report

    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    store = docs / "benchmark_results.json"
    results: dict[str, Any] = json.loads(store.read_text()) if store.exists() else {}
    sections = [] if args.render_only else args.sections or list(SECTIONS)
    unknown = [name for name in sections if name not in SECTIONS]
    if unknown:
        parser.error(f"unknown section {unknown[0]!r}; choose from {', '.join(SECTIONS)}")
    if sections:
        results["machine"] = machine()
    for name in sections:
        print(f"== {name}", file=sys.stderr)
        before, start = load(), time.perf_counter()
        if name == "whole":
            results["whole"] = section_whole(results)
        elif name == "limit":
            results["limit"] = section_limit(args.bench_core)
        elif name == "team":
            results["team"] = section_team()
        elif name == "small":
            results["small"] = section_small()
        elif name == "scipy":
            results["scipy"] = section_scipy()
        elif name == "setup":
            measured = section_setup()
            results["setup"] = measured["rows"]
            results["setup_bounded"] = measured["bounded"]
        elif name == "memory":
            results["memory"] = section_memory(results)
        elif name == "family":
            results["family"] = section_family()
        elif name == "unbounded":
            results["unbounded"] = section_unbounded()
        elif name == "accuracy":
            results["accuracy"] = section_accuracy()
        results.setdefault("load", {})[name] = {"start": before, "end": load(),
                                                 "seconds": round(time.perf_counter() - start, 1),
                                                 "date": results["machine"]["date"]}
        store.write_text(json.dumps(results, indent=1) + "\n")
    report.render(results, docs)


if __name__ == "__main__":
    main()
