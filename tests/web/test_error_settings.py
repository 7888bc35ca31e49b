"""A catalogue job's error settings: /api/batch?samples=&seed=&quantiles= run the rows with error
cells as `marivolt batch --samples --seed --quantiles` does, byte for byte; a refused setting
is a 400 naming it; serve --max-samples bounds a row's draws as it bounds a scan's; a seed is
a whole number written exactly, or refused."""

import json
import os
import tempfile
import time

import pytest

from server import Server, run

CATALOGUE = (b"name,ly,ly_error,vmag,vmag_error,type\n"
             b"Sirius,8.6,0.04,-1.46,0.01,A1\n"
             b"Vega,25.04,0.07,0.03,,A0\n"
             b"Plain,8.7,,-1.42,,A1\n")
CSV = {"Content-Type": "text/csv"}


def wait_result(server, location, timeout=120):
    end = time.time() + timeout
    while time.time() < end:
        status, _, body = server.get(location)
        assert status == 200
        if json.loads(body)["state"] not in ("queued", "running"):
            status, _, got = server.get(location + "/result?format=csv")
            assert status == 200
            return got
        time.sleep(0.05)
    raise AssertionError("job did not finish")


def command(*options):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "stars.csv")
        with open(path, "wb") as f:
            f.write(CATALOGUE)
        code, out, err = run("batch", path, "--quiet", *options)
        assert code == 0, err
        return out


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "2", "--max-samples", "100") as s:
        yield s


@pytest.mark.parametrize("query, options", [
    ("samples=50", ["--samples", "50"]),
    ("samples=20&seed=7&quantiles=2.5,50,97.5",
     ["--samples", "20", "--seed", "7", "--quantiles", "2.5,50,97.5"]),
    ("samples=100&seed=9007199254740992", ["--samples", "100", "--seed", "9007199254740992"]),
])
def test_a_jobs_error_settings_are_the_commands(server, query, options):
    status, headers, text = server.request("POST", "/api/batch?" + query, body=CATALOGUE,
                                           headers=CSV)
    assert status == 202, text
    assert wait_result(server, headers["Location"]) == command(*options)


@pytest.mark.parametrize("path, field, message", [
    ("/api/batch?samples=5", "samples", "samples: 5 is not a whole number from 10 to 1000000"),
    ("/api/batch?samples=20&seed=9007199254740993", "seed",
     "seed: 9007199254740993 is not a whole number from 0 to 9007199254740992"),
    ("/api/batch?samples=20&seed=4503599627370497.5", "seed",
     "seed: 4503599627370497.5 is not a whole number from 0 to 9007199254740992"),
    ("/api/batch?samples=20&quantiles=50,50", "quantiles", "quantiles: 50 is given twice"),
    # The server's most draws for a row: the default 1000 is above it too.
    ("/api/batch", "catalogue",
     "catalogue: samples: 1000 is more than this server draws for one row (at most 100; see "
     "serve --max-samples)"),
    ("/api/batch?samples=101", "catalogue", "catalogue: samples: 101 is more than this server"),
])
def test_a_refused_setting_is_a_400_naming_it(server, path, field, message):
    status, _, text = server.request("POST", path, body=CATALOGUE, headers=CSV)
    assert status == 400, text
    error = json.loads(text)["error"]
    assert error["field"] == field and error["message"].startswith(message), error
    # Nothing was queued: the next job is the first. It is waited for, so that the cases after
    # it meet no queue (a slow, instrumented build would fill it).
    status, headers, text = server.request("POST", "/api/batch?samples=10", body=CATALOGUE,
                                           headers=CSV)
    assert status == 202, text
    wait_result(server, headers["Location"])


def test_a_seed_a_double_would_round_is_refused_by_scan_too(server):
    for seed in ("9007199254740993", "9007199254740993.0", "9.007199254740993e15"):
        status, _, text = server.get("/api/scan?ly=8.6&vmag=-1.46&vmag_error=0.01&type=A1"
                                     "&samples=20&format=json&seed=" + seed)
        assert status == 400, text
        assert json.loads(text)["error"]["field"] == "seed"
