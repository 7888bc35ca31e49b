"""Every bound of the field table, from the table itself: a value just outside it (the next
double past an included end, the end itself for an excluded one) is refused by scan, batch,
the Python module and the web with the same words; one just inside is accepted."""

import csv
import io
import json
import math
import os
import subprocess
import sys
import urllib.parse

import pytest

import marivolt

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from server import Server  # noqa: E402

EXE = os.environ.get("MARIVOLT_EXE", "marivolt")
FIELDS = {f["name"]: f for f in marivolt.fields()}
RULES = json.loads(subprocess.run([EXE, "fields", "--rules", "--format", "json"],
                                  capture_output=True, check=True).stdout)
DISTANCES = RULES["distance"]["fields"]
PAIRS = RULES["errors"]["pairs"]
# The settings of a whole run: options and keywords, not catalogue columns.
RUN_SETTINGS = RULES["draws"]["fields"]
# The ways to the magnitude, each with the field that goes with it (gmag with bp_rp).
MAGNITUDES = RULES["magnitude"]["fields"]
PARTNERS = {r["fields"][0]: r["fields"][1] for r in RULES.values() if r["kind"] == "goes_with"}
PLAIN = {"gmag": 5.0, "bp_rp": 1.0, "btmag": 6.0, "vtmag": 5.5, "av": 1.0}


def text(value):
    """A number as the engine writes it back (shortest form, whole numbers in digits)."""
    if value == math.trunc(value) and abs(value) < 1e16:
        return str(int(value))
    return repr(value)


def star(name, value):
    """The plainest star with `name` given as `value`, and what the field needs beside it."""
    fields = {"ly": 8.7, "vmag": -1.42, "type": "A1"}
    if name in DISTANCES:
        del fields["ly"]
    if name == "teff":
        del fields["type"]
    if name in ("x", "y", "cno"):
        # A composition that stays one for the field's whole range: Z = 1 - X - Y >= CNO.
        fields.update({"x": 0.7, "y": 0.0, "cno": 0.0} if name != "x" else {"x": 0, "y": 0, "cno": 0})
    if name in PAIRS:
        of = PAIRS[name][0]
        if of in DISTANCES:
            fields.pop("ly", None)
            fields[of] = 1.0
        elif of in PLAIN:
            fields[of] = PLAIN[of]
    # A magnitude given another way than vmag, with its partner.
    target = PAIRS[name][0] if name in PAIRS else name
    way = target if target in MAGNITUDES else next(
        (m for m in MAGNITUDES if PARTNERS.get(m) == target), None)
    if way is not None and way != "vmag":
        del fields["vmag"]
        fields[way] = PLAIN[way]
        fields[PARTNERS[way]] = PLAIN[PARTNERS[way]]
    if name in RUN_SETTINGS:
        fields["vmag_error"] = 0.01
    fields[name] = value
    return fields


def cases():
    """(field, value, outside) for each end of each number field's bounds."""
    for name, f in FIELDS.items():
        allowed = f["allowed"]
        if f["kind"] != "number" or not isinstance(allowed, dict):
            continue
        for end, toward in (("min", -math.inf), ("max", math.inf)):
            bound = allowed[end]
            if bound is None:
                continue
            bound = float(bound)
            if allowed[end + "_inclusive"]:
                yield name, math.nextafter(bound, toward), True
                yield name, bound, False
            else:
                yield name, bound, True
                yield name, math.nextafter(bound, -toward), False


CASES = list(cases())


def scan_problem(fields):
    args = ["scan", "--format", "csv"]
    for k, v in fields.items():
        args += ["--" + k.replace("_", "-"), v if isinstance(v, str) else text(v)]
    done = subprocess.run([EXE, *args], capture_output=True, text=True)
    if done.returncode != 2:
        return None
    first = done.stderr.splitlines()[0]
    assert first.startswith("marivolt scan: --"), done.stderr
    return first[len("marivolt scan: --"):]


def batch_problem(fields):
    columns = {k: v for k, v in fields.items() if k not in RUN_SETTINGS}
    options = []
    for k in RUN_SETTINGS:
        if k in fields:
            options += ["--" + k, text(fields[k])]
    catalogue = ",".join(columns) + "\n" + ",".join(
        v if isinstance(v, str) else text(v) for v in columns.values()) + "\n"
    done = subprocess.run([EXE, "batch", "-", "--quiet", *options], input=catalogue,
                          capture_output=True, text=True)
    if done.returncode == 2:  # a run setting refused as a usage error
        first = done.stderr.splitlines()[0]
        assert first.startswith("marivolt batch: --"), done.stderr
        return first[len("marivolt batch: --"):]
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    assert len(rows) == 1, done
    if rows[0]["status"] != "error":
        return None
    return rows[0]["error"]


def python_problem(fields):
    keywords = {("cls" if k == "class" else k): v for k, v in fields.items()}
    try:
        marivolt.scan(**keywords)
    except ValueError as e:
        return str(e)
    return None


def web_problem(server, fields):
    query = urllib.parse.urlencode({k: v if isinstance(v, str) else text(v)
                                    for k, v in fields.items()})
    status, _, body = server.get("/api/scan?format=csv&" + query)
    if status == 200:
        return None
    assert status == 400, body
    return json.loads(body)["error"]["message"]


@pytest.fixture(scope="module")
def server():
    with Server("--max-samples", "1000000") as s:
        yield s


def test_the_table_has_bounds_to_test():
    names = {name for name, _, _ in CASES}
    assert {"ly", "pc", "parallax", "parallax_mas", "au", "teff", "x", "y", "cno", "ly_error",
            "teff_error", "samples", "seed"} <= names


@pytest.mark.filterwarnings("ignore::UserWarning")
@pytest.mark.parametrize("name,value,outside", CASES,
                         ids=[f"{n}-{text(v)}-{'out' if o else 'in'}" for n, v, o in CASES])
def test_a_bound_is_one_refusal_everywhere(server, name, value, outside):
    fields = star(name, value)
    problems = {
        "scan": scan_problem(fields),
        "batch": batch_problem(fields),
        "python": python_problem(fields),
        "web": web_problem(server, fields),
    }
    if not outside:
        # Inside the bounds: no refusal of the value's bounds. A distance just above 0 may
        # still be refused where its conversion leaves no finite distance ("is too small").
        for front, problem in problems.items():
            assert problem is None or (name in DISTANCES and "is too small" in problem), \
                (front, problem)
        return
    # The label differs (--parallax-mas, a column as the header spells it, a keyword); the
    # value and the words after it are the same.
    expected = f"{text(value)} "
    words = set()
    for front, problem in problems.items():
        assert problem is not None, (front, fields)
        label, _, rest = problem.partition(": ")
        assert label.replace("-", "_") == name, (front, problem)
        assert rest.startswith(expected), (front, problem)
        words.add(rest)
    assert len(words) == 1, problems
