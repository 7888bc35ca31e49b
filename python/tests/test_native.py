"""What a notebook user expects of the module: its version, keywords that forgive and explain,
astropy quantities, catalogues from a file or a list of dicts, a scan that shows itself."""

import inspect
import subprocess

import pandas as pd
import pytest

import marivolt
from conftest import REPO, executable

SIRIUS = dict(ly=8.7, vmag=-1.42, type="A1", cls="V", chemistry="schwarzschild")


def test_version_is_the_programs():
    exe = executable()
    if exe is None:
        pytest.skip("no marivolt executable")
    out = subprocess.run([exe, "--version"], capture_output=True, text=True, check=True).stdout
    assert out.splitlines()[0] == f"marivolt {marivolt.__version__}"


def test_keywords_refused_with_the_nearest_name():
    cases = [
        ({"vmg": -1.42}, "unexpected keyword argument 'vmg'; did you mean vmag?"),
        ({"class": "V"}, "the class is cls="),
        ({"Teff": 9000}, "did you mean teff?"),
        ({"parallax_ms": 379.21}, "did you mean parallax_mas?"),
        ({"zzz": 1}, "unexpected keyword argument 'zzz'"),
    ]
    for extra, message in cases:
        with pytest.raises(TypeError) as error:
            marivolt.scan(**{**SIRIUS, **extra})
        assert message in str(error.value), extra
    with pytest.raises(TypeError, match="takes 0 positional arguments"):
        marivolt.scan(8.7, -1.42)
    # help() and inspect still show every keyword of the field table.
    assert {"ly", "vmag", "cls", "teff"} <= set(inspect.signature(marivolt.scan).parameters)


def test_astropy_quantities_converted_and_checked():
    u = pytest.importorskip("astropy.units")
    plain = marivolt.star(**SIRIUS)
    same = [
        dict(SIRIUS, ly=8.7 * u.lyr),
        dict(SIRIUS, ly=8700 * u.mlyr),
    ]
    for keywords in same:
        assert marivolt.star(**keywords).distance_ly == pytest.approx(plain.distance_ly, rel=1e-12)
    by_parallax = marivolt.star(vmag=-1.42, type="A1", parallax=379.21 * u.mas)
    in_arcsec = marivolt.star(vmag=-1.42, type="A1", parallax=0.37921)
    assert by_parallax.distance_ly == pytest.approx(in_arcsec.distance_ly, rel=1e-12)
    hot = marivolt.star(ly=8.7, vmag=-1.42, teff=9940 * u.K)
    assert hot.teff_k == pytest.approx(9940)
    refused = [
        (dict(SIRIUS, ly=8.7 * u.kg), "ly: 8.7 kg cannot be converted to lyr"),
        (dict(ly=8.7, vmag=-1.42, teff=5 * u.m), "teff: 5.0 m cannot be converted to K"),
        (dict(SIRIUS, vmag=-1.42 * u.K), "vmag takes a plain number"),
        (dict(SIRIUS, ly=[8.7, 9] * u.lyr), "is an array"),
    ]
    for keywords, message in refused:
        with pytest.raises(TypeError, match=message):
            marivolt.star(**keywords)


def test_catalogue_from_a_path_a_frame_or_dicts(tmp_path):
    path = tmp_path / "stars.csv"
    path.write_text("Name,ly,vmag,type\r\nSirius,8.7,-1.42,A1\r\nVega,25,,A0\r\n")
    frame = marivolt.read_catalogue(path)
    assert list(frame.columns) == ["Name", "ly", "vmag", "type"]
    assert frame.iloc[1].tolist() == ["Vega", "25", None, "A0"]
    by_path = marivolt.batch(str(path), jobs=2)
    by_frame = marivolt.batch(frame, jobs=2)
    by_dicts = marivolt.batch([{"Name": "Sirius", "ly": 8.7, "vmag": -1.42, "type": "A1"},
                               {"Name": "Vega", "ly": 25, "vmag": None, "type": "A0"}])
    for rows in (by_path, by_dicts):
        assert rows["status"].tolist() == by_frame["status"].tolist() == ["ok", "error"]
        assert rows["zams_distance_ly"][0] == by_frame["zams_distance_ly"][0]
    with pytest.raises(TypeError, match="list of stars must hold dicts"):
        marivolt.batch([1, 2])


