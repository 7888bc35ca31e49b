"""A `marivolt serve` started for a test: on loopback, on a port the system picks, stopped
with SIGTERM when the test ends (and killed if it does not stop)."""

import os
import signal
import subprocess
import threading
import http.client
import urllib.parse

EXE = os.environ.get("MARIVOLT_EXE", "marivolt")
SOURCE = os.environ.get("MARIVOLT_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
STARS = os.path.join(SOURCE, "data", "stars.csv")


class Server:
    def __init__(self, *args, cwd=None, env=None):
        self.proc = subprocess.Popen(
            [EXE, "serve", "--port", "0", *args], stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, cwd=cwd, env=env)
        self.url = self.proc.stdout.readline().decode().strip()
        assert self.url.startswith("http://127.0.0.1:"), self.url
        parsed = urllib.parse.urlsplit(self.url)
        self.host, self.port = parsed.hostname, parsed.port
        self.log = []
        self._reader = threading.Thread(target=self._readlog, daemon=True)
        self._reader.start()

    def _readlog(self):
        for line in self.proc.stderr:
            self.log.append(line.decode(errors="replace").rstrip("\n"))

    def request(self, method, path, body=None, headers=None, timeout=60, chunked=False):
        conn = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {}, encode_chunked=chunked)
            res = conn.getresponse()
            return res.status, dict(res.getheaders()), res.read()
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def stop(self, timeout=20):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the server did not stop on SIGTERM")
        self._reader.join(timeout=5)
        return code

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        code = self.stop()
        if exc[0] is None:
            # A clean stop on SIGTERM, and nothing a sanitizer build would have said.
            reports = [l for l in self.log if "Sanitizer" in l or "runtime error" in l]
            assert reports == [], "\n".join(self.log[-40:])
            assert code == 0, code


def run(*args, **kw):
    """The executable's output, status and standard error."""
    done = subprocess.run([EXE, *args], capture_output=True, **kw)
    return done.returncode, done.stdout, done.stderr
