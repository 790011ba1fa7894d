"""lenqua.dask on a cluster secured as the cluster guide sets it up: a scheduler and a worker on
the loopback interface, speaking TLS with certificates from a certificate authority of the
test's own (made with openssl). A client without the certificates is refused; a client with
them gets bit for bit the local results. Every process runs under a time limit."""

import json
import os
import shutil
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

pytest.importorskip("distributed")
if shutil.which("openssl") is None:
    pytest.skip("openssl is not installed", allow_module_level=True)

pytestmark = pytest.mark.slow

TIMEOUT = 120  # seconds for any one process; far beyond what each takes


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True, timeout=TIMEOUT)


@pytest.fixture(scope="module")
def certificates(tmp_path_factory):
    """A certificate authority, and one key and certificate it signs for every member of the
    cluster (scheduler, worker, client), valid for localhost and 127.0.0.1."""
    where = tmp_path_factory.mktemp("tls")
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "1",
            "-subj", "/CN=lenqua test authority", cwd=where)
    openssl("req", *curve, "-keyout", "member.key", "-out", "member.csr",
            "-subj", "/CN=localhost", cwd=where)
    (where / "names.ext").write_text("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "member.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "member.pem", "-days", "1", "-extfile", "names.ext",
            cwd=where)
    return {"ca": str(where / "ca.pem"), "cert": str(where / "member.pem"),
            "key": str(where / "member.key")}


def tls_options(certificates):
    return ["--tls-ca-file", certificates["ca"], "--tls-cert", certificates["cert"],
            "--tls-key", certificates["key"]]


def start(*args):
    return subprocess.Popen([sys.executable, "-P", "-m", *args], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@pytest.fixture(scope="module")
def scheduler(certificates, tmp_path_factory):
    """The address of a TLS scheduler on 127.0.0.1 with one worker of one thread."""
    info = tmp_path_factory.mktemp("scheduler") / "scheduler.json"
    scheduler = start("distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                      "--protocol", "tls", "--port", "0", "--no-dashboard",
                      "--scheduler-file", str(info), *tls_options(certificates))
    worker = None
    try:
        deadline = time.monotonic() + TIMEOUT
        while not info.exists() or not info.read_text().strip():
            assert scheduler.poll() is None, "the scheduler ended"
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.2)
        address = json.loads(info.read_text())["address"]
        assert address.startswith("tls://127.0.0.1:")
        worker = start("distributed.cli.dask_worker", address, "--nthreads", "1",
                       "--nworkers", "1", "--no-dashboard", "--host", "127.0.0.1",
                       *tls_options(certificates))
        yield address
    finally:
        if worker is not None:
            stop(worker)
        stop(scheduler)


def run_client(code):
    result = subprocess.run([sys.executable, "-P", "-c", textwrap.dedent(code)],
                            capture_output=True, text=True, timeout=TIMEOUT, check=False)
    return result


@pytest.mark.parametrize("how", ["no security", "plain tcp", "certificates of another authority"])
def test_client_without_the_certificates_is_refused(scheduler, certificates, tmp_path, how):
    port = scheduler.rsplit(":", 1)[1]
    if how == "certificates of another authority":
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        openssl("req", "-x509", *curve, "-keyout", "other.key", "-out", "other.pem", "-days",
                "1", "-subj", "/CN=localhost", cwd=tmp_path)
        security = (f"Security(tls_ca_file={str(tmp_path / 'other.pem')!r}, "
                    f"tls_client_cert={str(tmp_path / 'other.pem')!r}, "
                    f"tls_client_key={str(tmp_path / 'other.key')!r}, require_encryption=True)")
        address = scheduler
    else:
        security = "None"
        address = scheduler if how == "no security" else f"tcp://127.0.0.1:{port}"
    result = run_client(f"""
        from distributed import Client
        from distributed.security import Security
        try:
            with Client({address!r}, security={security}, timeout=5) as client:
                client.submit(sum, [1, 2]).result(timeout=5)
        except Exception as error:
            print("refused:", type(error).__name__)
        else:
            print("connected")
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("refused:"), result.stdout



def test_client_with_the_certificates_gets_the_local_bits(scheduler, certificates):
    result = run_client(f"""
        import numpy as np
        import dask
        import lenqua.dask as ld
        from distributed import Client
        from distributed.security import Security

        def computed():
            x, w = ld.rule(10**5, 0.0, 3.0, chunks=7919, rule="jacobi", alpha=0.5, beta=-0.25)
            total = ld.integrate(np.cos, -1.0, 1.0, 10**6, chunks=10**5)
            x, w, total = dask.compute(x, w, total)
            return x.tobytes().hex(), w.tobytes().hex(), float(total).hex()

        with dask.config.set(scheduler="sync"):
            local = computed()
        security = Security(tls_ca_file={certificates['ca']!r},
                            tls_client_cert={certificates['cert']!r},
                            tls_client_key={certificates['key']!r}, require_encryption=True)
        with Client({scheduler!r}, security=security, timeout=30) as client:
            client.wait_for_workers(1, timeout=60)
            remote = computed()
            ran = sum(client.run(lambda dask_worker: len(dask_worker.data) >= 0).values())
        print(local == remote, ran, local[2])
    """)
    assert result.returncode == 0, result.stderr
    same, workers, total = result.stdout.split()
    assert (same, workers) == ("True", "1")
    assert float.fromhex(total) == pytest.approx(2 * np.sin(1.0), rel=1e-15)



def test_scheduler_requires_a_client_certificate(scheduler, certificates):
    # A client that trusts the scheduler but shows no certificate of its own: the handshake
    # (or the first read after it, in TLS 1.3) fails on the scheduler's side.
    port = int(scheduler.rsplit(":", 1)[1])
    result = run_client(f"""
        import socket, ssl
        context = ssl.create_default_context(cafile={certificates['ca']!r})
        try:
            with socket.create_connection(("127.0.0.1", {port}), timeout=10) as raw:
                with context.wrap_socket(raw, server_hostname="localhost") as tls:
                    tls.sendall(b"x" * 64)
                    data = tls.recv(1)
                    print("refused: closed" if data == b"" else "connected")
        except (ssl.SSLError, OSError) as error:
            print("refused:", type(error).__name__)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("refused:"), result.stdout
