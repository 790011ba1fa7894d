"""lenqua.dask on a local cluster: the overhead of Dask against a plain loop over the same
pieces, the speed-up from one worker process to two, and each worker's peak memory; written to
docs/cluster.md (and the raw results to docs/cluster_results.json).

Run it through tools/bench, which installs the package first:

    tools/bench cluster                       every section (about 30 minutes on 2 idle cores)
    tools/bench cluster --sections graph,chunks --nodes 1e9

Sections:
    graph   the client's cost of building the graph of a 10^12-node integral and rule
    chunks  overhead and worker memory against the chunk size (what the default is based on)
    main    the integral of cos(1000 x) over [-1, 1] with --nodes nodes (10^10): a loop over
            the pieces in this process on one thread, then a LocalCluster of one worker
            process with one thread, then of two

Every run of the integral uses the same chunks, so all of them must give the same bits; the
script checks that. The machine should be otherwise idle: the load average at the start and end
of each section is recorded beside its numbers.
"""

from __future__ import annotations

import argparse
import contextlib
import json
import math
import os
import platform
import sys
import time
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import numpy as np
import threadpoolctl

import lenqua
import lenqua.dask as ld

HERE = Path(__file__).resolve().parent
DOCS = HERE.parent / "docs"
RESULTS = DOCS / "cluster_results.json"
PAGE = DOCS / "cluster.md"

OMEGA = 1000.0
CHUNK_SIZES = [10**6, 3 * 10**6, 10**7, 3 * 10**7]
CHUNK_NODES = 2 * 10**8
CHUNK_ROUNDS = 3


def oscillating(x: Any) -> Any:
    return np.cos(OMEGA * x)


def exact() -> float:
    return 2.0 * math.sin(OMEGA) / OMEGA


def load() -> list[float]:
    return [round(v, 2) for v in os.getloadavg()]


def memory_status(field: str) -> int:
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise LookupError(field)


def reset_peak() -> int:
    """Restarts the peak resident size (VmHWM) of this process; returns the current size."""
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    return memory_status("VmRSS")


def loop(n: int, chunk: int) -> tuple[float, float, float, int]:
    """The same integral as a plain loop in this process, on one thread: each chunk's sum as
    lenqua.dask sums it, then the same tree. Returns (value, seconds, processor seconds, peak
    growth in bytes)."""
    rule = lenqua.Legendre(n)
    before = reset_peak()
    cpu = time.process_time()
    start = time.perf_counter()
    with threadpoolctl.threadpool_limits(limits=1, user_api="openmp"):
        parts = []
        for first in range(0, n, chunk):
            x, w = rule.piece(first, min(first + chunk, n))
            parts.append(np.sum(np.multiply(w, oscillating(x), out=w), axis=-1))
        while len(parts) > 1:
            parts = [ld._combine(*parts[i : i + ld.TREE_WIDTH])
                     for i in range(0, len(parts), ld.TREE_WIDTH)]
    seconds = time.perf_counter() - start
    cpu = time.process_time() - cpu
    return float(parts[0]), seconds, cpu, memory_status("VmHWM") - before


@contextlib.contextmanager
def local_cluster(workers: int) -> Iterator[tuple[Any, float]]:
    """A fresh LocalCluster of `workers` processes with one thread each, warmed up: its client
    and the seconds it took to start."""
    from distributed import Client, LocalCluster

    started = time.perf_counter()
    with (
        LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                     dashboard_address=None) as cluster,
        Client(cluster) as client,
    ):
        client.wait_for_workers(workers)
        ready = time.perf_counter() - started
        ld.integrate(oscillating, -1.0, 1.0, 1000, chunks=100, compute=True)  # lenqua loaded
        yield client, ready


