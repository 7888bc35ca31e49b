"""marivolt.scan and marivolt.model_at: the values of the engine, the same as the executable's."""

import math
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import marivolt
from conftest import executable, needs_subcommand, run_json, same_value

SIRIUS = dict(ly=8.7, vmag=-1.42, type="A1", cls="V", chemistry="schwarzschild")

# Stars for the comparison with `marivolt scan --format json`: every distance unit, a
# temperature, the giant fallback, each structure and range, custom chemistry, a chemistry by
# number, a luminosity stop and an undefined model.
STARS = [
    SIRIUS,
    dict(pc=1.3, vmag=0.01, type="G2", cls="V", name="Alpha Cen A"),
    dict(parallax=0.3792, vmag=0.37, type="F5", cls="IV", chemistry="brask"),
    dict(parallax_mas=101.95, vmag=0.77, teff=7550, structure=1.5, range=10),
    dict(au=550147, vmag=-1.42, type="A1", range=0.1, structure=3.5),
    dict(ly=640, vmag=0.42, type="M2", cls="I", chemistry=4, range=40),
    dict(ly=25, vmag=0.03, type="A0", cls="V", x=0.7, y=0.28, cno=0.01, range=1),
    dict(ly=8.6, vmag=8.44, type="A2", cls="VII", name="Sirius B"),
    dict(ly=4.2, vmag=11.13, type="M5.5", cls="V"),
    dict(ly=10, vmag=2, type="V"),
    dict(ly=8.7, vmag=-30, type="O5", cls="I"),
    dict(ly=8.7, vmag=1, teff=1e300),
]


def cli_args(kwargs):
    args = []
    for key, value in kwargs.items():
        option = {"cls": "class", "parallax_mas": "parallax-mas"}.get(key, key)
        args += [f"--{option}", str(value)]
    return args


def test_sirius_scan():
    s = marivolt.scan(**SIRIUS)
    assert s.status == "ok"
    assert list(s.steps) == list(marivolt.STEP_COLUMNS)
    assert all(len(a) == 20 for a in s.steps.values())
    assert s.steps["step"].dtype == np.int64 and list(s.steps["step"]) == list(range(20))
    assert s.steps["nuclear_ratio"].dtype == np.float64
    assert s.steps["white_dwarf"].dtype == np.bool_
    # The nominal distance is step 10; the steps run from far to near by 0.5 % of it.
    assert s.steps["distance_ly"][10] == 8.7
    assert np.all(np.diff(s.steps["distance_ly"]) < 0)
    assert set(s.steps["verdict"]) == {"NegAge"}
    assert round(s.zams_distance_ly, 2) == 7.79
    assert (s.zams_in_range, s.zams_kind, s.zams_side) == (False, "crossing", "nearer")
    assert s.zams_note == "ZAMS distance 7.79 ly (outside the scanned range, nearer)"
    text = repr(s)
    assert "A1" in text and "8.7" in text and "7.79" in text
    star = s.star
    assert (star.type, star.cls, star.teff_k, star.x, star.y, star.chemistry) == (
        "A1", "V", 10265.0, 0.75, 0.23, "schwarzschild")


def test_to_pandas_has_the_steps_and_marks_undefined_flags():
    frame = marivolt.scan(**SIRIUS).to_pandas()
    assert list(frame.columns) == list(marivolt.STEP_COLUMNS) and len(frame) == 20
    assert frame["red_giant"].dtype == "boolean"
    undefined = marivolt.scan(ly=8.7, vmag=1, teff=1e300)
    assert undefined.status == "model_undefined"
    frame = undefined.to_pandas()
    bad = ~undefined.defined
    assert bad.any()
    assert frame.loc[bad, "white_dwarf"].isna().all()
    assert frame.loc[bad, "nuclear_ratio"].isna().all()
    assert frame.loc[bad, "verdict"].isna().all()
    assert frame["distance_ly"].notna().all()


