"""The README's terminal examples, run: every line it shows must be one the program writes.

A block that starts with `$ marivolt ...` (or `$ printf ... | marivolt ...`) is run in the
source folder with the built program first on PATH. A shown line with `...` in it stands for
a line whose pieces appear in that order (the row cut short); a line of `...` alone stands for
lines left out. The run's seconds in the batch summary are not compared."""

import os
import re
import subprocess

import pytest

SOURCE = os.environ["MARIVOLT_SOURCE"]
EXE = os.environ["MARIVOLT_EXE"]
SECONDS = re.compile(r"\d+\.\d+ s$")


def examples():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"^```\n(.*?)^```$", text, flags=re.S | re.M):
        lines = block.splitlines()
        if not lines or not re.match(r"\$ (marivolt |printf .*\| marivolt )", lines[0]):
            continue
        command = lines.pop(0)[2:]
        while command.endswith("\\"):
            command = command[:-1] + lines.pop(0).strip()
        yield pytest.param(command, lines, id=command[:60])


def shown(expected, line):
    if "..." not in expected:
        return SECONDS.sub("s", expected) == SECONDS.sub("s", line)
    pieces = expected.split("...")
    if not line.startswith(pieces[0]):
        return False
    at = len(pieces[0])
    for piece in pieces[1:]:
        at = line.find(piece, at)
        if at < 0:
            return False
        at += len(piece)
    return True


@pytest.mark.parametrize("command, lines", list(examples()))
def test_the_readme_shows_what_the_program_writes(command, lines):
    env = dict(os.environ, PATH=os.path.dirname(EXE) + os.pathsep + os.environ["PATH"])
    run = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=SOURCE, env=env,
                         capture_output=True, timeout=120)
    written = (run.stdout + run.stderr).decode().splitlines()
    missing = [e for e in lines if e.strip() != "..." and not any(shown(e, w) for w in written)]
    assert missing == [], "\n".join(written[:40])


def test_the_examples_are_found():
    assert len(list(examples())) >= 6
