"""The zeros next to the ends of large Jacobi and Laguerre rules come from a march of Taylor steps
in double-double, compiled twice: with the products' exact errors from fused multiply-adds
(chosen at load time on processors with FMA) and from Dekker's split (elsewhere, or with
LENQUA_VECTOR_ISA=baseline). Both give the same bits, whatever the threads."""

import os
import subprocess
import sys

import pytest

# Rules whose set-up marches: Jacobi above order 2048 with an exponent above 6, Laguerre
# above order 1000 (and at large alpha some hundreds of zeros from x = 0).
DIGEST_SCRIPT = """
import hashlib
import lenqua
digest = hashlib.sha256()
for n, alpha, beta in ((4097, 10.0, 10.0), (100_000, 30.0, 0.1), (10**6, 0.1, 6.5)):
    rule = lenqua.Jacobi(n, alpha, beta)
    for array in rule.piece(0, 400) + rule.piece(n - 400, n):
        digest.update(array.tobytes())
for n, alpha in ((2000, 0.0), (10**6, 0.5), (10**6, 30.0), (20_000, 100.0), (3001, 170.0)):
    rule = lenqua.Laguerre(n, alpha)
    for form in ("plain", "scaled", "log"):
        for array in rule.piece(0, 400, weights=form) + rule.piece(n - 100, n, weights=form):
            digest.update(array.tobytes())
print(digest.hexdigest())
"""


def marches_digest(**environment):
    result = subprocess.run([sys.executable, "-P", "-c", DIGEST_SCRIPT], capture_output=True,
                            text=True, check=True, timeout=120,
                            env={**os.environ, **environment})
    return result.stdout.strip()


@pytest.fixture(scope="module")
def default_digest():
    return marches_digest()


@pytest.mark.parametrize("environment", [
    {"LENQUA_VECTOR_ISA": "baseline"},
    {"LENQUA_VECTOR_ISA": "avx2"},
    {"LENQUA_VECTOR_ISA": "baseline", "OMP_NUM_THREADS": "3"},
])
def test_marches_give_the_same_bits_on_every_path(default_digest, environment):
    assert marches_digest(**environment) == default_digest