def on_cluster(client: Any, n: int, chunk: int) -> dict[str, Any]:
    """The integral on the client's cluster: value, time, the workers' processor time (all
    their threads) and each worker's peak memory above its memory before."""
    before = client.run(reset_peak)
    cpu_before = client.run(time.process_time)
    start = time.perf_counter()
    graph = ld.integrate(oscillating, -1.0, 1.0, n, chunks=chunk)
    built = time.perf_counter()
    value = client.compute(graph).result()
    seconds = time.perf_counter() - start
    cpu_after = client.run(time.process_time)
    after = client.run(memory_status, "VmHWM")
    return {
        "workers": len(before),
        "value": float(value).hex(),
        "seconds": seconds,
        "cpu_seconds": sum(cpu_after[k] - cpu_before[k] for k in cpu_before),
        "graph_seconds": built - start,
        "peak_growth": sorted(after[k] - before[k] for k in before),
    }


def section_graph() -> dict[str, Any]:
    out: dict[str, Any] = {}
    for n in (10**10, 10**12):
        start = time.perf_counter()
        graph = ld.integrate(oscillating, -1.0, 1.0, n)
        out[f"integrate_{n}"] = {"seconds": time.perf_counter() - start,
                                 "tasks": len(graph.__dask_graph__())}
        start = time.perf_counter()
        x, w = ld.rule(n)
        tasks = len(x.__dask_graph__())
        out[f"rule_{n}"] = {"seconds": time.perf_counter() - start, "tasks": tasks,
                            "chunks": len(x.chunks[0])}
    return out


def section_chunks(n: int) -> dict[str, Any]:
    """On one worker: Dask's cost per task (an integral of 1000 chunks of 100 nodes, whose
    arithmetic takes microseconds), then the integral of n nodes in chunks of each size against
    the loop, the two interleaved for CHUNK_ROUNDS rounds, the fastest of each kept."""
    rows = []
    with local_cluster(1) as (client, _):
        tiny = on_cluster(client, 10**5, 100)
        tasks = len(ld.integrate(oscillating, -1.0, 1.0, 10**5, chunks=100).__dask_graph__())
        task = {"tasks": tasks, "seconds": tiny["seconds"], "per_task": tiny["seconds"] / tasks}
        print(f"{1000 * task['per_task']:.2f} ms per task", flush=True)
        for chunk in CHUNK_SIZES:
            loops, runs = [], []
            for _ in range(CHUNK_ROUNDS):
                loops.append(loop(n, chunk))
                runs.append(on_cluster(client, n, chunk))
            value, seconds, cpu, growth = min(loops, key=lambda r: r[1])
            best = min(runs, key=lambda r: r["seconds"])
            if {r["value"] for r in runs} != {value.hex()}:
                raise AssertionError(f"chunk {chunk}: the cluster and the loop differ")
            rows.append({"chunk": chunk, "loop_seconds": seconds, "loop_cpu_seconds": cpu,
                         "loop_peak_growth": growth,
                         **{k: best[k] for k in ("seconds", "cpu_seconds", "peak_growth")}})
            print(f"chunk {chunk:.0e}: loop {seconds:.2f} s, 1 worker {best['seconds']:.2f} s "
                  f"({best['seconds'] / seconds:.3f})", flush=True)
    return {"n": n, "task": task, "rows": rows}


def section_main(n: int, chunk: int) -> dict[str, Any]:
    value, seconds, cpu, growth = loop(n, chunk)
    print(f"loop: {seconds:.1f} s", flush=True)
    runs = []
    for workers in (1, 2):
        with local_cluster(workers) as (client, ready):
            runs.append({**on_cluster(client, n, chunk), "start_seconds": ready})
        print(f"{workers} worker(s): {runs[-1]['seconds']:.1f} s", flush=True)
    if {r["value"] for r in runs} != {value.hex()}:
        raise AssertionError("the loop and the clusters give different bits")
    return {
        "n": n, "chunk": chunk, "value": value.hex(), "error": value - exact(),
        "loop_seconds": seconds, "loop_cpu_seconds": cpu, "loop_peak_growth": growth,
        "runs": runs,
    }


def mib(value: float) -> str:
    return f"{value / 2**20:.0f}"


