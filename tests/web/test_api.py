"""The API of `marivolt serve` against the executable: the bytes of `scan` and `batch`,
every status, the limits and the safety rules, each followed by a request that still works."""

import http.client
import json
import os
import socket
import tempfile
import time
import urllib.parse

import pytest

from server import EXE, STARS, Server, run

SIRIUS = {"name": "Sirius", "ly": "8.7", "vmag": "-1.42", "type": "A1", "class": "V",
          "chemistry": "schwarzschild"}
M5_DWARF = {"ly": "10", "vmag": "18", "type": "M5", "name": "M5 dwarf"}
STARS_CASES = [
    SIRIUS,
    {"pc": "2.64", "vmag": "0.5", "teff": "6000", "structure": "1.5"},
    {"parallax_mas": "379", "vmag": "0.4", "type": "F5", "class": "IV", "range": "10",
     "x": "0.7", "y": "0.28", "cno": "0.01", "name": "A <b> & \"c\""},
    {"ly": "1e6", "vmag": "-20", "type": "O5"},  # the luminosity limit: exit 1, still output
    {"au": "1", "vmag": "-26.74", "type": "G2", "class": "III"},
    # Validity warnings: in the JSON's "warnings", as the command gives them.
    M5_DWARF,
    # With errors: the error-bar block, the JSON's uncertainty, the picture's bands, the draws.
    {"parallax_mas": "379.21", "parallax_mas_error": "1.58", "vmag": "-1.46", "vmag_error": "0.01",
     "teff": "9940", "teff_error": "130", "samples": "200", "seed": "7", "name": "Sirius"},
]
ERRORS = ("ly_error", "pc_error", "parallax_error", "parallax_mas_error", "au_error", "vmag_error",
          "teff_error")


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "4") as s:
        yield s


def scanargs(fields):
    args = []
    for k, v in fields.items():
        args += ["--" + k.replace("_", "-"), v]
    return args


