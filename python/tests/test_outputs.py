"""marivolt.outputs(): the output quantities, the same list as `marivolt fields --outputs
--format json`; the star's and the ZAMS quantities of it are properties of Star and Scan."""

import json
import subprocess

import marivolt
from conftest import executable, needs_subcommand

BASE = dict(ly=8.7, vmag=-1.42, type="A1", chemistry="schwarzschild")


@needs_subcommand("fields")
def test_outputs_are_the_executables_list():
    run = subprocess.run([executable(), "fields", "--outputs", "--format", "json"],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60,
                         check=True)
    assert marivolt.outputs() == json.loads(run.stdout)


TWIN_SUFFIXES = ("_pc", "_parallax", "_parallax_mas", "_au")


def test_step_columns_and_properties_come_from_the_list():
    table = [o for o in marivolt.outputs() if not o["name"].endswith(TWIN_SUFFIXES)]
    assert list(marivolt.STEP_COLUMNS) == [o["name"] for o in table if o["section"] == "step"]
    assert list(marivolt.ALL_STEP_COLUMNS) == [o["name"] for o in table
                                               if o["section"] == "step_all"]
    scan = marivolt.scan(**BASE)
    star = scan.star
    for o in table:
        if "python" not in o["where"]:
            continue
        if o["section"] == "star":
            name = "cls" if o["name"] == "class" else o["name"]
            assert getattr(type(star), name).__doc__ == o["meaning"], name
        elif o["section"] == "zams":
            assert getattr(type(scan), o["name"]).__doc__ == o["meaning"], o["name"]
    # Values checked by hand: Sirius as an A1 V star (the type table's 10265 K), Schwarzschild.
    assert (star.cls, star.teff_k, star.x, star.teff_given) == ("V", 10265.0, 0.75, False)
    assert (star.name, star.distance_ly, star.chemistry) == ("star", 8.7, "schwarzschild")
    assert scan.zams_kind == "crossing" and scan.zams_side in ("in", "nearer", "farther")
    assert scan.zams_in_range == (scan.zams_side == "in")
    assert 0 < scan.zams_distance_ly < 1000 * 8.7