INTRO = """\
# lenqua on a Dask cluster

`lenqua.dask` (import it explicitly; `import lenqua` never imports Dask) gives every rule of the
library as two lazy `dask.array` arrays, `rule(n, a, b, chunks=..., rule=..., **parameters)`,
and integrals as a Dask graph, `integrate(f, a, b, n, chunks=..., rule=..., compute=False)`.
Each chunk is one task that carries only the rule's name and parameters, its order, interval
and slot range; the integral adds the chunks' partial sums through a fixed tree, so the same
chunks give the same bits on every scheduler, with any number of workers, and after a worker
is lost and its tasks are run again (tests/python/test_dask.py kills one and compares).

## Starting a cluster

A Dask scheduler runs whatever graph a client sends it, and its workers unpickle and run the
tasks' functions: anyone who can reach the scheduler's port runs code as the user who started
it. A scheduler started as `dask scheduler` alone listens on every interface of its machine and
asks for no credentials, so start it on a private interface only, and make every member of the
cluster prove itself with TLS certificates from a certificate authority of your own (mutual
TLS: the scheduler refuses a client or worker without one, and the traffic is encrypted). The
scheduler, the workers and the client need the same environment with lenqua installed (the
scheduler unpickles the graph too).

Certificates, once, with openssl (one key and certificate for every member here; separate ones
per machine work the same way, signed by the same authority):

```sh
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \\
    -keyout ca.key -out ca.pem -days 365 -subj "/CN=my cluster authority"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \\
    -keyout member.key -out member.csr -subj "/CN=cluster member"
openssl x509 -req -in member.csr -CA ca.pem -CAkey ca.key -CAcreateserial \\
    -out member.pem -days 365
```

Keep `ca.key` off the cluster; copy `ca.pem`, `member.pem` and `member.key` (readable by the
user only) to each machine. On the scheduler's machine, bound to its address on the private
network:

```sh
dask scheduler --protocol tls --host 10.0.0.1 --port 8786 \\
    --tls-ca-file ca.pem --tls-cert member.pem --tls-key member.key
```

and on each machine that computes (one process with a thread per core, or several processes):

```sh
dask worker tls://10.0.0.1:8786 --nworkers 1 --nthreads 8 \\
    --tls-ca-file ca.pem --tls-cert member.pem --tls-key member.key
```

Then, in Python:

```python
import numpy as np
import lenqua.dask
from distributed import Client
from distributed.security import Security

security = Security(tls_ca_file="ca.pem", tls_client_cert="member.pem",
                    tls_client_key="member.key", require_encryption=True)
client = Client("tls://10.0.0.1:8786", security=security)   # Client() for this machine alone
value = lenqua.dask.integrate(lambda x: np.cos(1000 * x), -1.0, 1.0, 10**10, compute=True)
x, w = lenqua.dask.rule(10**9, 0.0, 1.0, rule="radau", end=1)   # lazy; chunks of 10^7
```

`tests/python/test_dask_tls.py` runs this set-up on the loopback interface with certificates it
makes itself: a client without them is refused, and one with them gets the local bits. A
`LocalCluster` (`Client()`) listens on 127.0.0.1 only and needs none of this. The dashboard
(port 8787) shows the cluster's tasks to anyone who reaches it: keep it on the private network
too, or pass `--no-dashboard`.

The local schedulers need no cluster: `lenqua.dask.integrate(...).compute(scheduler="threads")`
(or `"processes"`, `"synchronous"`).

## Threads: one core per worker thread

A Dask worker runs as many tasks at once as it has threads (`--nthreads`, or
`threads_per_worker` of a `LocalCluster`, which gives each of its workers its share of the
cores), and lenqua's compiled code releases the interpreter lock, so those tasks really run in
parallel. Inside each task lenqua's OpenMP loop, and any OpenMP code in the integrand, is
limited to one thread (through threadpoolctl; the limit belongs to the task's own thread and is
lifted when the task ends). A worker therefore keeps exactly `nthreads` cores busy, and never
oversubscribes them. Independently, Dask's nanny starts worker processes with
`OMP_NUM_THREADS=1` (its `distributed.nanny.pre-spawn-environ` setting) unless the environment
sets it. The local threaded scheduler runs one thread per core with the same limit per task; the
synchronous scheduler runs one task at a time on one thread. Results never depend on any of
this: every rule gives the same bits on any number of threads.

## Chunks, memory and limits

- The default chunk is 10^7 nodes (`lenqua.dask.DEFAULT_CHUNK`): the measurements below show the
  time Dask adds per task is small against the half second or so a chunk of that size takes on
  one thread, while a worker thread needs about 32 bytes per node of its chunk for an integrand
  like `cos(1000 x)` (the chunk's x and w, and f's 1000 x and cos(1000 x); the products are
  written into w). Above 10^12 nodes the default grows so that
  a graph keeps 10^5 chunks.
- `rule` takes orders up to 2^53: Dask computes the shapes of slices in double precision, which
  is exact up to there, while a chunk longer than 2^53 already gets wrong shapes. `integrate`
  makes no array of length n and takes every order up to 2^64 - 1.
- `integrate` calls f once per chunk and keeps only the partial sums, so a worker holds the
  chunks it is computing and nothing else.

"""