def expected(fields, fmt):
    """What `marivolt scan` writes for the star in the format."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        if fmt == "svg":
            extra = ["--plot", out, "--output", os.devnull]
        elif fmt == "draws":
            extra = ["--plot-draws", out, "--output", os.devnull]
        elif fmt == "report":
            extra = ["--report", out, "--output", os.devnull]
        else:
            extra = ["--format", fmt, "--output", out]
        code, _, err = run("scan", *scanargs(fields), *extra)
        assert code in (0, 1), err
        with open(out, "rb") as f:
            return f.read()


def check_alive(server):
    status, _, body = server.get("/api/scan?" + urllib.parse.urlencode({**SIRIUS, "format": "csv"}))
    assert status == 200 and body.startswith(b"name,step,distance_ly")


@pytest.mark.parametrize("fmt", ["json", "csv", "table", "svg", "report", "draws"])
def test_scan_is_byte_for_byte_the_command(server, fmt):
    for fields in STARS_CASES:
        if fmt == "draws" and not any(k in ERRORS for k in fields):
            continue  # refused, as the command refuses --plot-draws (see the refusals)
        want = expected(fields, fmt)
        query = urllib.parse.urlencode({**fields, "format": fmt})
        status, headers, body = server.get("/api/scan?" + query)
        assert status == 200, body
        assert body == want, (fields, fmt)
        # The same star as a form and as a JSON object (numbers as numbers).
        status, _, body = server.request("POST", "/api/scan?format=" + fmt, body=urllib.parse.urlencode(fields),
                                         headers={"Content-Type": "application/x-www-form-urlencoded"})
        assert (status, body) == (200, want)
        numbers = {k: (float(v) if k in ("ly", "pc", "vmag", "teff", "range", "vmag_error", "teff_error") else v)
                   for k, v in fields.items()}
        status, _, body = server.request("POST", "/api/scan", body=json.dumps({**numbers, "format": fmt}),
                                         headers={"Content-Type": "application/json"})
        assert (status, body) == (200, want)


@pytest.mark.parametrize("fmt", ["csv", "json"])
def test_scan_columns_all_is_the_commands(server, fmt):
    fields = {"name": "Sirius", "pc": "2.6687", "vmag": "-1.42", "type": "A1"}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        code, _, err = run("scan", *scanargs(fields), "--format", fmt, "--columns", "all",
                           "--output", out)
        assert code == 0, err
        with open(out, "rb") as f:
            want = f.read()
    status, _, body = server.get("/api/scan?" + urllib.parse.urlencode(
        {**fields, "format": fmt, "columns": "all"}))
    assert (status, body) == (200, want)
    assert b"pp_lsun" in body and b"distance_pc" in body


def test_scan_content_types_and_downloads(server):
    types = {"json": "application/json", "csv": "text/csv", "table": "text/plain",
             "svg": "image/svg+xml", "report": "text/plain", "draws": "image/svg+xml"}
    for fmt, mime in types.items():
        _, headers, _ = server.get("/api/scan?" + urllib.parse.urlencode({**STARS_CASES[-1], "format": fmt}))
        assert headers["Content-Type"].startswith(mime)
        assert headers["Cache-Control"] == "no-store"
        assert "Content-Disposition" not in headers
    _, headers, _ = server.get("/api/scan?" + urllib.parse.urlencode({**SIRIUS, "format": "csv", "download": "1"}))
    assert headers["Content-Disposition"] == 'attachment; filename="Sirius-scan.csv"'
    _, headers, _ = server.get("/api/scan?" + urllib.parse.urlencode({**STARS_CASES[-1], "format": "draws",
                                                                     "download": "1"}))
    assert headers["Content-Disposition"] == 'attachment; filename="Sirius-draws.svg"'


def test_scan_json_carries_the_validity_warnings(server):
    status, _, body = server.get("/api/scan?" + urllib.parse.urlencode({**M5_DWARF, "format": "json"}))
    assert status == 200
    assert [w["code"] for w in json.loads(body)["warnings"]] == [
        "age_beyond_universe", "mass_outside_0.08_150_msun", "white_dwarf_flag_without_class_vii"]
    status, _, body = server.get("/api/scan?" + urllib.parse.urlencode({**SIRIUS, "format": "json"}))
    assert status == 200 and json.loads(body)["warnings"] == []


@pytest.mark.parametrize("fmt", ["csv", "table", "json", "report"])
def test_scan_warnings_of_the_command_are_headers(server, fmt):
    # A CSV or a table has no room for the warnings `scan` gives on standard error: each
    # comes as a header, in the command's words and order, whatever the format.
    for star in (M5_DWARF, SIRIUS):
        _, _, err = run("scan", *scanargs(star), "--format", "csv")
        said = [l.split("warning: ", 1)[1] for l in err.decode().splitlines() if ": warning: " in l]
        conn = http.client.HTTPConnection(server.host, server.port, timeout=60)
        try:
            conn.request("GET", "/api/scan?" + urllib.parse.urlencode({**star, "format": fmt}))
            res = conn.getresponse()
            res.read()
            headers = [v for k, v in res.getheaders() if k == "X-Marivolt-Warning"]
        finally:
            conn.close()
        assert res.status == 200
        assert headers == said and (said != []) == (star is M5_DWARF)


def test_scan_note_of_the_command_is_a_header(server):
    _, _, err = run("scan", *scanargs(STARS_CASES[4]))
    note = err.decode().split("note: ", 1)[1].strip()
    _, headers, _ = server.get("/api/scan?" + urllib.parse.urlencode(STARS_CASES[4]))
    assert headers["X-Marivolt-Note"] == note


@pytest.mark.parametrize("query, field, message", [
    ("ly=8.7&vmag=abc&type=A1", "vmag", "vmag: abc is not a number (one decimal number such as 8.7, -1.42 or 2.3e+01)"),
    ("ly=8.7&vmag=1&type=A11", "type", "type: A11 "),
    ("ly=8.7&vmag=1&type=G2V&class=III", "class",
     "class: III disagrees with the class V in the type G2V: give the class once"),
    ("ly=8.7&vmag=1&type=A1&teff=5000", None, None),
    ("ly=8.7&vmag=1", None, None),
    ("vmag=1&type=A1", "distance", "distance: "),
    ("ly=8.7&pc=3&vmag=1&type=A1", "distance", "distance: "),
    ("ly=8.7&vmag=1&type=A1&structure=2.0", "structure", "structure: 2.0 is not one of"),
    ("ly=8.7&vmag=1&type=A1&colour=red", "colour", "colour: is not a field (GET"),
    ("ly=8.7&vmg=1&type=A1", "vmg", "vmg: is not a field; did you mean vmag? (GET"),
    # A catalogue's alias is not a field of the API: the field it stands for is named.
    ("ly=8.7&vmag=1&type=G2&cls=III", "cls", "cls: is not a field; did you mean class? (GET"),
    ("ly=8.7&vmag=1&spectral_type=G2", "spectral_type",
     "spectral_type: is not a field; did you mean type? (GET"),
    ("ly=8.7&vmag=1&vmag=2&type=A1", "vmag", "vmag: given more than once"),
    ("ly=8.7&vmag=1&type=A1&format=xml", "format", "format: xml is not one of"),
    ("ly=8.7&vmag=1&type=A1&format=csv&columns=some", "columns",
     "columns: some is not one of default, all"),
    # As scan refuses --columns all with the table: only CSV and JSON have those columns.
    ("ly=8.7&vmag=1&type=A1&columns=all", "columns", "columns: all is for format=csv or json only"),
    ("columns=all&ly=8.7&vmag=1&type=A1&format=table", "columns", "columns: all is for format=csv"),
    ("ly=8.7&vmag=1&type=A1&columns=all&format=svg", "columns", "columns: all is for format=csv"),
    ("ly=8.7&vmag=1&type=A1&columns=all&format=report", "columns", "columns: all is for format=csv"),
    ("ly=8.7&vmag=1&type=A1&format=draws", "format", "format: draws needs an error field"),
    ("ly=8.7&vmag=1&type=A1&samples=50&format=draws", "samples", "samples: 50 needs an error field"),
    ("ly=%zz", None, None),
    ("ly=8.7&vmag=1&type=A1&name=" + "n" * 60, "name", "name: "),
])
def test_scan_refusals_name_the_field(server, query, field, message):
    status, headers, body = server.get("/api/scan?" + query)
    assert status == 400, body
    error = json.loads(body)["error"]
    assert set(error) == {"field", "value", "problem", "message"}
    if field is not None:
        assert error["field"] == field
    if message is not None:
        assert error["message"].startswith(message), error
    assert error["message"].endswith(error["problem"])


def test_scan_teff_and_type_is_refused_in_the_engines_words(server):
    status, _, body = server.get("/api/scan?ly=8.7&vmag=1&type=A1&teff=5000")
    error = json.loads(body)["error"]
    assert status == 400 and error["field"] in ("teff", "type"), error


def test_scan_bad_bodies(server):
    cases = [
        ("application/json", "[1, 2]"),
        ("application/json", "{\"vmag\": true, \"ly\": 8.7, \"type\": \"A1\"}"),
        ("application/json", "{not json"),
    ]
    for ctype, body in cases:
        status, _, text = server.request("POST", "/api/scan", body=body, headers={"Content-Type": ctype})
        assert status == 400, (body, text)
    status, _, _ = server.request("POST", "/api/scan", body="ly=1", headers={"Content-Type": "text/plain"})
    assert status == 415
    check_alive(server)


def wait_job(server, location, timeout=120):
    end = time.time() + timeout
    while time.time() < end:
        status, _, body = server.get(location)
        assert status == 200
        state = json.loads(body)
        if state["state"] not in ("queued", "running"):
            return state
        time.sleep(0.05)
    raise AssertionError("job did not finish")


def batch_expected(fmt):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "rows")
        plot = os.path.join(tmp, "hr.svg")
        code, _, err = run("batch", STARS, "--format", "json" if fmt == "json" else "csv",
                           "--quiet", "--output", out, "--plot", plot)
        assert code in (0, 1), err
        with open(plot if fmt == "svg" else out, "rb") as f:
            return f.read()


def multipart(name, filename, content, boundary="xYzZy"):
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; filename=\"{filename}\"\r\n"
            f"Content-Type: text/csv\r\n\r\n").encode() + content + f"\r\n--{boundary}--\r\n".encode()
    return body, {"Content-Type": f"multipart/form-data; boundary={boundary}"}


def test_batch_header_notes_are_the_commands(server):
    # A column near a field's name: the command notes it on standard error, the job's answer
    # lists the same words.
    typos = os.path.join(os.environ["MARIVOLT_SOURCE"], "tests/golden/fixtures/typo-columns.csv")
    with open(typos, "rb") as f:
        catalogue = f.read()
    _, _, err = run("batch", typos)
    said = [l.split("note: ", 1)[1] for l in err.decode().splitlines() if ": note: " in l and "column" in l]
    assert len(said) >= 2
    status, _, text = server.request("POST", "/api/batch", body=catalogue, headers={"Content-Type": "text/csv"})
    assert status == 202, text
    assert json.loads(text)["notes"] == said


def test_batch_results_are_the_commands(server):
    with open(STARS, "rb") as f:
        catalogue = f.read()
    rows = catalogue.count(b"\n") - 1
    body, headers = multipart("catalogue", "stars.csv", catalogue)
    for send in [(catalogue, {"Content-Type": "text/csv"}), (body, headers)]:
        status, h, text = server.request("POST", "/api/batch", body=send[0], headers=send[1])
        assert status == 202, text
        answer = json.loads(text)
        assert answer["rows"] == rows and answer["notes"] == []
        assert h["Location"] == "/api/jobs/" + answer["job"]
        state = wait_job(server, h["Location"])
        assert state == {"state": "done", "done": rows, "total": rows, "errors": state["errors"]}
        for fmt in ["csv", "json"] + (["svg"] if send[0] is body else []):
            status, rh, got = server.get(h["Location"] + "/result?format=" + fmt)
            assert status == 200
            assert got == batch_expected(fmt), fmt
    status, rh, _ = server.get(h["Location"] + "/result?format=csv&download=1")
    assert rh["Content-Disposition"] == 'attachment; filename="stars-rows.csv"'
    status, _, _ = server.request("DELETE", h["Location"])
    assert status == 204
    assert server.get(h["Location"])[0] == 404
    assert server.get(h["Location"] + "/result")[0] == 404


@pytest.mark.parametrize("catalogue, words", [
    (b"", "empty"),
    (b"name,vmag,type\nx,1,A1\n", "no distance column"),
    (b"ly,ly,vmag,type\n1,1,1,A1\n", "named twice (columns 1 and 2)"),
])
def test_batch_unreadable_catalogue(server, catalogue, words):
    status, _, body = server.request("POST", "/api/batch", body=catalogue, headers={"Content-Type": "text/csv"})
    assert status == 400
    error = json.loads(body)["error"]
    assert error["field"] == "catalogue" and words in error["message"], error
    check_alive(server)


def test_batch_bad_uploads(server):
    cases = [
        (b"--b\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nx\r\n--b--\r\n", "multipart/form-data; boundary=b", 400),
        (b"no boundary here", "multipart/form-data; boundary=b", 400),
        (b"x", "multipart/form-data", 400),
        (b"ly,vmag,type\n1,1,A1\n", "application/octet-stream", 415),
        (b"ly,vmag,type\n1,1,A1\n", None, 415),
    ]
    for body, ctype, want in cases:
        headers = {"Content-Type": ctype} if ctype else {}
        status, _, text = server.request("POST", "/api/batch", body=body, headers=headers)
        assert status == want, (body, ctype, text)
    check_alive(server)


def big_catalogue(rows):
    return b"name,ly,vmag,type\n" + b"".join(b"s%d,8.7,-1.42,A1\n" % i for i in range(rows))


def test_jobs_wait_cancel_and_the_queue_limit():
    # One thread and long catalogues: the first runs, four wait, the sixth is refused, 503
    # with Retry-After on its header alone (the body is never sent).
    with Server("--jobs", "1") as s:
        catalogue = big_catalogue(200000)
        locations = []
        for i in range(5):
            status, h, body = s.request("POST", "/api/batch", body=catalogue, headers={"Content-Type": "text/csv"})
            assert status == 202, body
            locations.append(h["Location"])
        head = (f"POST /api/batch HTTP/1.1\r\nHost: 127.0.0.1:{s.port}\r\nContent-Type: text/csv\r\n"
                f"Content-Length: {len(catalogue)}\r\n\r\n").encode()
        answer = raw(s, head, timeout=5, shutdown=False)
        assert status_of(answer) == 503 and b"\r\nRetry-After: " in answer, answer[:300]
        assert b"4 catalogues are waiting already" in answer
        states = [json.loads(s.get(loc)[2])["state"] for loc in locations]
        assert states[0] in ("queued", "running") and states[1:] == ["queued"] * 4
        # Not done: 409 with the state.
        status, _, body = s.get(locations[0] + "/result")
        assert status == 409 and json.loads(body)["state"] in ("queued", "running")
        for loc in locations:
            assert s.request("DELETE", loc)[0] == 204
        for loc in locations:
            state = wait_job(s, loc)
            assert state["state"] == "cancelled"
            status, _, body = s.get(loc + "/result")
            assert status == 409 and json.loads(body)["state"] == "cancelled"
        # A cancelled job is removed by a second DELETE.
        assert s.request("DELETE", locations[0])[0] == 204
        assert s.get(locations[0])[0] == 404
        assert s.get("/api/jobs/0123456789abcdef")[0] == 404
        check_alive(s)


def test_paths_methods_and_headers(server):
    cases = [
        ("GET", "/nothing", 404, None),
        ("GET", "/api/jobs/NOT-AN-ID", 404, None),
        ("PUT", "/api/scan", 405, "GET, HEAD, POST"),
        ("GET", "/api/batch", 405, "POST"),
        ("POST", "/", 405, "GET, HEAD"),
        ("DELETE", "/api/fields", 405, "GET, HEAD"),
        ("POST", "/api/outputs", 405, "GET, HEAD"),
    ]
    for method, path, want, allow in cases:
        status, headers, body = server.request(method, path, body=b"" if method in ("POST", "PUT") else None,
                                               headers={"Content-Type": "text/csv"} if method == "POST" else {})
        assert status == want, (method, path, body)
        if allow:
            assert headers["Allow"] == allow
        json.loads(body)["error"]
    for path in ["/", "/app.js", "/style.css", "/api/fields", "/api/outputs", "/nothing"]:
        _, headers, _ = server.get(path)
        assert headers["Content-Security-Policy"] == "default-src 'self'; frame-ancestors 'none'"
        assert headers["X-Content-Type-Options"] == "nosniff"
        assert headers["Referrer-Policy"] == "no-referrer"
        assert not any(k.lower().startswith("access-control") for k in headers)
    status, headers, body = server.request("HEAD", "/")
    assert status == 200 and body == b"" and int(headers["Content-Length"]) > 0


def test_fields_is_the_field_table(server):
    status, headers, body = server.get("/api/fields")
    assert status == 200 and headers["Content-Type"].startswith("application/json")
    table = json.loads(body)
    names = [f["name"] for f in table]
    for name in ["ly", "pc", "parallax", "parallax_mas", "au", "vmag", "teff", "type", "class", "chemistry"]:
        assert name in names
    code, out, _ = run("fields", "--format", "json")
    if code == 0:
        assert body == out


def test_outputs_is_the_output_table(server):
    status, headers, body = server.get("/api/outputs")
    assert status == 200 and headers["Content-Type"].startswith("application/json")
    code, out, _ = run("fields", "--outputs", "--format", "json")
    assert code == 0 and body == out
    table = json.loads(body)
    # The headings the page shows, as the terminal table heads its columns.
    heading = {(o["section"], o["name"]): o["heading"] for o in table}
    assert [heading["step", n] for n in ["step", "distance_ly", "luminosity_lsun", "mass_msun",
            "radius_rsun", "central_temperature_k", "nuclear_ratio", "verdict", "age_yr"]] == [
        "step", "distance ly", "L/Lsun", "M/Msun", "R/Rsun", "Tc K", "Lnuc/Lobs", "verdict", "age yr"]
    assert [heading["row", "line"], heading["star", "name"], heading["star", "teff_k"]] == ["line", "name", "Teff K"]
    # A distance's twins take their unit's heading; the percentiles have none.
    assert heading["star", "distance_parallax_mas"] == "parallax mas"
    assert heading["step", "distance_au"] == "distance au"
    assert heading["errors", "luminosity_lsun_q16"] is None
    assert server.get("/api/outputs", headers={"Host": "evil.example"})[0] == 421
    status, _, body = server.request("HEAD", "/api/outputs")
    assert status == 200 and body == b""


@pytest.mark.parametrize("host, want", [
    ("evil.example", 421), ("evil.example:8080", 421), ("localhost.evil.example", 421),
    ("localhost", 200), ("LOCALHOST:1234", 200), ("127.0.0.1", 200), ("[::1]:80", 200),
    ("localhost:http", 421),
])
def test_host_must_name_the_server(server, host, want):
    status, _, _ = server.get("/api/fields", headers={"Host": host})
    assert status == want
    check_alive(server)


def test_allow_host_and_wildcard():
    with Server("--allow-host", "box.lan") as s:
        assert s.get("/api/fields", headers={"Host": "box.lan:9"})[0] == 200
        assert s.get("/api/fields", headers={"Host": "evil.example"})[0] == 421


def test_cross_site_changes_are_refused(server):
    with open(STARS, "rb") as f:
        catalogue = f.read()
    own = f"http://127.0.0.1:{server.port}"
    cases = [
        ({"Origin": "http://evil.example"}, 403),
        ({"Origin": "null"}, 403),
        ({"Origin": f"http://127.0.0.1:{server.port + 1}"}, 403),
        ({"Sec-Fetch-Site": "cross-site"}, 403),
        ({"Origin": own, "Sec-Fetch-Site": "same-origin"}, 202),
        ({}, 202),
    ]
    for extra, want in cases:
        status, _, body = server.request("POST", "/api/batch", body=catalogue,
                                         headers={"Content-Type": "text/csv", **extra})
        assert status == want, (extra, body)
    status, _, _ = server.request("DELETE", "/api/jobs/0123456789abcdef", headers={"Origin": "http://evil.example"})
    assert status == 403
    # Reading is not a change: the page's own GETs with a foreign Origin are still answered
    # (the browser keeps the answer from the other site).
    assert server.get("/api/fields", headers={"Origin": "http://evil.example"})[0] == 200
    # A read that costs more than a plain scan (error bars: thousands of draws) is not for
    # other sites either; the same scan without them is.
    plain = "/api/scan?" + urllib.parse.urlencode({**SIRIUS, "format": "csv"})
    heavy = "/api/scan?" + urllib.parse.urlencode({**SIRIUS, "ly_error": "0.1", "samples": "100000",
                                                    "format": "csv"})
    blank = "/api/scan?" + urllib.parse.urlencode({**SIRIUS, "ly_error": "", "format": "csv"})
    cases = [
        (heavy, {"Origin": "http://evil.example"}, 403),
        (heavy, {"Sec-Fetch-Site": "cross-site"}, 403),
        (heavy, {"Sec-Fetch-Site": "same-origin"}, 200),
        (heavy, {}, 200),
        (plain, {"Origin": "http://evil.example"}, 200),
        (plain, {"Sec-Fetch-Site": "cross-site"}, 200),
        (blank, {"Sec-Fetch-Site": "cross-site"}, 200),  # a blank error field is no error bar
    ]
    for path, extra, want in cases:
        status, _, body = server.get(path, headers=extra)
        assert status == want, (path, extra, body[:200])
    check_alive(server)


def raw(server, data, timeout=30, shutdown=True):
    """Sends bytes on a fresh connection and returns everything the server answers (without
    `shutdown`, the server must answer and close within `timeout`: a test of answering at once)."""
    with socket.create_connection((server.host, server.port), timeout=timeout) as sock:
        sock.sendall(data)
        if shutdown:
            sock.shutdown(socket.SHUT_WR)
        chunks = []
        while True:
            try:
                chunk = sock.recv(65536)
            except ConnectionResetError:
                break
            except socket.timeout:
                raise AssertionError("no answer within %s s: %r" % (timeout, b"".join(chunks)[:200]))
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


def status_of(response):
    return int(response.split(b" ", 2)[1]) if response.startswith(b"HTTP/1.") else None


def test_malformed_requests(server):
    host = f"Host: 127.0.0.1:{server.port}\r\n".encode()
    cases = [
        (b"GARBAGE\r\n\r\n", 400),
        (b"GET /api/fields HTTP/9.9\r\n" + host + b"\r\n", 400),
        (b"GET  /api/fields HTTP/1.1\r\n" + host + b"\r\n", 400),
        (b"GET api/fields HTTP/1.1\r\n" + host + b"\r\n", 400),
        (b"GET /api/fields HTTP/1.1\r\n\r\n", 400),  # no Host
        (b"GET /api/fields HTTP/1.1\r\n" + host + b"Content-Length: x\r\n\r\n", 400),
        (b"POST /api/scan HTTP/1.1\r\n" + host + b"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400),
        (b"GET /api/fields HTTP/1.1\r\n" + host + b"X: " + b"a" * 17000 + b"\r\n\r\n", 431),
    ]
    for data, want in cases:
        answer = raw(server, data)
        assert status_of(answer) == want, (data[:60], answer[:200])
        check_alive(server)
    # Answered at once, the client still connected and sending nothing more: a request line
    # that cannot be one, and a Host given twice.
    at_once = [
        b"FOO BAR BAZ\r\n",
        b"GET /api/fields HTTP/1.1 extra\r\n",
        b"GET /api/fields FTP/1.0\r\n",
        b"\x16\x03\x01\x02\x00\x01\x00",  # a TLS hello on the plain port
        b"GET /api/fields HTTP/1.1\r\n" + host + host.replace(b"127.0.0.1", b"localhost") + b"\r\n",
    ]
    for data in at_once:
        answer = raw(server, data, timeout=3, shutdown=False)
        assert status_of(answer) == 400, (data, answer[:200])
    check_alive(server)


def test_headers_over_16_kib_in_many_lines(server):
    host = f"Host: 127.0.0.1:{server.port}\r\n".encode()
    lines = b"".join(b"X-Filler-%d: %s\r\n" % (i, b"v" * 50) for i in range(64 * 1024 // 64))
    answer = raw(server, b"GET /api/fields HTTP/1.1\r\n" + host + lines + b"\r\n")
    assert status_of(answer) == 431
    check_alive(server)


def test_body_one_byte_over_the_limit():
    with Server("--max-upload", "1") as s:
        limit = 1 << 20
        head = b"name,ly,vmag,type\n"
        exact = head + b"x" * (limit - len(head) - 1) + b"\n"
        assert len(exact) == limit
        status, _, body = s.request("POST", "/api/batch", body=exact, headers={"Content-Type": "text/csv"})
        assert status == 202, body
        status, _, body = s.request("POST", "/api/batch", body=exact + b"\n", headers={"Content-Type": "text/csv"})
        assert status == 413, body
        # The same without a length in advance: chunked.
        def chunks():
            yield exact
            yield b"\n"
        status, _, body = s.request("POST", "/api/batch", body=chunks(),
                                    headers={"Content-Type": "text/csv", "Transfer-Encoding": "chunked"}, chunked=True)
        assert status == 413, body
        check_alive(s)


def test_a_slow_client_holds_nothing_and_is_cut_off(server):
    # A byte a second: the headers never complete within 10 s. Meanwhile other requests are
    # answered at once.
    sock = socket.create_connection((server.host, server.port), timeout=30)
    try:
        start = time.time()
        request = f"GET /api/fields HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nX-Slow: ".encode()
        answer = b""
        sock.settimeout(1.0)
        for i in range(30):
            try:
                sock.sendall(request[i:i + 1] if i < len(request) else b"a")
            except (BrokenPipeError, ConnectionResetError):
                break
            t0 = time.time()
            check_alive(server)
            assert time.time() - t0 < 2
            try:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
            except socket.timeout:
                pass
        elapsed = time.time() - start
        assert status_of(answer) == 408, answer[:100]
        assert b"did not arrive within the time allowed" in answer
        assert 8 < elapsed < 20, elapsed
    finally:
        sock.close()
    check_alive(server)


def test_many_connections_at_once(server):
    socks = [socket.create_connection((server.host, server.port), timeout=30) for _ in range(80)]
    try:
        request = f"GET /api/scan?ly=8.7&vmag=-1.42&type=A1&format=csv HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nConnection: close\r\n\r\n".encode()
        for s in socks:
            s.sendall(request)
        for s in socks:
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            assert status_of(data) == 200
    finally:
        for s in socks:
            s.close()


def test_log_lines(server):
    server.get("/api/fields?secret=1")
    time.sleep(0.2)
    line = [l for l in server.log if l.startswith("GET /api/fields ")][-1]
    method, path, status, ms, unit = line.split(" ")
    assert (method, path, status, unit) == ("GET", "/api/fields", "200", "ms")
    float(ms)


def test_start_and_stop():
    s = Server()
    assert s.get("/")[0] == 200
    assert s.stop() == 0
    with Server() as s:
        code, out, err = run("serve", "--port", str(s.port), timeout=30)
        assert code == 1 and out == b""
        assert b"--port %d" % s.port in err and b"in use" in err
    for args, words in [(["--host", "nowhere"], b"--host"), (["--port", "70000"], b"--port"),
                        (["--max-upload", "0"], b"--max-upload"), (["--frobnicate"], b"frobnicate"),
                        (["--prot", "8080"], b"marivolt serve: --prot: unknown option; did you mean --port?\n"),
                        (["--max-sample=10"], b"--max-sample: unknown option; did you mean --max-samples?")]:
        code, out, err = run("serve", *args, timeout=30)
        assert code == 2 and words in err, (args, err)
    code, out, err = run("serve", "--help", timeout=30)
    assert code == 0 and b"--allow-host" in out and b"/api/scan" in out
    for version in ("--version", "-V"):
        code, out, err = run("serve", version, timeout=30)
        assert code == 0 and out.startswith(b"marivolt ") and err == b"", (version, err)


def test_open_starts_the_browser_on_the_address():
    with tempfile.TemporaryDirectory() as tmp:
        opened = os.path.join(tmp, "opened")
        browser = os.path.join(tmp, "xdg-open")
        with open(browser, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$@" > "' + opened + '.part" && mv "' + opened
                    + '.part" "' + opened + '"\n')
        os.chmod(browser, 0o755)
        with Server("--open", env={**os.environ, "PATH": tmp + ":" + os.environ["PATH"]}) as s:
            deadline = time.time() + 20
            while not os.path.exists(opened) and time.time() < deadline:
                time.sleep(0.05)
            with open(opened) as f:
                assert f.read() == s.url + "\n"
        # Without a browser to start, the server says so, gives the address and keeps serving.
        empty = os.path.join(tmp, "empty")
        os.mkdir(empty)
        with Server("--open", env={**os.environ, "PATH": empty}) as s:
            assert s.get("/")[0] == 200
            deadline = time.time() + 5
            while not any("--open" in l for l in s.log) and time.time() < deadline:
                time.sleep(0.05)
            assert any("--open: cannot start xdg-open" in l and s.url in l for l in s.log), s.log

