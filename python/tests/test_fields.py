"""marivolt.fields(): the star's input fields, the same table as `marivolt fields --format
json`, and each of them a keyword of marivolt.star and marivolt.scan."""

import inspect
import json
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


def test_every_field_is_a_keyword_of_star_and_scan():
    names = [keyword(f) for f in marivolt.fields()]
    for function in (marivolt.star, marivolt.scan):
        parameters = inspect.signature(function).parameters
        assert sorted(parameters) == sorted(names), function.__name__
        for p in parameters.values():
            assert p.kind is inspect.Parameter.KEYWORD_ONLY, p.name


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
