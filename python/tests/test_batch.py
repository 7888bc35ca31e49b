"""marivolt.batch: a catalogue DataFrame in, the rows of `marivolt batch` out, in order, on
several threads, with bad rows as error rows and Ctrl-C honoured."""

import json
import os
import re
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pandas as pd
import pytest

import marivolt
from conftest import (catalogue_path, executable, needs_catalogue, needs_subcommand, run_json,
                      same_value)

STEP_VALUES = [c for c in marivolt.STEP_COLUMNS if c != "step"]

CATALOGUE = pd.DataFrame({
    "name": ["Sirius", "Alpha Cen A", "Procyon", "Altair", "Vega", "Sirius B", "Proxima",
             "hot", "Betelgeuse", "custom"],
    "ly": [8.7, None, None, None, 25.0, 8.6, 4.2, 8.7, 640, 25],
    "pc": [None, 1.3, None, None, None, None, None, None, None, None],
    "parallax_mas": [None, None, 284.56, 194.95, None, None, None, None, None, None],
    "vmag": [-1.42, 0.01, 0.37, 0.77, 0.03, 8.44, 11.13, -30, 0.42, 0.03],
    "type": ["A1", "G2", "F5", None, "A0", "A2", "M5.5", "O5", "M2", "A0"],
    "teff": [None, None, None, 7550, None, None, None, None, None, None],
    "class": ["V", "V", "IV", None, "V", "VII", "V", "I", "I", "V"],
    "structure": [3, 3, 3, 1.5, 3.5, 3, 3, 3, 3, 3],
    "range": [5, 5, 10, 5, 1, 5, 5, 5, 40, 0.1],
    "chemistry": ["schwarzschild", None, "brask", None, None, None, None, None, "4", None],
    "x": [None] * 9 + [0.7],
    "y": [None] * 9 + [0.28],
    "cno": [None] * 9 + [0.01],
})


def scan_of_row(row):
    """marivolt.scan of a catalogue row: the same star by keywords."""
    kwargs = {"cls" if k == "class" else k: v for k, v in row.items() if not pd.isna(v)}
    if "chemistry" in kwargs and kwargs["chemistry"].isdigit():
        kwargs["chemistry"] = int(kwargs["chemistry"])
    return marivolt.scan(**kwargs)


def computed(out, df):
    """The output columns after the input ones."""
    return list(out.columns[len(df.columns):])


def star_column(out, key):
    """A star column's name: prefixed star_ where the input has a column of its name."""
    return f"star_{key}" if f"star_{key}" in out.columns else key


def test_each_row_is_the_scan_of_its_star():
    out = marivolt.batch(CATALOGUE, jobs=4)
    # BATCH_COLUMNS are a light-year catalogue's; this one has twins for its other units.
    twin = re.compile(r"(zams_)?distance_(pc|parallax|parallax_mas|au)")
    assert [c.removeprefix("star_") for c in computed(out, CATALOGUE)
            if not twin.fullmatch(c)] == list(marivolt.BATCH_COLUMNS)
    assert list(out["line"]) == list(range(2, 2 + len(CATALOGUE)))
    for i, row in CATALOGUE.iterrows():
        s = scan_of_row(row)
        got = out.loc[i]
        assert got["status"] == s.status, row["name"]
        star = s.star.to_dict()
        for key in ("type", "class", "teff_k", "x", "y", "z", "mu", "cno"):
            assert got[star_column(out, key)] == star[key], (row["name"], key)
        if s.status == "luminosity_limit":
            assert all(pd.isna(got[c]) for c in STEP_VALUES), row["name"]
        else:
            for c in STEP_VALUES:
                # Empty in both where the step is undefined, or has no age (NegAge).
                assert same_value(got[c], s.steps[c][10]) or (
                    pd.isna(got[c]) and (not s.defined[10] or pd.isna(s.steps[c][10]))), (
                        row["name"], c)
            assert got["posage_steps"] == int(np.sum(s.steps["verdict"] == "PosAge"))
        assert same_value(got["zams_distance_ly"], s.zams_distance_ly)
        assert (got["zams_in_range"], got["zams_kind"]) == (s.zams_in_range, s.zams_kind)
        assert same_value(got["zams_side"], s.zams_side)
    # The catalogue's own columns come first, as they were.
    for column in CATALOGUE.columns:
        pd.testing.assert_series_equal(out[column], CATALOGUE[column])


def test_order_and_index_are_kept_on_many_threads():
    rng = np.random.default_rng(7)
    n = 240
    df = pd.DataFrame({
        "ly": rng.uniform(2, 60, n),
        "vmag": rng.uniform(-1.5, 9, n),
        "type": rng.choice(["A1", "G2", "K5", "F0", "B8", "M2"], n),
        "class": rng.choice(["V", "III", "IV"], n),
    }, index=rng.permutation(n) * 3)
    one = marivolt.batch(df, jobs=1)
    many = marivolt.batch(df, jobs=8)
    pd.testing.assert_frame_equal(one, many)
    assert list(many.index) == list(df.index)
    pd.testing.assert_series_equal(many["ly"], df["ly"])


def test_text_cells_are_read_as_a_catalogue_file_reads_them():
    numbers = marivolt.batch(CATALOGUE)
    text = CATALOGUE.astype(object).where(CATALOGUE.notna(), None)
    text = text.apply(lambda col: col.map(lambda v: None if v is None else str(v)))
    as_text = marivolt.batch(text)
    for c in computed(numbers, CATALOGUE):
        pd.testing.assert_series_equal(numbers[c], as_text[c])


