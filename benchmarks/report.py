"""Renders docs/performance.md, docs/accuracy.md and their plots from the raw results of run.py."""

from __future__ import annotations

import statistics
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

MiB = 1 << 20
LABELS = {
    "roots_legendre": "lenqua.roots_legendre",
    "roots_legendre_brute": "lenqua.roots_legendre_brute",
    "scipy": "scipy.special.roots_legendre",
    "numpy": "numpy.polynomial.legendre.leggauss",
}
STYLE = {"roots_legendre": "o-", "roots_legendre_brute": "s--", "scipy": "^-.", "numpy": "v:",
         "roots_legendre/1": "D:"}


def seconds(t: float) -> str:
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if t >= scale or unit == "ns":
            return f"{t / scale:.3g} {unit}"
    raise AssertionError


def order(n: int) -> str:
    if n >= 10**4 and str(n).rstrip("0") == "1":
        return f"10^{len(str(n)) - 1}"
    if n > 10**4 and str(n - 1).rstrip("0") == "1":
        return f"10^{len(str(n)) - 1} + 1"
    if n >= 10**4 and str(n).rstrip("0") == "3":
        return f"3·10^{len(str(n)) - 1}"
    return str(n)


def met(ok: bool) -> str:
    return "**met**" if ok else "**not met**"


def median(values: list[float]) -> float:
    return statistics.median(values)


def header(results: dict) -> list[str]:
    m = results["machine"]
    thp = m.get("transparent_huge_pages", "unknown")
    thp = "" if thp == "unknown" else f", transparent huge pages `{thp}`"
    total = m.get("machine_cores", m["cores"])
    cores = (f"{m['cores']} cores" if total == m["cores"]
             else f"{m['cores']} of its {total} cores (taskset)")
    return [
        f"Last measured by `tools/bench` on {m['date']}: {m['cpu']}, {cores}, Linux "
        f"{m['kernel']}{thp}; CPython "
        f"{m['python']}, NumPy {m['numpy']}, SciPy {m['scipy']}. Every comparison within a section "
        "comes from one run on one machine; sections may come from different runs, and runs of "
        "other days on other machines, each on two cores (the table at "
        "the end gives each section's date). The machine is shared with other jobs, so times are "
        "medians of several runs, and the load average at the start and end of each section is "
        "listed at the end.",
        "",
    ]