def render(results: dict[str, Any]) -> str:
    lines = [
        INTRO,
        "## Measurements",
        "",
        "Measured by `tools/bench cluster` (benchmarks/dask_bench.py) on "
        f"{results.get('machine', 'this machine')}; rewritten by every run. "
        "Workers are `distributed.LocalCluster` processes with one thread each; the loop runs "
        "the same pieces and the same sum in one process on one thread. Load averages (1, 5, "
        "15 minutes) at the start and end of each section show how quiet the machine was.",
        "",
    ]
    main = results.get("main")
    if main:
        loop_s = main["loop_seconds"]
        one, two = main["runs"]
        lines += [
            f"### The integral of cos(1000 x) over [-1, 1] with {main['n']:.0e} nodes",
            "",
            f"Chunks of {main['chunk']:.0e} nodes ({-(-main['n'] // main['chunk'])} tasks and the "
            f"tree of partial sums); error against 2 sin(1000)/1000: {main['error']:.1e}; the "
            "same bits from the loop and from both clusters. "
            f"Load {main['load'][0]} at the start, {main['load'][1]} at the end.",
            "",
            "| run | time (s) | against the loop | speed-up | processor time (s) | against "
            "the loop | cores obtained | peak memory per worker (MiB) |",
            "|---|---|---|---|---|---|---|---|",
            f"| loop, one process, one thread | {loop_s:.1f} | 1 | | "
            f"{main['loop_cpu_seconds']:.1f} | 1 | {main['loop_cpu_seconds'] / loop_s:.2f} | "
            f"{mib(main['loop_peak_growth'])} |",
            *[
                f"| cluster, {run['workers']} worker{'s' if run['workers'] > 1 else ''} | "
                f"{run['seconds']:.1f} | {run['seconds'] / loop_s:.3f} | "
                f"{one['seconds'] / run['seconds']:.2f} | {run['cpu_seconds']:.1f} | "
                f"{run['cpu_seconds'] / main['loop_cpu_seconds']:.3f} | "
                f"{run['cpu_seconds'] / run['seconds']:.2f} | "
                f"{', '.join(mib(v) for v in run['peak_growth'])} |"
                for run in (one, two)
            ],
            "",
            "Goals: the cluster of one worker within 10 % of the loop; two workers at least "
            "1.8 times as fast as one. Processor time is that of the worker processes (all their "
            "threads) and of the loop's process, which a loaded machine disturbs less than the "
            "time; the cores obtained are processor time over time, which the speed-up cannot "
            "exceed: other jobs on the machine take the rest. Peak memory is each worker's peak resident size during "
            "the integral above its size before it (Linux VmHWM, reset first). Starting a "
            f"cluster took {one['start_seconds']:.1f} s (1 worker) and "
            f"{two['start_seconds']:.1f} s (2 workers), not counted above.",
            "",
        ]
    chunks = results.get("chunks")
    if chunks:
        rows = chunks["rows"]
        lines += [
            f"### Chunk size: {chunks['n']:.0e} nodes on one worker, fastest of {CHUNK_ROUNDS}",
            "",
            "What the default chunk of 10^7 nodes is based on: the time Dask adds per task "
            "against the loop, and the memory a worker thread needs per chunk. Dask's own cost "
            f"per task: {1000 * chunks['task']['per_task']:.1f} ms (an integral of "
            f"{chunks['task']['tasks']} tasks over chunks of 100 nodes took "
            f"{chunks['task']['seconds']:.2f} s on one worker). "
            f"Load {chunks['load'][0]} at the start, {chunks['load'][1]} at the end.",
            "",
            "| chunk | tasks | loop (s) | 1 worker (s) | against the loop | processor time "
            "against the loop | peak memory per worker (MiB) |",
            "|---|---|---|---|---|---|---|",
        ]
        for row in rows:
            lines.append(
                f"| {row['chunk']:.0e} | {-(-chunks['n'] // row['chunk'])} | "
                f"{row['loop_seconds']:.2f} | {row['seconds']:.2f} | "
                f"{row['seconds'] / row['loop_seconds']:.3f} | "
                f"{row['cpu_seconds'] / row['loop_cpu_seconds']:.3f} | "
                f"{mib(max(row['peak_growth']))} |"
            )
        lines.append("")
    graph = results.get("graph")
    if graph:
        lines += [
            "### Building graphs on the client",
            "",
            "With the default chunks; `integrate` makes one task per chunk and a tree of partial "
            "sums, `rule` one task per chunk and one per chunk of each array. "
            f"Load {graph['load'][0]} at the start, {graph['load'][1]} at the end.",
            "",
            "| graph | chunks | tasks | time to build (s) |",
            "|---|---|---|---|",
        ]
        for n in (10**10, 10**12):
            i, r = graph[f"integrate_{n}"], graph[f"rule_{n}"]
            lines.append(f"| `integrate`, n = {n:.0e} | {r['chunks']} | {i['tasks']} | "
                         f"{i['seconds']:.2f} |")
            lines.append(f"| `rule`, n = {n:.0e} | {r['chunks']} | {r['tasks']} | "
                         f"{r['seconds']:.2f} |")
        lines.append("")
    return "\n".join(lines)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sections", default="graph,chunks,main",
                        help="comma-separated: graph, chunks, main (default: all)")
    parser.add_argument("--nodes", type=float, default=1e10,
                        help="nodes of the main integral (default 1e10)")
    parser.add_argument("--chunk", type=float, default=ld.DEFAULT_CHUNK,
                        help="chunk of the main integral (default lenqua.dask.DEFAULT_CHUNK)")
    parser.add_argument("--chunk-nodes", type=float, default=CHUNK_NODES,
                        help="nodes of the chunk-size runs (default 2e8)")
    args = parser.parse_args()
    sections = args.sections.split(",")
    unknown = set(sections) - {"graph", "chunks", "main"}
    if unknown:
        parser.error(f"unknown sections: {', '.join(sorted(unknown))}")

    results: dict[str, Any] = json.loads(RESULTS.read_text()) if RESULTS.exists() else {}
    results["machine"] = (
        f"{platform.machine()}, {os.cpu_count()} cores, Python {platform.python_version()}"
    )
    if "graph" in sections:
        start = load()
        results["graph"] = {**section_graph(), "load": [start, load()]}
    if "chunks" in sections:
        start = load()
        n = int(args.chunk_nodes)
        results["chunks"] = {**section_chunks(n), "load": [start, load()]}
    if "main" in sections:
        start = load()
        results["main"] = {**section_main(int(args.nodes), int(args.chunk)),
                           "load": [start, load()]}
    RESULTS.write_text(json.dumps(results, indent=1) + "\n")
    PAGE.write_text(render(results))
    print(f"wrote {PAGE.relative_to(HERE.parent)} and {RESULTS.relative_to(HERE.parent)}")


if __name__ == "__main__":
    sys.exit(main())
