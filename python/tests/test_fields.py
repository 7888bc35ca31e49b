"""marivolt.fields(): the star's input fields, the same table as `marivolt fields --format
json`, and each of them a keyword of marivolt.star and marivolt.scan."""

import inspect
import json
import re
import subprocess

import pytest

import marivolt
from conftest import executable, needs_subcommand

BASE = dict(ly=8.7, vmag=-1.42, type="A1")


def keyword(field):
    return "cls" if field["name"] == "class" else field["name"]


@needs_subcommand("fields")
def test_fields_are_the_executables_table():
    run = subprocess.run([executable(), "fields", "--format", "json"], capture_output=True,
                         text=True, stdin=subprocess.DEVNULL, timeout=60, check=True)
    assert marivolt.fields() == json.loads(run.stdout)
    # A fresh list each time: changing one does not change the next.
    first = marivolt.fields()
    first[0]["name"] = "changed"
    assert marivolt.fields()[0]["name"] != "changed"


def test_every_field_is_a_documented_keyword_of_star_and_scan():
    table = marivolt.fields()
    names = [keyword(f) for f in table]
    for function in (marivolt.star, marivolt.scan):
        parameters = inspect.signature(function).parameters
        own = ["columns"] if function is marivolt.scan else []  # scan's own, after the star's
        assert list(parameters) == names + own, function.__name__
        for field, p in zip(table, parameters.values()):
            assert p.kind is inspect.Parameter.KEYWORD_ONLY, p.name
            # The table's default where it holds alone; None where it only stands in for the
            # group's other fields (cls without teff, chemistry without x, y, cno).
            assert p.default in (field["default"], None), p.name
            assert f"\n{p.name} : " in function.__doc__, p.name
            assert field["help"] in function.__doc__, p.name
    signature = inspect.signature(marivolt.star).parameters
    assert (signature["structure"].default, signature["range"].default) == (3, 5)
    assert (signature["cls"].default, signature["chemistry"].default) == (None, None)
    # A star built without a keyword and with its default given are one star.
    assert marivolt.star(**BASE) == marivolt.star(**BASE, structure=3, range=5, name="star")


def test_the_docstrings_lists_of_distances_are_the_tables():
    distances = [f for f in marivolt.fields() if f["group"] == "distance"]
    twins = [o["name"] for o in marivolt.outputs()
             if o["section"] == "step" and o["name"].startswith("distance_")
             and o["name"] != "distance_ly"]
    assert len(distances) == 5 and len(twins) == 4
    docs = {o.__name__: " ".join(o.__doc__.split()) for o in (
        marivolt.fields, marivolt.scan, marivolt.batch, marivolt.Scan)}
    docs["zams_distance"] = " ".join(marivolt.Scan.zams_distance.__doc__.split())
    for name, doc in docs.items():
        assert not re.search("@[A-Z]+@", doc), name  # every mark filled
    # Every distance field and unit, every twin column, in the table's order.
    assert "one of " + ", ".join(f["name"] for f in distances) + ";" in docs["batch"]
    assert "(" + ", ".join(f["unit"] for f in distances[:-1]) + " or " + distances[-1]["unit"] \
        + ")" in docs["zams_distance"]
    for name in ("scan", "Scan"):
        assert "(" + ", ".join(f"``{t}``" for t in twins) in docs[name], name
    assert "(" + ", ".join(f"``{t[len('distance_'):]}``" for t in twins) + ") gains" \
        in docs["batch"]
    groups = list(dict.fromkeys(f["group"] for f in marivolt.fields()))
    assert ", ".join(f'"{g}"' for g in groups) in docs["fields"]


def test_unknown_keywords_and_positional_arguments_are_refused_as_python_refuses_them():
    # Python's words, with the nearest keyword.
    with pytest.raises(TypeError,
                       match=r"^star\(\) got an unexpected keyword argument 'vmg'; did you mean vmag\?$"):
        marivolt.star(ly=1, vmg=2)
    with pytest.raises(TypeError, match=r"^scan\(\) takes 0 positional arguments but 1 was given$"):
        marivolt.scan(8.7)
    # A pickled star comes back through the same keywords.
    assert set(marivolt.star(**BASE).keywords()) == {keyword(f) for f in marivolt.fields()}


def test_every_choice_is_accepted_and_refusals_name_the_keyword():
    for field in marivolt.fields():
        if field["kind"] != "choice":
            continue
        for value in field["allowed"]:
            marivolt.star(**{**BASE, keyword(field): value})
    with pytest.raises(ValueError, match=r"^cls: IX is not one of"):
        marivolt.star(**BASE, cls="IX")
    with pytest.raises(ValueError, match=r"^structure: 2 is not one of 3, 1.5, 3.5$"):
        marivolt.star(**BASE, structure=2)