def test_luminosity_limit_is_a_status_with_no_steps():
    s = marivolt.scan(ly=8.7, vmag=-30, type="O5", cls="I")
    assert s.status == "luminosity_limit"
    assert all(len(a) == 0 for a in s.steps.values())
    assert s.stop_luminosity_lsun > 1e7
    assert s.zams_kind == "limit" and s.zams_distance_ly is None
    assert len(s.to_pandas()) == 0
    # The report stops after the first lines of the stopping step, as the dialogue's does.
    report = s.report()
    assert report.startswith("MARIVOLT Stellar Distance Scanner")
    assert "Model=0:" in report and "Model=1:" not in report
    assert "L/Lsun = 1.366003e+14" in report


def test_model_at_a_step_distance_is_that_step():
    s = marivolt.scan(**SIRIUS)
    for j in (0, 10, 19):
        one = marivolt.model_at(s.star, float(s.steps["distance_ly"][j]))
        assert one["step"] == -1 and one["status"] == "ok"
        for column in marivolt.STEP_COLUMNS[1:]:
            want = s.steps[column][j]
            if one[column] is None:  # no age (NegAge): None here, NaN in the array
                assert column == "age_yr" and np.isnan(want), (j, column)
            else:
                assert one[column] == want, (j, column)


def test_model_at_straddles_one_across_the_zams_bracket():
    for kwargs in (SIRIUS, dict(ly=4.37, vmag=0.01, type="G2")):
        s = marivolt.scan(**kwargs)
        assert s.zams_kind in ("crossing", "jump")
        a, b = s.zams_bracket_ly
        assert a == s.zams_distance_ly and a < b
        ra = marivolt.model_at(s.star, a)["nuclear_ratio"] - 1
        rb = marivolt.model_at(s.star, b)["nuclear_ratio"] - 1
        assert ra * rb <= 0, (kwargs, ra, rb)


def test_model_at_refuses_what_is_not_a_distance():
    star = marivolt.star(**SIRIUS)
    for bad in (0, -1, math.nan, math.inf, 10**400):
        with pytest.raises(ValueError, match="distance_ly"):
            marivolt.model_at(star, bad)
    for bad in ("8.7", None, True):
        with pytest.raises(TypeError, match="distance_ly"):
            marivolt.model_at(star, bad)
    with pytest.raises(TypeError, match="star"):
        marivolt.model_at(None, 8.7)
    with pytest.raises(TypeError, match="star"):
        marivolt.model_at(SIRIUS, 8.7)


def test_report_is_the_dialogue_report(tmp_path):
    """The same star typed into the interactive program leaves the same marivolt.txt."""
    exe = executable()
    if exe is None:
        pytest.skip("no marivolt executable (MARIVOLT_EXE)")
    answers = "2\n1\n8.7\nSirius_CMa\n0\n-1.42\n2\nA\n1\n8\n1\n1\n3\n"
    run = subprocess.run([exe], input=answers, text=True, capture_output=True, cwd=tmp_path,
                         timeout=60)
    assert run.returncode == 0
    dialogue = (tmp_path / "marivolt.txt").read_text()
    s = marivolt.scan(**SIRIUS, name="Sirius_CMa")
    assert s.report() == dialogue


def test_scans_in_threads_equal_scans_alone():
    from concurrent.futures import ThreadPoolExecutor

    stars = [k for k in STARS if k.get("vmag") != -30]
    alone = [marivolt.scan(**k).to_pandas() for k in stars]
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda k: marivolt.scan(**k).to_pandas(), stars * 4))
    for i, frame in enumerate(together):
        pd.testing.assert_frame_equal(frame, alone[i % len(stars)])


