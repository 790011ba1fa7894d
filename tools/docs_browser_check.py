"""Opens the built documentation site in headless Chromium and checks what a reader would see.

    tools/inroot python3 tools/docs_browser_check.py [SITE] [SCREENS]

SITE defaults to $LENQUA_BUILD/docs/html (build/docs/html), SCREENS to the screens/ directory
beside it. The site is served from 127.0.0.1 on a free port; Chromium is driven through its
DevTools protocol. For the landing page, a guide page, the Python API reference and one function's
page, the C++ and C API references and the search page, it checks that the page renders (a title and a visible main text) with no console
error, no uncaught exception and no failed or 4xx/5xx request; then that searching for
``roots_legendre`` lists the function's reference page. A screenshot of each page goes to
SCREENS/<name>.png. Exits 0 when every check passes, 1 otherwise; the whole run is bounded by a
deadline, and Chromium is stopped whatever happens.
"""

from __future__ import annotations

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

import websocket

DEADLINE = 90.0  # seconds for the whole check
PAGE_TIMEOUT = 20.0
SEARCH_TERM = "roots_legendre"
PAGES = [
    ("index", "index.html"),
    ("guide", "guide/choosing.html"),
    ("api_python", "api/generated/python.html"),
    ("api_roots_legendre", "api/generated/lenqua.roots_legendre.html"),
    ("api_cpp", "api/generated/cpp.html"),
    ("api_c", "api/generated/c.html"),
    ("search", f"search.html?q={SEARCH_TERM}"),
]
# The reference page the search must list.
SEARCH_TARGET = f"api/generated/lenqua.{SEARCH_TERM}.html"
WINDOW = (1280, 900)


class CheckFailed(Exception):
    pass


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format: str, *args: object) -> None:
        pass


