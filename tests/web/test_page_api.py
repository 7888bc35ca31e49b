"""/api/scan?format=page, the one answer the page draws a star from, against what the command
says of the same star: its table's cells and ZAMS line, its JSON's warnings, its picture; and
the pictures' narrow layout (layout=narrow), with its refusals."""

import json
import os
import tempfile
import urllib.parse
from xml.etree import ElementTree

import pytest

from server import Server, run

SVG = "{http://www.w3.org/2000/svg}"


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "2") as s:
        yield s


def args(fields):
    out = []
    for k, v in fields.items():
        out += ["--" + k.replace("_", "-"), v]
    return out


def command(fields, *extra):
    code, out, err = run("scan", *args(fields), *extra)
    assert code in (0, 1), err
    return out.decode()


def table_of(text):
    """The table format's step rows as cells (nine, then the flags), the lines after them
    (between the heading's block and the ZAMS line), and its ZAMS line."""
    lines = text.split("\n")
    i = lines.index("") + 1  # after the heading
    rows = []
    if lines[i].startswith("step "):
        i += 1
        while lines[i] and lines[i].split()[0].isdigit():
            cells = lines[i].split()
            rows.append(cells[:9] + [" ".join(cells[9:])])
            i += 1
    remarks = []
    while lines[i]:
        remarks.append(lines[i])
        i += 1
    zams = lines[i + 1]
    assert zams.startswith("ZAMS distance ") or zams.startswith("no ZAMS"), zams
    return rows, remarks, zams


def page(server, fields):
    status, headers, body = server.get("/api/scan?" + urllib.parse.urlencode({**fields, "format": "page"}))
    assert status == 200, body
    assert headers["Content-Type"].startswith("application/json")
    return json.loads(body)


CASES = [
    ({"name": "Sirius", "ly": "8.7", "vmag": "-1.42", "type": "A1", "class": "V",
      "chemistry": "schwarzschild"}, "Sirius, A1 V, Teff 10265 K, at 8.7 ly"),
    ({"name": "Sirius", "pc": "2.6687", "vmag": "-1.42", "type": "A1"},
     "Sirius, A1 V, Teff 10265 K, at 8.69996 ly (2.6687 pc)"),
    ({"name": "Sun", "au": "1", "vmag": "-26.74", "type": "G2"}, "Sun, G2 V, Teff 5780 K, at 1.5814e-05 ly (1 au)"),
    ({"name": "Hot", "ly": "1e6", "vmag": "-20", "type": "O5"}, "Hot, O5 V, Teff 38000 K, at 1e+06 ly"),
    ({"name": "M5", "ly": "10", "vmag": "18", "type": "M5"}, "M5, M5 V, Teff 3120 K, at 10 ly"),
    ({"name": "T", "parallax_mas": "379", "vmag": "0.4", "teff": "6500"},
     "T, F6 V, Teff 6500 K, at 8.6065 ly (379 mas parallax)"),
    # A white dwarf as its type reads, and a V derived from Gaia photometry and dimmed.
    ({"name": "B", "ly": "8.6", "gmag": "8.4", "bp_rp": "0", "av": "0.1", "type": "DA2"},
     "B, DA2 VII, Teff 25200 K, V 8.42704 from Gaia G, BP-RP, A_V 0.1, at 8.6 ly"),
]


