"""Accuracy of the four Gauss-Chebyshev rules against their closed forms evaluated in mpmath.

Prints per kind the largest node error in units in the last place of the exact node (relative,
so also near x = 0) and the largest relative weight error, over every node of the orders 1 ... 500,
511, 512, 513, 1000, 1001, 1999, 2000, 4096 and 4097 (T of odd and U of even order take their
nodes next to x = 0 by rotation from 512 on), and 300 random nodes (with both ends and the
middle) of each of the orders 10^6 + 3, 2^40 + 5, 10^9 + 7, 2^53 + 1, 10^18, 2^64 - 2 and
2^64 - 1:

    tools/inroot build/venv/bin/python -P benchmarks/chebyshev_accuracy.py   # under a minute

With --turned, instead: every node of the far quarter (next to x = 0) of T of every odd order and
U of every even order from 512 to 3200, the nodes that come by rotation (about 3 minutes).
"""

import math
import random
import sys

import mpmath as mp

from lenqua import _rules

KINDS = {"T": _rules.ChebyshevT, "U": _rules.ChebyshevU, "V": _rules.ChebyshevV,
         "W": _rules.ChebyshevW}


def exact(kind, n, k):
    """Node k (ascending angle) of the n-point rule: x and w from the closed forms."""
    if kind == "T":
        r = mp.mpf(2 * k - 1) / (2 * n)
        return mp.cospi(r), mp.pi / n
    if kind == "U":
        r = mp.mpf(k) / (n + 1)
        return mp.cospi(r), mp.pi / (n + 1) * mp.sinpi(r) ** 2
    if kind == "V":
        r = mp.mpf(2 * k - 1) / (2 * n + 1)
        return mp.cospi(r), 4 * mp.pi / (2 * n + 1) * mp.cospi(r / 2) ** 2
    r = mp.mpf(2 * k) / (2 * n + 1)
    return mp.cospi(r), 4 * mp.pi / (2 * n + 1) * mp.sinpi(r / 2) ** 2


def errors(kind, n, ks):
    rule = KINDS[kind](n)
    if len(ks) == n:
        xs, ws = rule.piece(0, n)
        values = {k: (xs[n - k], ws[n - k]) for k in ks}
    else:
        values = {k: tuple(float(a[0]) for a in rule.piece(n - k, n - k + 1)) for k in ks}
    node = weight = 0.0
    for k in ks:
        x, w = values[k]
        ex, ew = exact(kind, n, k)
        node = max(node, float(abs(x - ex) / math.ulp(float(ex))) if ex != 0 else abs(x))
        weight = max(weight, float(abs(w - ew) / ew))
    return node, weight


def turned(first=512, last=3200):
    """The worst node and weight errors over the turned nodes of T odd and U even orders."""
    mp.mp.dps = 40
    print("| kind | orders | nodes | node (ulp) | weight (rel.) |\n|---|---|---|---|---|")
    for kind in "TU":
        orders = [n for n in range(first, last + 1) if (n % 2 == 1) == (kind == "T")]
        node = weight = 0.0
        count = 0
        for n in orders:
            groups = (n - 1) // 4 if kind == "T" else (n // 2 - 1) // 2
            top = n // 2 - (1 if kind == "T" else 2)
            # The turned pairs top - groups < i <= top: nodes k = i + 1 by ascending angle.
            e = errors(kind, n, range(top - groups + 2, top + 2))
            node, weight = max(node, e[0]), max(weight, e[1])
            count += groups
        print(f"| {kind} | {orders[0]} ... {orders[-1]} | {count} | {node:.5f} | {weight:.3g} |")


def main():
    if "--turned" in sys.argv[1:]:
        turned()
        return
    mp.mp.dps = 60
    huge = [10**6 + 3, 2**40 + 5, 10**9 + 7, 2**53 + 1, 10**18, 2**64 - 2, 2**64 - 1]
    print("| kind | node (ulp) | weight (rel.) |\n|---|---|---|")
    for kind in KINDS:
        node = weight = 0.0
        for n in list(range(1, 501)) + [511, 512, 513, 1000, 1001, 1999, 2000, 4096, 4097]:
            e = errors(kind, n, range(1, n + 1))
            node, weight = max(node, e[0]), max(weight, e[1])
        for n in huge:
            rng = random.Random(n)
            ks = sorted({1, 2, n // 2, n // 2 + 1, n - 1, n} | {rng.randrange(1, n + 1) for _ in range(300)})
            e = errors(kind, n, ks)
            node, weight = max(node, e[0]), max(weight, e[1])
        print(f"| {kind} | {node:.4f} | {weight:.3g} |")
    # A node whose exact value lies within about 6e-21 of a midpoint between two doubles, which
    # the double-double evaluation (within about 2e-20) may round either way.
    n, slot = 10**6 + 1, 967713
    print(f"\nV, n = {n}, slot {slot}: {errors('V', n, [n - slot])[0]:.5f} ulp")


if __name__ == "__main__":
    main()
