"""`marivolt serve` under the requests of an attacker on loopback: bodies too big, uploads held
open, results that fill memory, slow downloads, idle connections, long scans. Each is followed
by a normal request, which must be answered within a second; and with the defaults the server
never holds more than 1 GiB. Every loop here is bounded and stops by itself."""

import base64
import gzip
import http.client
import json
import os
import socket
import threading
import time
import urllib.parse

import pytest

from server import Server

SIRIUS = {"name": "Sirius", "ly": "8.7", "vmag": "-1.42", "type": "A1", "class": "V"}
GIB = 1 << 30
MIB = 1 << 20


def proc_status(server, key):
    """A /proc/PID/status figure of the server, bytes (VmRSS now, VmHWM its peak)."""
    with open(f"/proc/{server.proc.pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    raise AssertionError(key)


def sanitized(server):
    """An ASan or TSan build's shadow memory is no measure of the server's own."""
    with open(f"/proc/{server.proc.pid}/maps") as f:
        maps = f.read()
        return "asan" in maps or "tsan" in maps


def check_promise(server):
    """A normal request answered within a second, and the peak memory under 1 GiB."""
    start = time.monotonic()
    conn = http.client.HTTPConnection(server.host, server.port, timeout=10)
    try:
        conn.request("GET", "/api/scan?" + urllib.parse.urlencode({**SIRIUS, "format": "csv"}))
        res = conn.getresponse()
        body = res.read()
    finally:
        conn.close()
    elapsed = time.monotonic() - start
    assert res.status == 200 and body.startswith(b"name,step,distance_ly"), (res.status, body[:200])
    assert elapsed < 1.0, elapsed
    if not sanitized(server):
        assert proc_status(server, "VmHWM") < GIB, proc_status(server, "VmHWM")


def connect(server, timeout=30):
    return socket.create_connection((server.host, server.port), timeout=timeout)


def head_of(server, method, path, length=None, ctype="text/csv", extra=""):
    lines = [f"{method} {path} HTTP/1.1", f"Host: 127.0.0.1:{server.port}", f"Content-Type: {ctype}"]
    if length is not None:
        lines.append(f"Content-Length: {length}")
    return ("\r\n".join(lines) + "\r\n" + extra + "\r\n").encode()


def complete(data):
    head, sep, body = data.partition(b"\r\n\r\n")
    if not sep:
        return False
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            return len(body) >= int(line.split(b":")[1])
    return False


def answer_of(sock, timeout):
    """The response the server sends (all it sends until it closes, or one whole response), or
    None when it says nothing within `timeout`."""
    sock.settimeout(timeout)
    data = b""
    try:
        while not complete(data):
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        if not data:
            return None
    except ConnectionResetError:
        pass
    return data


def status_of(response):
    return int(response.split(b" ", 2)[1]) if response and response.startswith(b"HTTP/1.") else None


def wait_job(server, location, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        status, _, body = server.get(location)
        if status != 200:
            return status, None
        state = json.loads(body)
        if state["state"] not in ("queued", "running"):
            return status, state
        time.sleep(0.1)
    raise AssertionError("the job did not end: " + location)


def noisy_catalogue(rows, note_bytes, seed=0):
    """Rows that fail at once (no distance) with a note of random text that every output row
    repeats: results as large as the catalogue, and hardly compressible."""
    rnd = os.urandom if seed is None else __import__("random").Random(seed).randbytes
    out = [b"name,ly,vmag,type,note\n"]
    for i in range(rows):
        out.append(b"s%d,,1,A1,%s\n" % (i, base64.b64encode(rnd(note_bytes * 3 // 4))))
    return b"".join(out)


def upload(server, catalogue, early=0.5):
    """POSTs a catalogue the way a careful client does: the header first, the body only when
    the server has not already refused it. (status, headers text, body)."""
    with connect(server) as sock:
        sock.sendall(head_of(server, "POST", "/api/batch", len(catalogue)))
        answer = answer_of(sock, early)
        if answer is None:
            try:
                sock.sendall(catalogue)
            except (BrokenPipeError, ConnectionResetError):
                pass
            answer = answer_of(sock, 120)
        head, _, body = (answer or b"").partition(b"\r\n\r\n")
        return status_of(answer), head, body


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "4") as s:
        yield s


def test_bodies_over_their_limit_are_refused_before_they_are_read():
    with Server("--max-upload", "1", "--max-scan-body", "2048") as s:
        form = "application/x-www-form-urlencoded"
        star = urllib.parse.urlencode(SIRIUS).encode() + b"&name="
        exact = star + b"x" * (2048 - len(star))
        assert len(exact) == 2048
        cases = [
            # (method, path, declared length, content type, status before any body)
            ("POST", "/api/scan", 2049, form, 413),
            ("POST", "/api/scan", 64 * MIB, form, 413),
            ("GET", "/api/fields", 4096, form, 413),
            ("POST", "/api/batch", MIB + 1, "text/csv", 413),
            ("POST", "/api/batch", 1 << 40, "text/csv", 413),
        ]
        for method, path, length, ctype, want in cases:
            with connect(s) as sock:
                sock.sendall(head_of(s, method, path, length, ctype))
                answer = answer_of(sock, 3)
                assert status_of(answer) == want, (method, path, length, answer and answer[:200])
                assert b"Connection: close" in answer
        # At the limit a body is read and answered; one byte more and it is not.
        status, _, body = s.request("POST", "/api/scan", body=exact, headers={"Content-Type": form})
        assert status != 413, body
        status, _, _ = s.request("POST", "/api/scan", body=exact + b"x", headers={"Content-Type": form})
        assert status == 413
        # Without a length in advance: cut off once the limit is passed.
        def chunks():
            for _ in range(64):
                yield b"x" * 1024
        status, _, body = s.request("POST", "/api/scan", body=chunks(), chunked=True,
                                    headers={"Content-Type": form, "Transfer-Encoding": "chunked"})
        assert status == 413, body
        check_promise(s)


def test_uploads_in_flight_are_bounded():
    with Server("--max-upload", "1", "--max-inflight", str(3 * MIB)) as s:
        held = []
        try:
            # Three uploads of the largest size, sent slowly: the fourth is refused at its header.
            for _ in range(3):
                sock = connect(s)
                sock.sendall(head_of(s, "POST", "/api/batch", MIB) + b"name,ly,vmag,type\n")
                assert answer_of(sock, 0.3) is None
                held.append(sock)
            with connect(s) as sock:
                sock.sendall(head_of(s, "POST", "/api/batch", MIB))
                answer = answer_of(sock, 3)
            assert status_of(answer) == 503, answer
            assert b"\r\nRetry-After: " in answer and b"--max-inflight" in answer
            # Of unknown length (chunked), an upload holds room for the largest: refused too.
            with connect(s) as sock:
                sock.sendall(head_of(s, "POST", "/api/batch", extra="Transfer-Encoding: chunked\r\n"))
                assert status_of(answer_of(sock, 3)) == 503
            # A small one fits beside them... and then not.
            small = b"name,ly,vmag,type\nx,8.7,-1.42,A1\n"
            held[0].close()
            held.pop(0)
            deadline = time.monotonic() + 5
            while True:
                status, _, body = upload(s, small)
                if status == 202 or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            assert status == 202, body
            check_promise(s)
        finally:
            for sock in held:
                sock.close()
        # Given back when the clients go: the largest fits again.
        deadline = time.monotonic() + 5
        while True:
            status, _, body = upload(s, b"name,ly,vmag,type\n" + b"x,8.7,-1.42,A1\n" * 60000)
            if status == 202 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        assert status == 202, body


def test_results_are_kept_compressed_and_the_oldest_make_room():
    # Results of about 0.4 MiB compressed each, within 1 MiB: the third evicts the first.
    with Server("--jobs", "2", "--max-results", str(MIB)) as s:
        catalogues = [noisy_catalogue(60, 4000, seed=i) for i in range(3)]
        jobs = []
        for c in catalogues:
            status, h, body = s.request("POST", "/api/batch", body=c, headers={"Content-Type": "text/csv"})
            assert status == 202, body
            jobs.append(h["Location"])
            assert wait_job(s, jobs[-1])[1]["state"] == "done"
        status, _, body = s.get(jobs[0] + "/result")
        assert status == 410 and b"--max-results" in body, body
        assert s.get(jobs[0])[0] == 410
        assert s.get("/api/jobs/0123456789abcdef")[0] == 404
        # The newest, as the rows came: every note once in the CSV, once in the JSON Lines.
        _, _, csv = s.get(jobs[2] + "/result?format=csv")
        _, _, lines = s.get(jobs[2] + "/result?format=json")
        notes = [line.split(b",")[4] for line in catalogues[2].splitlines()[1:]]
        assert csv.count(b"\n") == 61 and all(n in csv for n in notes)
        rows = [json.loads(l) for l in lines.splitlines()]
        assert [r["note"].encode() for r in rows] == notes
        assert {r["status"] for r in rows} == {"error"}
        # As gzip to a client that takes it: the same bytes once inflated; HEAD gives the length.
        status, headers, packed = s.get(jobs[2] + "/result?format=csv",
                                        headers={"Accept-Encoding": "br, gzip;q=0.5"})
        assert status == 200 and headers["Content-Encoding"] == "gzip"
        assert gzip.decompress(packed) == csv and len(packed) < len(csv)
        assert "Accept-Encoding" in headers["Vary"]
        for accept, length in [("gzip", len(packed)), ("gzip;q=0", len(csv)), ("identity", len(csv))]:
            status, headers, body = s.request("HEAD", jobs[2] + "/result?format=csv",
                                              headers={"Accept-Encoding": accept})
            assert (status, body, int(headers["Content-Length"])) == (200, b"", length), accept
        # A result that alone is over the total fails its job, saying why (the older ones made
        # room for it as it grew).
        status, h, body = s.request("POST", "/api/batch", body=noisy_catalogue(400, 4000, seed=9),
                                    headers={"Content-Type": "text/csv"})
        assert status == 202, body
        _, state = wait_job(s, h["Location"])
        assert state["state"] == "failed" and "--max-results" in state["problem"], state
        assert s.get(h["Location"] + "/result")[0] == 409
        assert s.get(jobs[2] + "/result")[0] == 410


def test_at_the_connection_limit_the_oldest_idle_connection_makes_room(server):
    idle = []
    try:
        for i in range(600):
            idle.append(connect(server))
            if i % 100 == 99:
                check_promise(server)
        check_promise(server)
        # The first to come were closed for the last: the server ends them, unasked.
        for sock in idle[:50]:
            sock.settimeout(2)
            assert sock.recv(1) == b""
        # A kept-alive connection that asked and waits is idle too, and the newest survive.
        last = idle[-1]
        last.sendall(f"GET /api/fields HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode())
        last.settimeout(5)
        assert last.recv(12) == b"HTTP/1.1 200"
    finally:
        for sock in idle:
            sock.close()
    check_promise(server)


def test_long_scans_leave_the_network_threads_free():
    # One network thread and one worker: twelve scans with 100,000 draws (fewer in a sanitizer
    # build, many times slower) wait their turn on the worker while a plain scan is answered
    # at once.
    with Server("--jobs", "1") as s:
        samples = "20000" if sanitized(s) else "100000"
        heavy = "/api/scan?" + urllib.parse.urlencode({**SIRIUS, "ly_error": "0.1", "samples": samples,
                                                        "format": "json"})
        statuses = []

        def ask():
            statuses.append(s.get(heavy, timeout=600)[0])

        threads = [threading.Thread(target=ask) for _ in range(12)]
        for t in threads:
            t.start()
        time.sleep(0.3)
        for _ in range(3):
            check_promise(s)
        for t in threads:
            t.join(timeout=600)
        assert statuses == [200] * 12


def test_the_memory_promise_under_every_attack_at_once():
    """The defaults, and every attack in turn on one server."""
    with Server("--jobs", "4") as s:
        check_promise(s)
        # Big bodies: a 64 MiB scan form, eight at once, each sent whole by a careless client.
        def careless():
            with connect(s) as sock:
                sock.sendall(head_of(s, "POST", "/api/scan", 64 * MIB, "application/x-www-form-urlencoded"))
                try:
                    for _ in range(64):
                        sock.sendall(b"x" * MIB)
                except (BrokenPipeError, ConnectionResetError, socket.timeout):
                    pass
        threads = [threading.Thread(target=careless) for _ in range(8)]
        for t in threads:
            t.start()
        check_promise(s)
        for t in threads:
            t.join(timeout=60)
        check_promise(s)

        # Uploads in flight: 16 catalogues of 40 MB at once. A few are taken; the rest are
        # refused before their bodies. Those taken make results of about 80 MB each.
        catalogue = noisy_catalogue(5000, 8000, seed=None)
        results = []

        def send():
            results.append(upload(s, catalogue))
        threads = [threading.Thread(target=send) for _ in range(16)]
        for t in threads:
            t.start()
        time.sleep(0.5)
        check_promise(s)
        for t in threads:
            t.join(timeout=300)
        statuses = sorted(r[0] for r in results)
        # An instrumented build may still be running the jobs of the attacks before, so that
        # every upload meets a full queue; a plain build takes a few.
        assert 503 in statuses and set(statuses) <= {202, 503}, statuses
        assert sanitized(s) or 202 in statuses, statuses
        check_promise(s)
        jobs = []
        for status, head, body in results:
            if status == 202:
                jobs.append("/api/jobs/" + json.loads(body)["job"])
        # An instrumented build's queue may have been full all along: one catalogue more once
        # it has room.
        end = time.time() + 300
        while not jobs and time.time() < end:
            status, head, body = upload(s, catalogue)
            if status == 202:
                jobs.append("/api/jobs/" + json.loads(body)["job"])
            else:
                time.sleep(1)
        for job in jobs:
            wait_job(s, job, timeout=300)
            check_promise(s)
        # Results: the oldest made room for the newest.
        kept = [job for job in jobs if s.get(job)[0] == 200]
        assert kept, jobs

        # Downloads: eight at once of the newest result, inflated on the way, read slowly.
        newest = kept[-1] + "/result?format=json"
        sizes = []

        def download(accept):
            conn = http.client.HTTPConnection(s.host, s.port, timeout=120)
            conn.request("GET", newest, headers={"Accept-Encoding": accept})
            res = conn.getresponse()
            total = 0
            while True:
                chunk = res.read(1 << 20)
                if not chunk:
                    break
                total += len(chunk)
                time.sleep(0.01)
            sizes.append((accept, res.status, total))
            conn.close()
        threads = [threading.Thread(target=download, args=(a,)) for a in ["identity"] * 6 + ["gzip"] * 2]
        for t in threads:
            t.start()
        time.sleep(0.5)
        check_promise(s)
        for t in threads:
            t.join(timeout=300)
        assert all(status == 200 for _, status, _ in sizes), sizes
        assert len({total for accept, _, total in sizes if accept == "identity"}) == 1
        check_promise(s)

        # 600 idle connections.
        idle = [connect(s) for _ in range(600)]
        check_promise(s)
        for sock in idle:
            sock.close()
        check_promise(s)