@needs_subcommand("scan")
@pytest.mark.parametrize("kwargs", STARS, ids=lambda k: " ".join(cli_args(k)))
def test_scan_agrees_with_the_executable(kwargs):
    run, document = run_json(["scan", "--format", "json", *cli_args(kwargs)])
    assert run.returncode in (0, 1), run.stderr
    s = marivolt.scan(**kwargs)
    assert s.status == document["status"]
    star = s.star.to_dict()
    for key, value in document["star"].items():
        assert same_value(star[key], value), key
    assert len(document["steps"]) == len(s.steps["step"])
    for j, step in enumerate(document["steps"]):
        for key, value in step.items():
            assert same_value(s.steps[key][j], value) or (
                key in ("white_dwarf", "red_dwarf", "red_giant") and value is None
                and not s.defined[j]), (j, key, s.steps[key][j], value)
    zams = document["zams"]
    assert same_value(s.zams_distance_ly, zams["distance_ly"])
    assert (s.zams_in_range, s.zams_kind, s.zams_side, s.zams_note) == (
        zams["in_range"], zams["kind"], zams["side"], zams["note"])


def test_stars_and_scans_pickle_as_the_same_values():
    import pickle

    for kwargs in STARS:
        s = marivolt.scan(**kwargs)
        star = pickle.loads(pickle.dumps(s.star))
        assert repr(star) == repr(s.star) and star.to_dict() == s.star.to_dict()
        again = pickle.loads(pickle.dumps(s))
        pd.testing.assert_frame_equal(again.to_pandas(), s.to_pandas())
        assert (again.status, again.zams_bracket_ly) == (s.status, s.zams_bracket_ly)


@needs_subcommand("scan")
@pytest.mark.parametrize("distance", [{"pc": 2.6687}, {"parallax": 0.379},
                                      {"parallax_mas": 379.21}, {"au": 550147}],
                         ids=lambda d: next(iter(d)))
def test_distances_come_back_in_the_unit_given_with_every_column(distance):
    kwargs = {**distance, "vmag": -1.42, "type": "A1"}
    (field, given), = distance.items()
    twin = f"distance_{field}"
    s = marivolt.scan(**kwargs, columns="all")
    run, document = run_json(["scan", "--format", "json", "--columns", "all", *cli_args(kwargs)])
    assert run.returncode == 0, run.stderr
    assert s.steps[twin][10] == given and s.star.to_dict()[twin] == given
    assert s.zams_distance == document["zams"][twin]
    assert list(s.steps) == [k for k in document["steps"][0]]
    assert list(s.to_pandas().columns) == list(s.steps)
    for j, step in enumerate(document["steps"]):
        for key, value in step.items():
            assert same_value(s.steps[key][j], value), (j, key)
    assert set(marivolt.ALL_STEP_COLUMNS) <= set(s.steps)
    assert marivolt.model_at(s.star, float(s.steps["distance_ly"][3]))[twin] == s.steps[twin][3]


def test_no_age_is_nan_and_red_dwarf_is_the_region():
    s = marivolt.scan(**SIRIUS, range=20)
    neg = s.steps["verdict"] == "NegAge"
    assert neg.any() and (~neg).any()
    assert np.isnan(s.steps["age_yr"][neg]).all() and not np.isnan(s.steps["age_yr"][~neg]).any()
    m9 = marivolt.scan(ly=10, vmag=18, type="M9")
    assert m9.steps["red_dwarf"].all() and not m9.steps["white_dwarf"].any()
    assert "Red White" not in m9.report()


def test_columns_is_default_or_all():
    assert list(marivolt.scan(**SIRIUS).steps) == list(marivolt.STEP_COLUMNS)
    with pytest.raises(ValueError, match="columns: 'some' is not one of 'default', 'all'"):
        marivolt.scan(**SIRIUS, columns="some")
    with pytest.raises(TypeError, match="columns: expected"):
        marivolt.scan(**SIRIUS, columns=1)
    rows = marivolt.batch([{"pc": 2.6687, "vmag": -1.42, "type": "A1"}], columns="all")
    s = marivolt.scan(pc=2.6687, vmag=-1.42, type="A1", columns="all")
    for column in ("distance_pc", *marivolt.ALL_STEP_COLUMNS):
        assert same_value(rows[column][0], s.steps[column][10]), column
    assert same_value(rows["zams_distance_pc"][0], s.zams_distance)