# (cells changed in the Sirius row, the start of the error message)
BAD_ROWS = [
    ({"ly": "far"}, "ly: far"),
    ({"ly": "8.7abc"}, "ly: 8.7abc"),
    ({"ly": float("inf")}, "ly: inf"),
    ({"vmag": "nan"}, "vmag: nan"),
    ({"vmag": None}, "vmag:"),
    ({"ly": None}, "distance:"),
    ({"pc": 3}, "distance:"),
    ({"type": "Q1"}, "type: Q1"),
    ({"class": "IX"}, "class: IX"),
    ({"structure": 2}, "structure: 2"),
    ({"range": 7}, "range: 7"),
    ({"chemistry": "foo"}, "chemistry: foo"),
    ({"x": 0.7}, ""),
    ({"x": 2, "y": 0.2, "cno": 0.01}, "x: 2"),
    ({"teff": 5000}, "teff: 5000"),
    ({"name": "x" * 50}, "name:"),
    ({"ly": True}, "ly: True"),
]


@pytest.mark.parametrize("changes, start", BAD_ROWS, ids=lambda v: repr(v))
def test_a_bad_row_is_an_error_row_and_the_others_are_exact(changes, start):
    base = {"name": "Sirius", "ly": 8.7, "pc": None, "vmag": -1.42, "type": "A1", "teff": None,
            "class": "V", "structure": 3, "range": 5, "chemistry": None, "x": None, "y": None,
            "cno": None}
    bad = dict(base, **changes)
    df = pd.DataFrame([base, bad, base], dtype=object)
    out = marivolt.batch(df, jobs=3)
    assert list(out["status"]) == ["ok", "error", "ok"]
    message = out["error"].iloc[1]
    assert message.startswith(start) and len(message) > len(start) + 5, message
    assert out["error"].iloc[0] is None and out["line"].iloc[1] == 3
    assert all(pd.isna(out[c].iloc[1]) for c in STEP_VALUES + ["zams_distance_ly"])
    good = marivolt.batch(pd.DataFrame([base], dtype=object))
    values = computed(out, df)[1:]  # all but `line`
    for i in (0, 2):
        pd.testing.assert_series_equal(out.iloc[i][values], good.iloc[0][values],
                                       check_names=False)


@pytest.mark.parametrize("columns, fragment", [
    (["vmag", "type"], "distance"),
    (["ly", "type"], "vmag"),
    (["ly", "vmag", "class"], "teff or type"),
    (["ly", "vmag", "type", "LY"], "twice"),
], ids=str)
def test_a_frame_that_is_not_a_catalogue_is_refused_before_any_scan(columns, fragment):
    df = pd.DataFrame([[1.0] * len(columns)], columns=columns)
    with pytest.raises(ValueError, match=fragment):
        marivolt.batch(df)


def test_bad_arguments():
    for wrong in (42, {"ly": [8.7]}, None):
        with pytest.raises(TypeError, match="DataFrame"):
            marivolt.batch(wrong)
    for jobs in (0, -2, 1.5, "8", True):
        with pytest.raises(ValueError, match="jobs"):
            marivolt.batch(CATALOGUE, jobs=jobs)
    empty = marivolt.batch(CATALOGUE.iloc[:0])
    assert len(empty) == 0 and list(empty.dtypes) == list(marivolt.batch(CATALOGUE).dtypes)


def test_ctrl_c_interrupts_a_long_batch_promptly():
    script = textwrap.dedent("""
        import sys, time
        import pandas as pd
        import marivolt
        df = pd.DataFrame({"ly": [8.7] * 200000, "vmag": [-1.42] * 200000, "type": ["A1"] * 200000})
        print("started", flush=True)
        try:
            marivolt.batch(df, jobs=2)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
            sys.exit(0)
        print("finished", flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env=os.environ)
    assert child.stdout.readline().strip() == "started"
    time.sleep(1.0)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    try:
        rest, _ = child.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        child.kill()
        pytest.fail("batch went on after Ctrl-C")
    waited = time.monotonic() - sent
    print(f"batch stopped {waited:.3f} s after SIGINT")
    assert rest.strip() == "interrupted" and child.returncode == 0
    # 200,000 rows take minutes on two threads; a stop in seconds is the interrupt at work.
    assert waited < 10


@needs_catalogue
def test_sample_catalogue_runs():
    df = pd.read_csv(catalogue_path())
    out = marivolt.batch(df)
    assert len(out) == len(df)
    assert (out["status"] == "ok").all(), out.loc[out["status"] != "ok", ["line", "error"]]


@needs_catalogue
@needs_subcommand("batch")
def test_sample_catalogue_agrees_with_the_executable():
    run, rows = run_json(["batch", str(catalogue_path()), "--format", "json", "--quiet"],
                         lines=True)
    assert run.returncode == 0, run.stderr
    df = pd.read_csv(catalogue_path(), dtype=str, keep_default_na=False)
    out = marivolt.batch(df)
    assert len(rows) == len(out)
    for i, row in enumerate(rows):
        assert list(row) == list(out.columns)
        for key in computed(out, df):
            assert same_value(out[key].iloc[i], row.get(key)), (i, key, out[key].iloc[i],
                                                                row.get(key))