def test_read_catalogue_refuses_as_batch_does(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    exe = executable()
    cases = {
        "empty.csv": "",
        "novmag.csv": "name,ly,type\nSirius,8.7,A1\n",
        "twice.csv": "ly,vmag,type,LY\n8.7,-1.42,A1,1\n",
        "nofield.csv": "star;distance\nSirius;8.7\n",
        "typo.csv": "ly,vmg,type\n8.7,-1.42,A1\n",
    }
    for name, text in cases.items():
        path = tmp_path / name
        path.write_text(text)
        with pytest.raises(ValueError) as error:
            marivolt.read_catalogue(name)
        if exe is not None:
            run = subprocess.run([exe, "batch", name], cwd=tmp_path, capture_output=True,
                                 text=True)
            assert run.returncode == 2
            assert run.stderr.startswith(f"marivolt batch: {error.value}\n"), name
    with pytest.raises(FileNotFoundError):
        marivolt.read_catalogue(tmp_path / "missing.csv")
    with pytest.raises(ValueError, match="line 3: the row has 2 cells, the header 3"):
        (tmp_path / "short.csv").write_text("ly,vmag,teff\n8.7,-1.42,9000\n8.7,1\n")
        marivolt.read_catalogue(tmp_path / "short.csv")


def test_read_catalogue_takes_what_batch_takes(tmp_path):
    """Semicolons and tabs told by the header or given, names with blanks, types with their
    class; a column near a field's name warns as batch notes it."""
    semicolons = tmp_path / "semi.csv"
    semicolons.write_bytes(b"\xef\xbb\xbf Name ;LY;vmag;SpType\r\n\"A; B\";8.7;-1.42;A1 V\r\n")
    tabs = tmp_path / "tabs.tsv"
    tabs.write_text("name\tly\tvmag\ttype\tcls\nSirius\t8.7\t-1.42\tA1\tiv-v\n")
    for path, delimiter in ((semicolons, None), (semicolons, ";"), (tabs, None), (tabs, "tab"),
                            (tabs, "\t")):
        frame = marivolt.read_catalogue(path, delimiter=delimiter)
        assert len(frame.columns) in (4, 5) and frame.iloc[0, 0] in ("A; B", "Sirius")
        assert marivolt.batch(path)["status"].tolist() == ["ok"]
    assert marivolt.batch(tabs)["class"].tolist() == ["IV"]
    with pytest.raises(ValueError, match="no column of the header names a field: found"):
        marivolt.read_catalogue(semicolons, delimiter=",")
    with pytest.raises(ValueError, match=r"delimiter: \| is not one of ',', ';', tab"):
        marivolt.read_catalogue(semicolons, delimiter="|")
    typo = tmp_path / "typo.csv"
    typo.write_text("ly,vmag,type,chemsitry\n8.7,-1.42,A1,brask\n")
    with pytest.warns(UserWarning, match="chemsitry names no field.*did you mean chemistry"):
        marivolt.read_catalogue(typo)


def test_scan_shows_itself_in_a_notebook():
    scan = marivolt.scan(**dict(SIRIUS, name="<Sirius & B>"))
    html = scan._repr_html_()
    assert "&lt;Sirius &amp; B&gt;" in html and "<Sirius" not in html.replace("<svg", "")
    assert "<svg" in html and "ZAMS distance 7.79 ly" in html
    assert html.count("<tr") == 21  # the header and the twenty steps
    assert scan.svg().startswith("<?xml")
    # A star given by parallax shows it beside the light-years, and its table the twin.
    html = marivolt.scan(parallax_mas=379.21, vmag=-1.42, type="A1")._repr_html_()
    assert "8.60174 ly (parallax 379.21 mas)" in html and "distance_parallax_mas" in html


def test_plot_is_a_matplotlib_figure():
    pytest.importorskip("matplotlib")
    scan = marivolt.scan(**SIRIUS)
    figure = scan.plot()
    ax = figure.axes[0]
    assert ax.get_xlabel() == "distance (light-years)"
    x, y = ax.lines[0].get_data()
    assert list(x) == list(scan.steps["distance_ly"])
    assert list(y) == list(scan.steps["nuclear_ratio"])
    assert any("ZAMS 7.79 ly" == line.get_label() for line in ax.lines)


def test_readme_dask_example_runs_with_debians_packages(tmp_path):
    pytest.importorskip("dask.dataframe")
    import dask.dataframe as dd
    import marivolt.dask

    ddf = dd.read_csv(str(REPO / "data" / "stars.csv"), blocksize=2000, dtype=str)
    rows = marivolt.dask.scan_catalogue(ddf)
    rows.to_csv(str(tmp_path / "scanned-*.csv"), index=False)
    written = pd.concat(pd.read_csv(p) for p in sorted(tmp_path.glob("scanned-*.csv")))
    assert len(written) == len(pd.read_csv(REPO / "data" / "stars.csv"))
