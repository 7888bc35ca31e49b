"""Catalogue files as they are downloaded: one set of stars written as plain CSV, as VizieR's
ASU-TSV (a fixture in its layout), as the Gaia archive's ECSV (gzip-compressed, null for
missing values), as VOTables (TABLEDATA, BINARY, BINARY2) and as a FITS table, by astropy, and
each compressed by gzip, bzip2, xz and zstd: `marivolt batch` gives the rows of the CSV, byte
for byte in every computed column, and `marivolt.batch` gives the same numbers from the files
and from astropy Tables."""

import csv
import io
import pathlib
import shutil
import subprocess
import warnings

import numpy as np
import pytest

from conftest import REPO, executable

pytest.importorskip("astropy")
import astropy.units as u  # noqa: E402
from astropy.io.votable import from_table  # noqa: E402
from astropy.table import MaskedColumn, Table  # noqa: E402

import marivolt  # noqa: E402

pytestmark = pytest.mark.skipif(executable() is None, reason="no marivolt executable")

# HIP, name, Vmag, Plx (mas), e_Plx (mas), SpType: the values of tests/fixtures/hipparcos.tsv.
# Alpha Cen A has no magnitude (a row error naming the column), Betelgeuse no parallax error.
STARS = [
    (32349, "Sirius", -1.44, 379.21, 1.58, "A1V"),
    (91262, "Vega", 0.03, 130.23, 0.36, "A0V"),
    (97649, "Altair", 0.76, 194.95, 0.57, "A7V"),
    (37279, "Procyon", 0.40, 284.56, 1.26, "F5IV-V"),
    (24436, "Rigel", 0.18, 3.78, 0.34, "B8Ia"),
    (71683, "alf Cen A", None, 742.12, 1.40, "G2V"),
    (27989, "Betelgeuse", 0.45, 7.63, None, "M2Ib"),
]
FIXTURE = REPO / "tests" / "fixtures" / "hipparcos.tsv"
TOOLS = {"gz": ["gzip", "-k"], "bz2": ["bzip2", "-k"], "xz": ["xz", "-k"], "zst": ["zstd", "-q", "-k"]}
SAMPLES = ["--samples", "40"]


def column(values, unit=None, dtype=None):
    mask = [v is None for v in values]
    filled = [0 if v is None else v for v in values]
    return MaskedColumn(np.array(filled, dtype=dtype), mask=mask, unit=unit)


def vizier_table(vmag_dtype=np.float64):
    """The stars under VizieR's names and units."""
    t = Table()
    t["HIP"] = np.array([s[0] for s in STARS], dtype=np.int32)
    t["Vmag"] = column([s[2] for s in STARS], u.mag, vmag_dtype)
    t["Plx"] = column([s[3] for s in STARS], u.mas)
    t["e_Plx"] = column([s[4] for s in STARS], u.mas)
    t["SpType"] = [s[5] for s in STARS]
    return t