def whole_section(results: dict, docs: Path) -> list[str]:
    rows = results["whole"]["orders"]
    lines = [
        "## Whole rule: time against n",
        "",
        "Time of one call returning the whole n-point rule with the default number of OpenMP "
        "threads (2), median of up to 7 runs (one run at 10^8); for each peer its time and, in "
        "brackets, its ratio to `roots_legendre`. A peer stops where its next call would take "
        "more than about 10 s (numpy at 2000, as its eigenvalue method is O(n³)). The column "
        "\"1 thread\" is `roots_legendre` in a process with OMP_NUM_THREADS=1. Orders below the "
        "library's team threshold run on the calling thread with any number of threads (see "
        "the section on one thread or two).",
        "",
        "| n | roots_legendre | ns per node | 1 thread | roots_legendre_brute | scipy | numpy |",
        "|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for key in sorted(rows, key=int):
        row, n = rows[key], int(key)
        base = row["roots_legendre"]["median"]
        single = row.get("roots_legendre/1")
        cells = [order(n), seconds(base), f"{base / n * 1e9:.3g}",
                 seconds(single["median"]) if single else "–"]
        for name in ("roots_legendre_brute", "scipy", "numpy"):
            if name in row:
                t = row[name]["median"]
                cells.append(f"{seconds(t)} ({t / base:,.3g}×)")
            else:
                cells.append("–")
        lines.append("| " + " | ".join(cells) + " |")
    lines += ["", "![time against n](whole_rule_time.png)", ""]

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    curves = dict(LABELS, **{"roots_legendre/1": "lenqua.roots_legendre, 1 thread"})
    for name, label in curves.items():
        ns = [int(k) for k in sorted(rows, key=int) if name in rows[k]]
        ts = [rows[str(n)][name]["median"] for n in ns]
        left.loglog(ns, ts, STYLE[name], label=label, markersize=4)
        right.loglog(ns, [t / n * 1e9 for n, t in zip(ns, ts)], STYLE[name], markersize=4)
    left.set(xlabel="n", ylabel="seconds per call", title="Whole rule")
    right.set(xlabel="n", ylabel="ns per node", title="Time per node")
    left.legend(fontsize=8)
    for ax in (left, right):
        ax.grid(True, which="major", alpha=0.3)
    fig.tight_layout()
    fig.savefig(docs / "whole_rule_time.png", dpi=110)
    plt.close(fig)
    return lines


KERNELS = [
    ("kernel/mapped", "kernel, memory already mapped"),
    ("kernel/fresh_huge_pages", "kernel, fresh memory: mmap + MADV_HUGEPAGE"),
    ("kernel/fresh_4k_pages", "kernel, fresh memory: mmap, 4 KiB pages"),
    ("kernel/zero_filled_vector", "kernel, std::vector<double>(n) (serial zero-fill)"),
]


def limit_section(results: dict) -> list[str]:
    lim = results["limit"]
    cpp, py = lim["cpp"], lim["python"]
    per = lambda samples, n: median(samples) / n * 1e9  # noqa: E731
    lines = [
        "## The hardware limit",
        "",
        "`benchmarks/bench_core.cpp` (Google Benchmark) times the bare work of a whole rule on "
        "one thread: for every node the asymptotic pair's arithmetic with its one `sin`, the one "
        "`cos`, and the two doubles written. It checks first that this kernel reproduces "
        "`roots_legendre` bit for bit. The kernel writes into memory already mapped, and into "
        "fresh memory obtained in three ways; the cheapest of these is the fresh-memory limit. "
        f"The C++ benchmark ({lim.get('repetitions', 1)} repetitions of each case in random order) "
        f"and the Python calls ran interleaved in {lim['rounds']} rounds. Medians of all "
        "samples, wall-clock time; in brackets the fastest sample.",
        "",
        "| ns per node | n = 10^6 | n = 10^7 |",
        "|---|---:|---:|",
    ]

    def cell(entry: dict, n: int) -> str:
        return f"{per(entry['wall'], n):.1f} ({min(entry['wall']) / n * 1e9:.1f})"

    for key, label in KERNELS:
        lines.append(f"| {label} | " + " | ".join(cell(cpp[f"{key}/{n}"], n) for n in (10**6, 10**7)) + " |")
    for threads in (1, 2):
        lines.append(f"| C++ `lenqua::roots_legendre`, {threads} thread{'s' * (threads > 1)} | "
                     + " | ".join(cell(cpp[f"roots_legendre/{n}/{threads}"], n) for n in (10**6, 10**7)) + " |")
    lines.append("| Python `roots_legendre`, OMP_NUM_THREADS=1 | "
                 + " | ".join(cell(py[f"{n}/1"], n) for n in (10**6, 10**7)) + " |")
    lines += ["", "| ratio | n = 10^6 | n = 10^7 | target |", "|---|---:|---:|---|"]
    fresh_keys = ("kernel/fresh_huge_pages", "kernel/fresh_4k_pages")
    ratios: dict[str, list[float]] = {"fresh": [], "mapped": [], "fresh, fastest samples": []}
    for n in (10**6, 10**7):
        python_wall = py[f"{n}/1"]["wall"]
        fresh = min(median(cpp[f"{k}/{n}"]["wall"]) for k in fresh_keys)
        fastest = min(min(cpp[f"{k}/{n}"]["wall"]) for k in fresh_keys)
        ratios["fresh"].append(median(python_wall) / fresh)
        ratios["mapped"].append(median(python_wall) / median(cpp[f"kernel/mapped/{n}"]["wall"]))
        ratios["fresh, fastest samples"].append(min(python_wall) / fastest)
    ok = all(r <= 1.10 for r in ratios["fresh"])
    lines.append("| Python `roots_legendre` (1 thread) over the fresh-memory kernel | "
                 + " | ".join(f"{r:.3f}" for r in ratios["fresh"]) + f" | ≤ 1.10: {met(ok)} |")
    lines.append("| the same, fastest samples of each | "
                 + " | ".join(f"{r:.3f}" for r in ratios["fresh, fastest samples"]) + " | |")
    lines.append("| Python `roots_legendre` (1 thread) over the mapped-memory kernel | "
                 + " | ".join(f"{r:.3f}" for r in ratios["mapped"]) + " | |")
    lines.append("")

    lines += [
        "## Threads",
        "",
        "`roots_legendre(n)` from Python with OMP_NUM_THREADS=1 and =2. In a process that has "
        "made such calls before (the whole-rule section: medians of up to 7 calls after a warm-up):",
        "",
        "| n | 1 thread | 2 threads | speedup | target |",
        "|---:|---:|---:|---:|---|",
    ]
    whole = results.get("whole", {}).get("orders", {})
    for n in (10**6, 10**7):
        row = whole.get(str(n), {})
        if "roots_legendre/1" not in row:
            continue
        one, two = row["roots_legendre/1"]["median"], row["roots_legendre"]["median"]
        lines.append(f"| {order(n)} | {seconds(one)} | {seconds(two)} | {one / two:.2f}× | "
                     f"≥ 1.85×: {met(one / two >= 1.85)} |")
    lines += [
        "",
        "The first calls of a fresh process (same rounds as the hardware limit, medians; the "
        "one-thread time here is lower than in the warm process above, and the two-thread time "
        "about the same, so the speedups differ). \"Cores obtained\" is the "
        "process CPU time of the two-thread calls over their wall-clock time: the speedup cannot "
        "exceed it, and it falls short of 2 when other jobs hold a core.",
        "",
        "| n | 1 thread | 2 threads | speedup | fastest samples | cores obtained |",
        "|---:|---:|---:|---:|---:|---:|",
    ]
    for n in (10**6, 10**7):
        one, two = py[f"{n}/1"], py[f"{n}/2"]
        speedup = median(one["wall"]) / median(two["wall"])
        cores = median([c / w for c, w in zip(two["cpu"], two["wall"])])
        fastest = min(one["wall"]) / min(two["wall"])
        lines.append(f"| {order(n)} | {seconds(median(one['wall']))} | {seconds(median(two['wall']))} | "
                     f"{speedup:.2f}× | {fastest:.2f}× | {cores:.2f} |")
    lines.append("")
    return lines


# Two threads count as slower than one when their fastest call exceeds one thread's by more than
# this factor: the spread between two processes running the same serial code.
TEAM_NOISE = 1.05
TEAM_LEGENDRE = {
    "roots_legendre": "`roots_legendre(n)`",
    "piece": "`Legendre(10**9).piece(0, n)`",
    "angles": "`Legendre(10**9).angles(0, n)`",
    "roots_legendre_brute": "`roots_legendre_brute(n)`",
}


def team_section(results: dict) -> list[str]:
    team = results["team"]
    calls, team_from, brute_from = team["calls"], team["team_from"], team["brute_team_from"]
    names = list(dict.fromkeys(key.rsplit("/", 1)[0] for key in calls))
    legendre = [name for name in TEAM_LEGENDRE if name in names]
    others = [name for name in names if name not in TEAM_LEGENDRE]
    counts = sorted({int(key.rsplit("/", 1)[1]) for key in calls})

    def label(name: str) -> str:
        return TEAM_LEGENDRE.get(name, f"`{name}(0, n)`")

    def measured(name: str) -> list[int]:
        return [n for n in counts if f"{name}/{n}" in calls]

    def ratio(name: str, n: int, statistic: str = "min") -> float:
        entry = calls[f"{name}/{n}"]
        return entry["2"][statistic] / entry["1"][statistic]

    def break_even(name: str) -> str:
        mine = measured(name)
        faster = [n for n in mine if all(ratio(name, m) < 1.0 for m in mine if m >= n)]
        return order(faster[0]) if faster else "none"

    lines = [
        "## One thread or two: where the thread team pays off",
        "",
        "Calls from Python in processes with OMP_NUM_THREADS=1 and =2, run alternately in "
        f"{team['rounds']} rounds. Each call is timed on its own, again and again (for "
        f"{team['budget']:g} s per round, at least 50 times); each cell gives the fastest call "
        "with one thread / with two, and in brackets their ratio, two over one. The fastest "
        "calls show the machine when no other job held the second core; the medians, which "
        "also count the calls that waited for it, are summarised below the tables. "
        f"This build runs a loop over fewer than kTeamFrom = {team_from} nodes "
        "(`core/include/lenqua/threads.hpp`, `lenqua._rules.TEAM_FROM`) on the calling thread, "
        "so below that both columns run the same "
        "serial code; from it on, one parallel region with the runtime's default threads. The "
        "Newton rule `roots_legendre_brute`, whose nodes each cost O(n), has a lower threshold of "
        f"its own, {brute_from} (`BRUTE_TEAM_FROM`), and the Chebyshev rules, whose nodes cost "
        "a few nanoseconds, a higher one, `CHEBYSHEV_TEAM_FROM` slots (or mirror pairs), "
        "`CHEBYSHEV_WIDE_TEAM_FROM` (`CHEBYSHEV_T_WIDE_TEAM_FROM` and "
        "`CHEBYSHEV_U_WIDE_TEAM_FROM` for the first and second kinds) where "
        "they run on AVX2 or AVX-512 vectors. Pieces "
        "and angles are those of "
        "the order 10^9.",
        "",
        "| n | " + " | ".join(label(name) for name in legendre) + " |",
        "|---:|" + "---:|" * len(legendre),
    ]
    for n in counts:
        cells = [order(n)]
        for name in legendre:
            entry = calls.get(f"{name}/{n}")
            if entry is None:
                cells.append("–")
            else:
                cells.append(f"{seconds(entry['1']['min'])} / {seconds(entry['2']['min'])} "
                             f"({ratio(name, n):.2f})")
        lines.append("| " + " | ".join(cells) + " |")
    lines += [
        "",
        "Every call, the other rules' pieces and angles among them (up to "
        f"n = {order(max(measured(others[0])))}): the least time per node on one thread from "
        "n = 1000 on, the largest ratio of the fastest calls, two over one, and where it occurs, and the "
        "break-even, the count from which two threads are faster than one at every larger count "
        "measured ('none' if they are not faster at the largest).",
        "",
        "| call | ns per node, 1 thread | largest ratio, two over one | break-even |",
        "|---|---:|---:|---:|",
    ] if others else [""]
    # The target covers the whole rules and their pieces (nodes x) from the team threshold on,
    # where the two columns run different code; below it both run the same serial loop, and
    # their largest ratio is the spread between two processes. Angles are listed apart.
    worst = {"rules": (0.0, "", 0), "angles": (0.0, "", 0), "serial": (0.0, "", 0)}
    worst_median = (0.0, "", 0)
    for name in names:
        mine = measured(name)
        own = max((ratio(name, n), n) for n in mine)
        kind = "angles" if name.endswith("angles") else "rules"
        first = brute_from if name == "roots_legendre_brute" else team_from
        team_sizes = [n for n in mine if n >= first]
        if kind == "rules" and team_sizes:
            worst[kind] = max(worst[kind], max((ratio(name, n), name, n) for n in team_sizes))
        elif kind == "angles":
            worst[kind] = max(worst[kind], (own[0], name, own[1]))
        worst["serial"] = max([worst["serial"]] + [(ratio(name, n), name, n) for n in mine
                                                   if n not in team_sizes])
        worst_median = max(worst_median,
                           max((ratio(name, n, "median"), name, n) for n in mine))
        if others:
            per_node = min(calls[f"{name}/{n}"]["1"]["min"] / n for n in mine if n >= 1000) * 1e9
            lines.append(f"| {label(name)} | {per_node:.3g} | {own[0]:.2f} at n = {order(own[1])} "
                         f"| {break_even(name)} |")
    rules, angles, serial = worst["rules"], worst["angles"], worst["serial"]
    # Larger whole rules: the medians of the whole-rule section, one thread against the default.
    whole = results.get("whole", {}).get("orders", {})
    larger = [(row["roots_legendre"]["median"] / row["roots_legendre/1"]["median"], int(n))
              for n, row in whole.items()
              if int(n) > counts[-1] and "roots_legendre/1" in row and "roots_legendre" in row]
    beyond = ""
    if larger:
        top = max(larger)
        beyond = (f"; above n = {order(counts[-1])}, in the whole-rule section (medians), "
                  f"{top[0]:.3f} at n = {order(top[1])}")
    ok = rules[0] <= TEAM_NOISE and all(r <= TEAM_NOISE for r, _ in larger)
    lines += [
        "",
        f"- No whole-rule size slower on two threads than on one (whole rules and pieces of "
        f"every rule, n ≥ kTeamFrom, where the two columns run different code): the largest "
        f"ratio of the fastest calls, two over one, is {rules[0]:.3f} "
        f"({label(rules[1])}, n = {order(rules[2])}){beyond}; target ≤ {TEAM_NOISE:.2f}, the "
        f"spread of the same serial code between two processes: {met(ok)}.",
        "- Below kTeamFrom, where both columns run the same serial loop, the largest ratio is "
        f"{serial[0]:.3f} ({label(serial[1])}, n = {order(serial[2])}): the spread between two "
        "processes on this machine.",
        "- Angles, whose nodes can cost far less than a cosine (Chebyshev T's angles start the "
        "team later, from `CHEBYSHEV_T_ANGLES_TEAM_FROM`): the largest ratio of the fastest "
        f"calls is {angles[0]:.3f} ({label(angles[1])}, n = {order(angles[2])}).",
        f"- The largest ratio of the median calls is {worst_median[0]:.3f} "
        f"({label(worst_median[1])}, n = {order(worst_median[2])}).",
        "",
    ]
    return lines


def small_section(results: dict) -> list[str]:
    one, two = results["small"]["1"], results["small"]["2"]
    lines = [
        "## Small calls from Python",
        "",
        "Time per call (`timeit`, median of 7 repeats, the fastest repeat in brackets), in one "
        "process with OMP_NUM_THREADS=1 and in one with 2 threads, the default here. Whole "
        "rules this small run on the calling thread with any number of threads: the thread "
        "team starts only for loops above the library's team threshold.",
        "",
        "| call | what | 1 thread | 2 threads |",
        "|---|---|---:|---:|",
    ]
    for label, row in one.items():
        lines.append(f"| `{label}` | {row['what']} | {seconds(row['median'])} ({seconds(row['min'])}) | "
                     f"{seconds(two[label]['median'])} ({seconds(two[label]['min'])}) |")
    lines.append("")
    for threads, calls in (("1 thread", one), ("2 threads (the default)", two)):
        ratio = calls["roots_legendre(5)"]["median"] / calls["scipy.special.roots_legendre(5)"]["median"]
        best = calls["roots_legendre(5)"]["min"] / calls["scipy.special.roots_legendre(5)"]["min"]
        lines.append(f"- {threads}: `roots_legendre(5)` over `scipy.special.roots_legendre(5)`: "
                     f"{ratio:.3g} (fastest repeats: {best:.3g}); target ≤ 0.10: {met(ratio <= 0.10)}.")
    lines.append("")
    return lines


# lenqua's time over SciPy's for the same call: at most this from the given order on.
SCIPY_TARGETS = [(1, 0.5), (101, 1.0), (1000, 0.05)]


def scipy_target(n: int) -> float:
    return [target for first, target in SCIPY_TARGETS if n >= first][-1]


def scipy_section(results: dict) -> list[str]:
    rows = results["scipy"]
    orders = sorted({int(n) for cells in rows.values() if "skipped" not in cells for n in cells})
    lines = [
        "## Against SciPy, call by call",
        "",
        "Every `roots_*` function that `scipy.special` also has, called with the same arguments "
        "as SciPy's, the two calls alternating (up to 40 of each per cell, fewer when SciPy's "
        "take seconds): lenqua's time over SciPy's, for the fastest calls and, after the slash, "
        "the medians. Targets: at most "
        + ", ".join(f"{t:g} from n = {order(n)}" for n, t in SCIPY_TARGETS)
        + ". A bold ratio misses its target. Rows with new parameters each call change every "
        "parameter p to p − i·2^−24 at call i (both libraries), so that no rule kept from an "
        "earlier call of the same parameters serves them.",
        "",
        "| call | " + " | ".join(f"n = {order(n)}" for n in orders) + " |",
        "|---|" + "---:|" * len(orders),
    ]
    missed = []
    for label, cells in rows.items():
        if "skipped" in cells:
            lines.append(f"| `{label}` | " + " | ".join(["skipped"] * len(orders)) + " |")
            continue
        row = []
        for n in orders:
            cell = cells.get(str(n))
            if cell is None:
                row.append("")
                continue
            fast = cell["lenqua"]["min"] / cell["scipy"]["min"]
            mid = cell["lenqua"]["median"] / cell["scipy"]["median"]
            target = scipy_target(n)
            text = f"{fast:.3g} / {mid:.3g}"
            if max(fast, mid) > target:
                text = f"**{text}**"
                missed.append((max(fast, mid) / target, label, n, max(fast, mid), target))
            row.append(text)
        call, _, note = label.partition(" [")
        note = f", {note.rstrip(']')}" if note else ""
        lines.append(f"| `{call}`{note} | " + " | ".join(row) + " |")
    lines.append("")
    skipped = [label for label, cells in rows.items() if "skipped" in cells]
    if missed:
        worst = sorted(missed, reverse=True)
        lines.append(f"- Targets met in {sum(len(c) for c in rows.values() if 'skipped' not in c) - len(missed)} "
                     f"cells, missed in {len(missed)}; the worst: " + "; ".join(
                         f"`{label}` at n = {order(n)}, {ratio:.3g} against ≤ {target:g}"
                         for _, label, n, ratio, target in worst[:5]) + ".")
    else:
        lines.append("- Every target met.")
    if skipped:
        lines.append("- Skipped until lenqua has them: " + ", ".join(f"`{s}`" for s in skipped) + ".")
    lines.append("")
    return lines


# A rule object's set-up (its constructor) at most this long, for exponents in (-1, 30].
SETUP_TARGET = 20e-6


def setup_section(results: dict) -> list[str]:
    rows = results["setup"]
    orders = sorted({int(n) for cells in rows.values() for n in cells})
    lines = [
        "## Setting up a rule object",
        "",
        "The constructor alone (`timeit`, median of 7 repeats, the fastest repeat in brackets, one "
        "thread): the per-rule work of Jacobi, Gegenbauer, Hermite and Laguerre rules, after which "
        "each node costs a "
        f"constant amount of work. Target: at most {seconds(SETUP_TARGET)} for exponents up to 30 "
        "at any n. A bold time misses it.",
        "",
        "| call | " + " | ".join(f"n = {order(n)}" for n in orders) + " |",
        "|---|" + "---:|" * len(orders),
    ]
    missed = []
    for label, cells in rows.items():
        row = []
        for n in orders:
            cell = cells[str(n)]
            text = f"{seconds(cell['median'])} ({seconds(cell['min'])})"
            if cell["median"] > SETUP_TARGET:
                text = f"**{text}**"
                missed.append((cell["median"], label, n))
            row.append(text)
        lines.append(f"| `{label}` | " + " | ".join(row) + " |")
    lines.append("")
    total = sum(len(cells) for cells in rows.values())
    if missed:
        worst = sorted(missed, reverse=True)
        lines.append(f"- Target met in {total - len(missed)} cells, missed in {len(missed)}; the "
                     "worst: " + "; ".join(f"`{label}` at n = {order(n)}, {seconds(t)}"
                                           for t, label, n in worst[:5]) + ".")
    else:
        lines.append("- Every target met.")
    lines.append("")
    if "setup_bounded" in results:
        lines += bounded_setup_lines(results["setup_bounded"])
    return lines


# Above exponents of 30 the set-up answers within this time or refuses before any work.
BOUNDED_TARGET = 10e-3


def bounded_setup_lines(rows: dict) -> list[str]:
    orders = sorted({int(n) for cells in rows.values() for n in cells})
    lines = [
        "Parameters above 30 (each constructor timed alone, median of 7 calls, one thread): the "
        f"set-up answers within {seconds(BOUNDED_TARGET)} or refuses before any work with a "
        "ValueError naming the orders it takes (\"refused\", with the time the refusal took). A "
        "bold time misses it.",
        "",
        "| call | " + " | ".join(f"n = {order(n)}" for n in orders) + " |",
        "|---|" + "---:|" * len(orders),
    ]
    missed = []
    for label, cells in rows.items():
        row = []
        for n in orders:
            cell = cells[str(n)]
            text = seconds(cell["median"])
            if cell["refused"]:
                text = f"refused, {text}"
            if cell["median"] > BOUNDED_TARGET:
                text = f"**{text}**"
                missed.append((cell["median"], label, n))
            row.append(text)
        lines.append(f"| `{label}` | " + " | ".join(row) + " |")
    lines.append("")
    total = sum(len(cells) for cells in rows.values())
    if missed:
        worst = sorted(missed, reverse=True)
        lines.append(f"- Within the bound in {total - len(missed)} cells, beyond it in "
                     f"{len(missed)}; the worst: " + "; ".join(
                         f"`{label}` at n = {order(n)}, {seconds(t)}" for t, label, n in worst[:5])
                     + ".")
    else:
        lines.append("- Every cell within the bound.")
    lines.append("")
    return lines


def memory_section(results: dict) -> list[str]:
    cases = results["memory"]
    lines = [
        "## Memory",
        "",
        "Peak resident memory of a fresh interpreter during one call (VmHWM, reset just before "
        "the call, and VmRSS with the result alive), above its resident memory after importing "
        "NumPy and the method and making one small warm-up call. "
        "`roots_legendre` promises 16·n bytes (two arrays of n doubles, not copied) plus at "
        "most 1 MiB; the Newton path holds two temporary buffers besides its two arrays.",
        "",
        "| method | n | peak above baseline | bytes per node | in huge pages | 16·n + 1 MiB |",
        "|---|---:|---:|---:|---:|---|",
    ]

    def key(item):
        name, n = item[0].split("/")
        return list(LABELS).index(name), int(n)

    for case, out in sorted(cases.items(), key=key):
        name, n = case.split("/")
        n = int(n)
        peak = out["peak_above_baseline"]
        target = ""
        if name == "roots_legendre" and n >= 10**7:
            target = f"{(16 * n + MiB) / MiB:.1f} MiB: {met(peak <= 16 * n + MiB)}"
        huge = out.get("huge_pages", 0) / MiB
        lines.append(f"| {name} | {order(n)} | {peak / MiB:.2f} MiB | {peak / n:.1f} | {huge:.0f} MiB | {target} |")
    lines.append("")
    return lines


def load_section(results: dict) -> list[str]:
    lines = [
        "## Load on the machine",
        "",
        "Load averages (1, 5, 15 minutes) when each section started and ended; on 2 cores, "
        "anything above about 1 means other jobs competed for the cores.",
        "",
        "| section | measured | start | end | seconds |",
        "|---|---|---|---|---:|",
    ]
    for name, row in results.get("load", {}).items():
        when = row.get("date", "with the whole run")
        lines.append(f"| {name} | {when} | {row['start']} | {row['end']} | {row['seconds']} |")
    lines.append("")
    return lines


# Largest time of a whole rule at 10^6 nodes over roots_legendre's, per rule; and the least
# speed-up of lenqua's Jacobi rule over SciPy's at 10^4 nodes.
FAMILY_TARGETS = {"roots_lobatto": 3.0, "roots_radau": 3.0, "roots_radau end=+1": 3.0,
                  "roots_jacobi(0.3, -0.4)": 6.0}
JACOBI_SPEEDUP_TARGET = 300.0


def family_section(results: dict) -> list[str]:
    family = results["family"]
    calls, base = family["calls"], family["calls"]["roots_legendre"]["median"]
    lines = [
        "## The family of rules",
        "",
        f"Whole rules of {order(family['order'])} nodes on the default threads (median of up to "
        "7 calls, the fastest in brackets), and their time over `roots_legendre`'s.",
        "",
        "| call | time | over roots_legendre | target |",
        "|---|---:|---:|---|",
    ]
    for label, row in calls.items():
        ratio = row["median"] / base
        target = FAMILY_TARGETS.get(label)
        verdict = f"≤ {target:g}: {met(ratio <= target)}" if target else ""
        lines.append(f"| `{label}` | {seconds(row['median'])} ({seconds(row['min'])}) | "
                     f"{ratio:.3g} | {verdict} |")
    peers = family["peers"]
    lines += ["", f"Against SciPy at {order(family['peer_order'])} nodes:", "",
              "| call | time |", "|---|---:|"]
    for label, row in peers.items():
        lines.append(f"| `{label}` | {seconds(row['median'])} ({seconds(row['min'])}) |")
    speedup = (peers["scipy.special.roots_jacobi(0.3, -0.4)"]["median"]
               / peers["lenqua.roots_jacobi(0.3, -0.4)"]["median"])
    lines += ["", f"- `roots_jacobi` is {speedup:.3g} times as fast as SciPy's at "
              f"{order(family['peer_order'])} nodes; target ≥ {JACOBI_SPEEDUP_TARGET:g}: "
              f"{met(speedup >= JACOBI_SPEEDUP_TARGET)}.", ""]
    return lines


# Largest time of a whole rule on an unbounded interval at 10^6 nodes over roots_legendre's; least
# speed-ups over SciPy's functions; longest time of the significant nodes at 10^8.
UNBOUNDED_TARGET = 4.0
UNBOUNDED_SPEEDUPS = {"roots_hermite": 50.0, "roots_genlaguerre": 1000.0}
SIGNIFICANT_SECONDS = 1.0


def unbounded_section(results: dict) -> list[str]:
    section = results["unbounded"]
    calls, base = section["calls"], section["calls"]["roots_legendre"]["median"]
    lines = [
        "## Rules on unbounded intervals",
        "",
        f"Whole rules of {order(section['order'])} nodes on the default threads (median of up to "
        "5 calls, the fastest in brackets), and their time over `roots_legendre`'s "
        f"(target ≤ {UNBOUNDED_TARGET:g}).",
        "",
        "| call | time | over roots_legendre | target |",
        "|---|---:|---:|---|",
    ]
    for label, row in calls.items():
        ratio = row["median"] / base
        verdict = "" if label == "roots_legendre" else f"{met(ratio <= UNBOUNDED_TARGET)}"
        lines.append(f"| `{label}` | {seconds(row['median'])} ({seconds(row['min'])}) | "
                     f"{ratio:.3g} | {verdict} |")
    lines += ["", "Against SciPy (one call of SciPy's, the median of lenqua's):", "",
              "| call | SciPy | lenqua | times as fast | target | SciPy's NaN values | "
              "SciPy's zero weights |", "|---|---:|---:|---:|---|---:|---:|"]
    for name, row in section["peers"].items():
        args = "".join(f", {p:g}" for p in row["parameters"])
        speedup = row["scipy"] / row["lenqua"]["median"]
        target = UNBOUNDED_SPEEDUPS[name]
        lines.append(f"| `{name}({order(row['order'])}{args})` | {seconds(row['scipy'])} | "
                     f"{seconds(row['lenqua']['median'])} | {speedup:.4g} | ≥ {target:g}: "
                     f"{met(speedup >= target)} | {row['scipy_nan']} | "
                     f"{row['scipy_zero_weights']} |")
    sig = section["significant"]
    lines += ["", f"- `Hermite({order(sig['order'])}).significant_roots()`: the "
              f"{sig['nodes']:,} nodes whose weights are normal doubles in "
              f"{seconds(sig['median'])} (fastest {seconds(sig['min'])}); target under "
              f"{SIGNIFICANT_SECONDS:g} s: {met(sig['median'] < SIGNIFICANT_SECONDS)}.", ""]
    return lines


def performance(results: dict, docs: Path) -> None:
    lines = ["# Performance", ""] + header(results)
    if "whole" in results:
        lines += whole_section(results, docs)
    if "limit" in results:
        lines += limit_section(results)
    if "team" in results:
        lines += team_section(results)
    if "small" in results:
        lines += small_section(results)
    if "scipy" in results:
        lines += scipy_section(results)
    if "setup" in results:
        lines += setup_section(results)
    if "memory" in results:
        lines += memory_section(results)
    if "family" in results:
        lines += family_section(results)
    if "unbounded" in results:
        lines += unbounded_section(results)
    lines += load_section(results)
    (docs / "performance.md").write_text("\n".join(lines))


def accuracy(results: dict, docs: Path) -> None:
    acc = results["accuracy"]
    rows = acc["rows"]
    methods = list(LABELS)
    groups = [(1, 25), (26, 50), (51, 75), (76, 100)]
    table = []
    for lo, hi in groups:
        members = [r for r in rows if lo <= r["n"] <= hi]
        merged: dict[str, dict[str, float]] = {}
        for r in members:
            for name, e in r["errors"].items():
                m = merged.setdefault(name, {"theta": 0.0, "x": 0.0, "w": 0.0})
                for q in m:
                    m[q] = max(m[q], e[q])
        table.append((f"{lo}–{hi}", f"all ({sum(r['nodes'] for r in members)})", merged))
    for r in rows:
        if r["n"] > 100:
            table.append((order(r["n"]), ("all " if r["all"] else "sampled ") + f"({r['nodes']})", r["errors"]))

    def cell(e: dict | None) -> str:
        if e is None:
            return "–"
        return " · ".join("0" if e[q] == 0 else f"{e[q]:.1e}" for q in ("theta", "x", "w"))

    lines = [
        "# Accuracy",
        "",
        header(results)[0],
        "",
        "Each cell gives three numbers, the largest over the nodes checked: the error of the "
        "node angle θ in radians · the error of the node x · the relative error of the weight. "
        "The references are computed with mpmath to some 70 digits, independently of lenqua "
        "(`benchmarks/accuracy.py`): Newton's method on P_n(cos θ) from Tricomi's first "
        "approximation, with P_n evaluated by its three-term recurrence in 256-bit fixed point "
        "up to n = 2000, and by Stieltjes' series or the terminating hypergeometric sum above; "
        f"the two evaluations agree to {acc['reference_check']:.1e} (relative) at n = 2000.",
        "",
        "For `roots_legendre`, θ is the angle it takes the cosine of (`GLPair(n, k).theta`, the "
        "same bits); x and the weights are the arrays it returns (orders above 10^6 through "
        "`GLPair`, whose `x()` and weight are the same bits as the whole rule's slots). The "
        "other methods return only x, so their θ is arccos(x) evaluated exactly; near x = ±1 "
        "that includes the spacing of doubles around x, which at n = 10^6 is about 5e-11 rad "
        "at the first node. Sampled orders check the nodes k = 1 … 25, the middle node and 40 "
        "random nodes of the near half (seeded), each with its mirror.",
        "",
        "| n | nodes | " + " | ".join(name for name in methods) + " |",
        "|---:|---|" + "---|" * len(methods),
    ]
    for label, nodes, errs in table:
        lines.append(f"| {label} | {nodes} | " + " | ".join(cell(errs.get(m)) for m in methods) + " |")
    lines += ["", "![error against n](accuracy.png)", ""]
    (docs / "accuracy.md").write_text("\n".join(lines))

    fig, axes = plt.subplots(1, 3, figsize=(14, 4.2))
    titles = {"theta": "θ error (rad)", "x": "x error", "w": "relative weight error"}
    for ax, q in zip(axes, ("theta", "x", "w")):
        for name in methods:
            pts = [(r["n"], r["errors"][name][q]) for r in rows if r["errors"].get(name, {}).get(q)]
            ax.loglog(*zip(*pts), STYLE[name], label=LABELS[name], markersize=3, linewidth=1)
        ax.axhline(2.0**-52, color="grey", linewidth=0.8, linestyle="--")
        ax.set(xlabel="n", title=titles[q])
        ax.set_ylim(bottom=1e-18)
        ax.grid(True, which="major", alpha=0.3)
    axes[0].legend(fontsize=7)
    fig.suptitle("Largest error against n (dashed: double epsilon 2^-52; errors of exactly 0 not drawn)", fontsize=10)
    fig.tight_layout()
    fig.savefig(docs / "accuracy.png", dpi=110)
    plt.close(fig)


def render(results: dict, docs: Path) -> None:
    performance(results, docs)
    if "accuracy" in results:
        accuracy(results, docs)
