"""Error bars from Python: marivolt.scan's uncertainty and draws are the executable's numbers
for the same seed, marivolt.batch's error columns are those of `marivolt batch` (row 0 is the
scan), and refusals name the keyword."""

import json
import subprocess

import pandas as pd
import pytest

import marivolt
from conftest import executable

SIRIUS = dict(parallax_mas=379.21, parallax_mas_error=1.58, vmag=-1.46, vmag_error=0.01,
              teff=9940, teff_error=130, samples=120, seed=3)


def cli(*args):
    run = subprocess.run([executable(), *args], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=120)
    return run


def test_scan_uncertainty_and_draws_are_the_executables():
    s = marivolt.scan(**SIRIUS)
    run = cli("scan", "--parallax-mas", "379.21", "--parallax-mas-error", "1.58", "--vmag",
              "-1.46", "--vmag-error", "0.01", "--teff", "9940", "--teff-error", "130",
              "--samples", "120", "--seed", "3", "--format", "json", "--draws", "-", "--output",
              "/dev/null")
    assert run.returncode == 0, run.stderr
    draws = pd.read_csv(__import__("io").StringIO(run.stdout), float_precision="round_trip")
    pd.testing.assert_frame_equal(s.draws, draws)
    jsonrun = cli("scan", "--parallax-mas", "379.21", "--parallax-mas-error", "1.58", "--vmag",
                  "-1.46", "--vmag-error", "0.01", "--teff", "9940", "--teff-error", "130",
                  "--samples", "120", "--seed", "3", "--format", "json")
    assert s.uncertainty == json.loads(jsonrun.stdout)["uncertainty"]
    assert s.uncertainty["samples"] == 120 and len(s.draws) == 120
    # A fresh dict each time.
    s.uncertainty["samples"] = 0
    assert s.uncertainty["samples"] == 120
    assert marivolt.scan(ly=8.6, vmag=-1.46, teff=9940).uncertainty is None


def test_batch_error_columns_and_row_zero():
    df = pd.DataFrame(dict(ly=[8.6, 8.7, 25.04], vmag=[-1.46, -1.42, 0.03],
                           teff=[9940, 9940, 9602], ly_error=[0.04, None, 0.07],
                           vmag_error=[0.01, None, 0.01], teff_error=[130, None, 180]))
    out = marivolt.batch(df, samples=50, seed=9, quantiles=[2.5, 50, 97.5], jobs=3)
    again = marivolt.batch(df, samples=50, seed=9, quantiles=[2.5, 50, 97.5], jobs=1)
    pd.testing.assert_frame_equal(out, again)
    s = marivolt.scan(ly=8.6, ly_error=0.04, vmag=-1.46, vmag_error=0.01, teff=9940,
                      teff_error=130, samples=50, seed=9)
    for q in ("luminosity_lsun", "zams_distance_ly"):
        assert out[f"{q}_q97_5"][0] == s.uncertainty["quantities"][q]["q97_5"]
    assert pd.isna(out["luminosity_lsun_q50"][1])
    assert out["luminosity_lsun_q50"][2] != out["luminosity_lsun_q50"][0]


@pytest.mark.parametrize("kwargs, message", [
    (dict(ly=8.6, vmag=-1.46, teff=9940, pc_error=0.1),
     r"^pc_error: 0.1 needs the distance pc, but the distance is given as ly$"),
    (dict(ly=8.6, vmag=-1.46, teff=9940, vmag_error=-1), r"^vmag_error: -1 is not a finite"),
    (dict(ly=8.6, vmag=-1.46, teff=9940, ly_error=1, samples=5), r"^samples: 5 is not a whole"),
    (dict(ly=8.6, vmag=-1.46, teff=9940, seed=2), r"^seed: 2 needs an error field"),
])
def test_refusals_name_the_keyword(kwargs, message):
    with pytest.raises(ValueError, match=message):
        marivolt.scan(**kwargs)


def test_batch_refusals():
    df = pd.DataFrame(dict(ly=[8.6], vmag=[-1.46], teff=[9940]))
    with pytest.raises(ValueError, match="^samples: needs an error column"):
        marivolt.batch(df, samples=100)
    with pytest.raises(ValueError, match="quantiles: 101 is not a percentile"):
        marivolt.batch(df.assign(ly_error=[0.1]), quantiles=[50, 101])