def write_plain(folder):
    """The stars as plain CSV, without units: the fields' own names say them."""
    path = folder / "stars.csv"
    with open(path, "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["name", "Vmag", "parallax_mas", "parallax_mas_error", "SpType"])
        for _, name, vmag, plx, e_plx, sptype in STARS:
            out.writerow([name, "" if vmag is None else repr(vmag), repr(plx),
                          "" if e_plx is None else repr(e_plx), sptype])
    return path


def write_forms(folder):
    """Every form of the stars, by its name."""
    forms = {}
    forms["csv"] = write_plain(folder)
    forms["vizier"] = folder / "hipparcos.tsv"
    shutil.copy(FIXTURE, forms["vizier"])

    gaia = Table()
    gaia["source_id"] = np.array([4472832130942575872 + s[0] for s in STARS], dtype=np.int64)
    gaia["Vmag"] = column([s[2] for s in STARS], u.mag)
    gaia["parallax"] = column([s[3] for s in STARS], u.mas)
    gaia["parallax_error"] = column([s[4] for s in STARS], u.mas)
    gaia["sp_type"] = [s[5] for s in STARS]
    ecsv = folder / "gaia.ecsv"
    gaia.write(ecsv, format="ascii.ecsv", delimiter=",")
    # The archive writes null where astropy leaves a cell empty.
    lines = ecsv.read_text().splitlines()
    rows = [",".join(c if c != "" else "null" for c in line.split(","))
            if not line.startswith("#") else line for line in lines]
    ecsv.write_text("\n".join(rows) + "\n")
    assert "null" in ecsv.read_text()
    forms["ecsv"] = ecsv

    for layout in ("tabledata", "binary", "binary2"):
        path = folder / f"stars-{layout}.vot"
        from_table(vizier_table()).to_xml(str(path), tabledata_format=layout)
        forms[f"votable-{layout}"] = path
    # FITS as Hipparcos keeps it: the magnitude a float32 (E) column.
    fits = folder / "stars.fits"
    vizier_table(np.float32).write(fits, format="fits")
    forms["fits"] = fits
    for name, path in list(forms.items()):
        if name == "csv":
            continue
        for ext, tool in TOOLS.items():
            subprocess.run([*tool, str(path)], check=True)
            forms[f"{name}.{ext}"] = path.with_name(path.name + "." + ext)
    return forms


@pytest.fixture(scope="module")
def forms(tmp_path_factory):
    return write_forms(tmp_path_factory.mktemp("forms"))


def run_batch(path, *more, samples=True):
    run = subprocess.run([executable(), "batch", str(path), *(SAMPLES if samples else []), *more],
                         capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
    return run, list(csv.reader(io.StringIO(run.stdout)))


def computed(rows):
    """The rows from the status column on: what the program computed of each."""
    at = rows[0].index("status")
    return [row[at:] for row in rows]


def test_the_fixture_holds_the_stars():
    rows = [line.split("\t") for line in FIXTURE.read_text().splitlines()
            if line and not line.startswith("#")][3:]
    assert [(int(r[0]), r[1].strip(), r[2].strip(), r[3].strip(), r[4].strip()) for r in rows] == [
        (s[0], "" if s[2] is None else f"{s[2]:.2f}", f"{s[3]:.2f}",
         "" if s[4] is None else f"{s[4]:.2f}", s[5]) for s in STARS]


FORMS = ["vizier", "ecsv", "votable-tabledata", "votable-binary", "votable-binary2", "fits"]


@pytest.mark.parametrize("form", FORMS + [f"{f}.{e}" for f in FORMS for e in TOOLS])
def test_every_form_gives_the_rows_of_the_csv(forms, form):
    plain, expected = run_batch(forms["csv"])
    assert plain.returncode == 1, plain.stderr  # alpha Cen A: no magnitude
    run, rows = run_batch(forms[form])
    assert run.returncode == 1, run.stderr
    assert computed(rows) == computed(expected)
    # Alpha Cen A's error names the column as the file does, the same in each.
    error = rows[0].index("error")
    assert rows[6][error].startswith("Vmag: missing"), rows[6][error]
    # The row parallaxes in mas became parallax_mas, said once on standard error.
    assert "distance_parallax_mas" in rows[0]
    notes = [line for line in run.stderr.splitlines() if "columns:" in line]
    assert len(notes) == 1 and "-> parallax_mas (unit mas)" in notes[0], run.stderr


def test_a_parallax_without_a_unit_is_in_arcsec_and_an_unknown_unit_is_refused(tmp_path):
    bare = tmp_path / "bare.csv"
    bare.write_text("name,parallax,Vmag,SpType\nSirius,0.37921,-1.44,A1V\n")
    run, rows = run_batch(bare, samples=False)
    assert run.returncode == 0, run.stderr
    assert "distance_parallax" in rows[0] and "distance_parallax_mas" not in rows[0]
    t = vizier_table()
    t["Plx"].unit = u.deg
    t.write(tmp_path / "deg.fits", format="fits")
    run, _ = run_batch(tmp_path / "deg.fits")
    assert run.returncode == 2
    assert "the column Plx is in deg, a unit parallax is not given in (arcsec or mas" in run.stderr
    assert run.stdout == ""
    # --map says what the column is where its name does not.
    t = vizier_table()
    t.rename_column("Plx", "pi_hip")
    t.write(tmp_path / "pi.fits", format="fits")
    run, _ = run_batch(tmp_path / "pi.fits")
    assert run.returncode == 2 and "no distance column" in run.stderr
    run, rows = run_batch(tmp_path / "pi.fits", "--map", "pi_hip=parallax_mas")
    assert run.returncode == 1, run.stderr
    assert computed(rows) == computed(run_batch(write_plain(tmp_path))[1])


def same(cli_cell, value):
    """A cell of the command's CSV and a value of marivolt.batch: the same double, flag or
    text (an empty cell against None, NaN or <NA>)."""
    import pandas as pd
    if cli_cell == "":
        return value is None or value is pd.NA or (isinstance(value, float) and np.isnan(value))
    if cli_cell in ("true", "false"):
        return bool(value) == (cli_cell == "true")
    try:
        return float(cli_cell) == float(value)
    except (TypeError, ValueError):
        return cli_cell == value


@pytest.mark.parametrize("form", ["csv", "vizier", "ecsv.gz", "votable-binary2", "fits.xz"])
def test_python_batch_of_a_file_is_the_command(forms, form):
    _, rows = run_batch(forms[form])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the columns' mapping, as the command notes it
        frame = marivolt.batch(str(forms[form]), samples=40)
    header = rows[0]
    for i, name in enumerate(header):
        if i < header.index("line"):
            continue
        for r, row in enumerate(rows[1:]):
            assert same(row[i], frame[name].iloc[r]), (name, r, row[i], frame[name].iloc[r])


@pytest.mark.parametrize("form", ["fits", "votable-binary", "votable-tabledata"])
def test_python_batch_of_an_astropy_table_is_the_command(forms, form):
    path = forms[form]
    table = Table.read(path, format="votable") if form.startswith("votable") else Table.read(path)
    _, rows = run_batch(path)
    frame = marivolt.batch(table, samples=40)
    header = rows[0]
    for i, name in enumerate(header):
        if i <= header.index("line"):  # the Table has no lines: numbered from 2
            continue
        for r, row in enumerate(rows[1:]):
            assert same(row[i], frame[name].iloc[r]), (name, r, row[i], frame[name].iloc[r])


def test_read_catalogue_reads_every_form_with_its_units(forms):
    for form in ("vizier", "ecsv.zst", "votable-tabledata.bz2", "fits.gz"):
        with pytest.warns(UserWarning, match="parallax_mas"):
            frame = marivolt.read_catalogue(forms[form])
        assert len(frame) == len(STARS)
        plx = [c for c in frame.columns if c.lower() in ("plx", "parallax")][0]
        assert list(frame[plx]) == [f"{s[3]:g}" if form.startswith(("ecsv", "fits", "votable"))
                                    else f"{s[3]:.2f}" for s in STARS]
        assert frame.attrs["units"][plx] == "mas"
        vmag = list(frame["Vmag"])
        assert vmag[5] is None
        # The float32 magnitudes of FITS read as their shortest decimals: 0.4, not 0.4000000059604645.
        if form.startswith("fits"):
            assert vmag[3] == "0.4" and vmag[0] == "-1.44"
