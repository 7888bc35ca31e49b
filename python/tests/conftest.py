"""Shared pieces of the Python tests: the executable to compare with, the sample catalogue."""

import json
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


def executable():
    """The marivolt executable of this build (MARIVOLT_EXE, set by CTest), or None."""
    path = os.environ.get("MARIVOLT_EXE") or str(REPO / "build" / "marivolt")
    return os.path.abspath(path) if os.access(path, os.X_OK) else None


def has_subcommand(name):
    """Whether the executable has a subcommand `name`: `marivolt NAME --help` documents its
    --format option (a build without subcommands starts the dialogue instead)."""
    exe = executable()
    if exe is None:
        return False
    run = subprocess.run([exe, name, "--help"], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60)
    return run.returncode == 0 and "--format" in run.stdout


def needs_subcommand(name):
    return pytest.mark.skipif(
        not has_subcommand(name),
        reason=f"this build's marivolt has no `{name}` subcommand yet; "
               f"the comparison with `marivolt {name}` runs once it has")


def catalogue_path():
    data = os.environ.get("MARIVOLT_DATA") or str(REPO / "data")
    path = pathlib.Path(data) / "stars.csv"
    return path if path.is_file() else None


needs_catalogue = pytest.mark.skipif(catalogue_path() is None,
                                     reason="data/stars.csv is not in this tree yet")


def same_value(python_value, json_value):
    """A Python value equals a JSON one: numbers bit for bit (both are shortest round-trip
    doubles), null against None, NaN or <NA>, flags and texts as they are."""
    empty = python_value is None or (isinstance(python_value, float) and math.isnan(python_value))
    try:
        import pandas as pd
        empty = empty or python_value is pd.NA
    except ImportError:
        pass
    if json_value is None:
        return empty
    if empty:
        return False
    if isinstance(json_value, bool):
        return isinstance(python_value, (bool, np.bool_)) and bool(python_value) == json_value
    if isinstance(json_value, (int, float)):
        return float(python_value) == float(json_value)
    return python_value == json_value


def run_json(args, lines=False):
    """Runs the executable; its standard output as one JSON document, or as JSON Lines."""
    exe = executable()
    run = subprocess.run([exe, *args], capture_output=True, text=True, timeout=300,
                         stdin=subprocess.DEVNULL)
    if lines:
        return run, [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
    return run, json.loads(run.stdout)