@pytest.mark.parametrize("fields,heading", CASES, ids=[c[0]["name"] + "-" + list(c[0])[1] for c in CASES])
def test_page_is_what_the_command_says(server, fields, heading):
    p = page(server, fields)
    rows, remarks, zams = table_of(command(fields))
    assert p["heading"] == heading
    assert p["name"] == fields["name"]
    assert p["zams_note"] == zams
    assert p["steps"] == rows
    assert p["remarks"] == remarks
    assert p["columns"][0] == "step" and p["columns"][2:] == [
        "L/Lsun", "M/Msun", "R/Rsun", "Tc K", "Lnuc/Lobs", "verdict", "age yr", "flags"]
    want = json.loads(command(fields, "--format", "json"))
    assert p["status"] == want["status"]
    assert p["warnings"] == want["warnings"]
    nominal = next((r for r in rows if r[0] == "10"), None)
    if nominal is None or nominal[7] == "undefined":
        assert p["verdict"] is None
    else:
        assert p["verdict"] == ("At the nominal distance: %s (Lnuc/Lobs %s)" % (nominal[7], nominal[6]) +
                                (", age %s yr" % nominal[8] if nominal[7] == "PosAge" else ""))
    assert p["uncertainty"] is False and p["errorbars"] is None
    # The wide picture is the command's --plot; the narrow one is 360 wide; the marks are the
    # steps drawn, in each picture's own units.
    with tempfile.TemporaryDirectory() as tmp:
        plot = os.path.join(tmp, "plot.svg")
        command(fields, "--plot", plot, "--output", os.devnull)
        with open(plot, encoding="utf-8") as f:
            assert p["svg"] == f.read()
    narrow = ElementTree.fromstring(p["svg_narrow"])
    assert narrow.get("viewBox").split()[2] == "360"
    assert narrow.find(SVG + "title").text == ElementTree.fromstring(p["svg"]).find(SVG + "title").text
    drawn = [r for r in rows if r[7] != "undefined"]
    for marks, width in [(p["marks"], 800), (p["marks_narrow"], 360)]:
        assert sorted(str(m["step"]) for m in marks) == sorted(r[0] for r in drawn)
        assert all(0 < m["x"] < width for m in marks)


def test_page_with_errors_has_the_block_of_the_table(server):
    fields = {"name": "Sirius", "ly": "8.7", "vmag": "-1.42", "type": "A1", "vmag_error": "0.05",
              "samples": "300", "seed": "3"}
    p = page(server, fields)
    text = command(fields)
    assert p["uncertainty"] is True
    assert p["errorbars"] == text[text.index("\nwith errors:") + 1:].rstrip("\n")
    assert "16-84 %" in p["svg"] and "16-84 %" in p["svg_narrow"]


@pytest.mark.parametrize("fmt,width", [("svg", "360"), ("draws", "360")])
def test_narrow_layout_of_the_pictures(server, fmt, width):
    fields = {"name": "Sirius", "ly": "8.7", "vmag": "-1.42", "type": "A1", "vmag_error": "0.05",
              "samples": "200"}
    status, headers, body = server.get("/api/scan?" + urllib.parse.urlencode(
        {**fields, "format": fmt, "layout": "narrow"}))
    assert status == 200 and headers["Content-Type"] == "image/svg+xml", body
    svg = ElementTree.fromstring(body)
    assert svg.get("viewBox").split()[2] == width
    sizes = [float(t.get("font-size")) for t in svg.iter(SVG + "text")]
    assert sizes and min(sizes) >= 12
    # layout=wide is the default's bytes.
    wide = server.get("/api/scan?" + urllib.parse.urlencode({**fields, "format": fmt, "layout": "wide"}))
    assert wide[2] == server.get("/api/scan?" + urllib.parse.urlencode({**fields, "format": fmt}))[2]


@pytest.mark.parametrize("query,field,message", [
    ("layout=tall", "layout", "layout: tall is not one of wide, narrow"),
    ("layout=narrow&format=json", "layout", "layout: narrow is for format=svg or draws only"),
    ("layout=narrow", "layout", "layout: narrow is for format=svg or draws only"),
    ("layout=narrow&format=page", "layout", "layout: narrow is for format=svg or draws only"),
    ("format=page&columns=all", "columns", "columns: all is for format=csv or json only"),
    ("format=page&structure=2.0", "structure", "structure: 2.0 is not one of"),
    ("format=pages", "format", "format: pages is not one of json, csv, table, svg, report, draws, page"),
    ("layuot=narrow", "layuot", "layuot: is not a field; did you mean layout?"),
])
def test_page_and_layout_refusals(server, query, field, message):
    status, _, body = server.get("/api/scan?ly=8.7&vmag=1&type=A1&" + query)
    assert status == 400, body
    error = json.loads(body)["error"]
    assert error["field"] == field
    assert error["message"].startswith(message), error