def _serve(site: Path) -> http.server.ThreadingHTTPServer:
    handler = functools.partial(_QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def _chromium() -> str:
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CheckFailed("no Chromium found (Debian package chromium)")


class Browser:
    """One headless Chromium with one page, driven over the DevTools protocol."""

    def __init__(self, profile: Path, log: Path) -> None:
        self.log = log
        args = [
            _chromium(),
            "--headless=new",
            "--no-sandbox",  # root in a chroot has no user namespaces for the sandbox
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--hide-scrollbars",
            "--remote-allow-origins=*",
            "--remote-debugging-port=0",
            f"--user-data-dir={profile}",
            f"--window-size={WINDOW[0]},{WINDOW[1]}",
            "about:blank",
        ]
        self.process = subprocess.Popen(
            args, stdout=subprocess.DEVNULL, stderr=log.open("wb"), start_new_session=True
        )
        port_file = profile / "DevToolsActivePort"
        deadline = time.monotonic() + 30
        while not port_file.is_file() or not port_file.read_text().strip():
            if self.process.poll() is not None:
                raise CheckFailed(f"Chromium exited with status {self.process.returncode}")
            if time.monotonic() > deadline:
                raise CheckFailed("Chromium did not open its DevTools port within 30 s")
            time.sleep(0.1)
        port = int(port_file.read_text().split()[0])
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as r:
            targets = json.load(r)
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(
            page["webSocketDebuggerUrl"], timeout=PAGE_TIMEOUT, suppress_origin=True
        )
        self.next_id = 0
        self.events: list[dict] = []
        for method in ("Page.enable", "Runtime.enable", "Log.enable", "Network.enable"):
            self.call(method)
        self.call("Network.setCacheDisabled", cacheDisabled=True)
        self.call("Emulation.setDeviceMetricsOverride", width=WINDOW[0], height=WINDOW[1],
                  deviceScaleFactor=1, mobile=False)

    def call(self, method: str, **params: object) -> dict:
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise CheckFailed(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_for(self, method: str, timeout: float) -> None:
        deadline = time.monotonic() + timeout
        seen = len(self.events)
        while True:
            if any(e["method"] == method for e in self.events[seen:]):
                return
            if time.monotonic() > deadline:
                raise CheckFailed(f"no {method} within {timeout:.0f} s")
            self.ws.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                message = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                continue
            if "method" in message:
                self.events.append(message)

    def drain(self, quiet: float) -> None:
        """Collects events until none arrives for `quiet` seconds."""
        self.ws.settimeout(quiet)
        while True:
            try:
                message = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                break
            if "method" in message:
                self.events.append(message)
        self.ws.settimeout(PAGE_TIMEOUT)

    def evaluate(self, expression: str) -> object:
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise CheckFailed(f"evaluating {expression!r}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self) -> None:
        try:
            self.ws.close()
        except Exception:
            pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)


def _problems(events: list[dict]) -> list[str]:
    """Console errors, uncaught exceptions and failed requests among the events."""
    problems = []
    urls = {}
    for event in events:
        method, params = event["method"], event.get("params", {})
        if method == "Network.requestWillBeSent":
            urls[params["requestId"]] = params["request"]["url"]
        elif method == "Network.loadingFailed":
            url = urls.get(params["requestId"], "?")
            problems.append(f"request failed: {url} ({params.get('errorText')})")
        elif method == "Network.responseReceived":
            status = params["response"]["status"]
            if status >= 400:
                problems.append(f"HTTP {status}: {params['response']['url']}")
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            problems.append(f"console {params['type']}: {text}")
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            problems.append(f"uncaught exception: {text}")
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            entry = params["entry"]
            problems.append(f"log error: {entry['text']} {entry.get('url', '')}".strip())
    return problems


def _open(browser: Browser, url: str) -> list[str]:
    browser.events.clear()
    browser.call("Page.navigate", url=url)
    browser.wait_for("Page.loadEventFired", PAGE_TIMEOUT)
    browser.drain(0.5)
    return _problems(browser.events)


def _rendered(browser: Browser) -> list[str]:
    """What is missing for the page to count as rendered."""
    missing = []
    if not browser.evaluate("document.title"):
        missing.append("the page has no title")
    text = browser.evaluate(
        "(document.querySelector('main') || document.body).innerText.trim().length"
    )
    if not text or int(text) < 40:
        missing.append(f"the main text is nearly empty ({text} characters)")
    # The theme's stylesheet applied: the navigation bar is laid out, not plain text.
    height = browser.evaluate(
        "(() => { const n = document.querySelector('.bd-header, header');"
        " return n ? n.getBoundingClientRect().height : 0; })()"
    )
    if not height:
        missing.append("the theme's header bar is not shown")
    return missing


def _search_hits(browser: Browser, timeout: float) -> list[str]:
    """The links the search page lists, once its results are shown."""
    deadline = time.monotonic() + timeout
    expression = (
        "(() => { const s = document.querySelector('#search-results');"
        " if (!s || !s.querySelector('.search-summary, p')) return null;"
        " return Array.from(s.querySelectorAll('ul.search li a')).map(a => a.href); })()"
    )
    while time.monotonic() < deadline:
        hits = browser.evaluate(expression)
        if hits is not None and (hits or "Search finished" in str(browser.evaluate(
                "document.querySelector('#search-results').innerText"))):
            return list(hits)
        time.sleep(0.2)
    raise CheckFailed(f"the search page showed no results within {timeout:.0f} s")


def check(site: Path, screens: Path) -> list[str]:
    if not (site / "index.html").is_file():
        raise CheckFailed(f"{site} has no index.html: build the site with tools/docs first")
    screens.mkdir(parents=True, exist_ok=True)
    failures: list[str] = []
    server = _serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    with tempfile.TemporaryDirectory(prefix="lenqua-chromium-") as scratch:
        log = Path(scratch) / "chromium.log"
        profile = Path(scratch) / "profile"
        profile.mkdir()
        browser = None
        try:
            browser = Browser(profile, log)
            for name, path in PAGES:
                problems = _open(browser, base + path)
                if name == "search":
                    hits = _search_hits(browser, PAGE_TIMEOUT)
                    browser.drain(0.3)
                    problems = _problems(browser.events)
                    if any(h.split("#")[0] == base + SEARCH_TARGET for h in hits):
                        print(f"  search {SEARCH_TERM!r}: {len(hits)} results, "
                              f"{SEARCH_TARGET} among them")
                    else:
                        problems.append(
                            f"searching {SEARCH_TERM!r} did not list {SEARCH_TARGET} "
                            f"(results: {[h.replace(base, '') for h in hits][:10]})"
                        )
                problems += _rendered(browser)
                shot = browser.call("Page.captureScreenshot", format="png")
                (screens / f"{name}.png").write_bytes(base64.b64decode(shot["data"]))
                status = "ok" if not problems else "FAILED"
                print(f"  {status:6} {path}  -> {screens / (name + '.png')}")
                failures += [f"{path}: {p}" for p in problems]
        except (CheckFailed, OSError, websocket.WebSocketException) as error:
            failures.append(str(error))
            if log.is_file():
                failures.append("Chromium's log:\n" + log.read_text(errors="replace")[-3000:])
        finally:
            if browser is not None:
                browser.close()
            server.shutdown()
    return failures


def main() -> int:
    build = Path(os.environ.get("LENQUA_BUILD", "build"))
    site = Path(sys.argv[1]) if len(sys.argv) > 1 else build / "docs" / "html"
    screens = Path(sys.argv[2]) if len(sys.argv) > 2 else site.parent / "screens"
    def stop(signum: int, frame: object) -> None:
        # Raised wherever the check is, so that Chromium is stopped on the way out.
        if signum == signal.SIGALRM:
            raise CheckFailed(f"the browser check took more than {DEADLINE:.0f} s")
        raise CheckFailed(f"stopped by signal {signal.Signals(signum).name}")

    for signum in (signal.SIGALRM, signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, stop)
    signal.alarm(int(DEADLINE))
    try:
        failures = check(site, screens)
    except CheckFailed as error:
        failures = [str(error)]
    finally:
        signal.alarm(0)
    for failure in failures:
        print(f"docs_browser_check: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
