"""marivolt.dask on a cluster of separate processes, as a user's machines run it: a
dask-scheduler and three dask-worker processes on loopback. One worker is killed while the run
goes; the run finishes on the others, and its rows are those of `marivolt batch FILE...` on the
same files, cell for cell (the same doubles, flags and text). Every wait is bounded, and the
processes are ended whatever happens."""

import csv
import io
import os
import pathlib
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import marivolt
from conftest import executable

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("dask.distributed")

BIN = pathlib.Path(sys.executable).parent
TYPES = ["A1", "G2", "K5", "F0", "B8", "M2", "Q9"]


def error_file(path, rows, tag, rng):
    """Stars with error cells (their draws depend on the row's number through all the files)
    and without, and a bad type now and then."""
    with open(path, "w", newline="") as out:
        out.write("name,ly,vmag,type,ly_error,vmag_error\n")
        for i in range(rows):
            errors = ",," if i % 4 == 0 else f",{rng.uniform(0.1, 1):.3f},0.02"
            out.write(f"{tag}{i},{rng.uniform(2, 90):.4f},{rng.uniform(-1, 9):.3f},"
                      f"{TYPES[i % 7]}{errors}\n")


def same(cli_cell, value):
    """A cell of the command's CSV and a value of the scanned frame: the same double, flag or
    text (an empty cell against None, NaN or <NA>)."""
    import pandas as pd
    if cli_cell == "":
        return value is None or value is pd.NA or (isinstance(value, float) and np.isnan(value))
    if cli_cell in ("true", "false"):
        return bool(value) == (cli_cell == "true")
    try:
        return float(cli_cell) == float(value)
    except (TypeError, ValueError):
        return cli_cell == str(value)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} after {seconds} s")
        time.sleep(0.05)


@pytest.mark.skipif(executable() is None, reason="needs the marivolt executable")
def test_a_cluster_that_loses_a_worker_gives_the_commands_rows(tmp_path):
    import marivolt.dask

    rng = np.random.default_rng(7)
    files = []
    for k, rows in enumerate([30, 1, 45, 30, 24, 38]):
        files.append(str(tmp_path / f"part-{k}.csv"))
        error_file(files[-1], rows, f"p{k}_", rng)
    command = subprocess.run([executable(), "batch", *files, "--samples", "300", "--quiet"],
                             capture_output=True, text=True, timeout=300,
                             stdin=subprocess.DEVNULL)
    assert command.returncode == 1, command.stderr  # the Q9 rows
    expected = list(csv.reader(io.StringIO(command.stdout)))

    schedulerfile = tmp_path / "scheduler.json"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                 env=env, cwd=tmp_path)
    processes = [subprocess.Popen([str(BIN / "dask-scheduler"), "--host", "127.0.0.1", "--port",
                                   "0", "--no-dashboard", "--scheduler-file",
                                   str(schedulerfile)], **quiet)]
    client = None
    try:
        wait_for(schedulerfile.exists, 60, "scheduler file")
        for _ in range(3):
            processes.append(subprocess.Popen(
                [str(BIN / "dask-worker"), "--scheduler-file", str(schedulerfile), "--host",
                 "127.0.0.1", "--nthreads", "1", "--no-nanny", "--no-dashboard",
                 "--death-timeout", "60"], **quiet))
        client = distributed.Client(scheduler_file=str(schedulerfile), timeout=60)
        client.wait_for_workers(3, timeout=60)
        pids = client.run(os.getpid)  # worker address -> process id
        assert sorted(pids.values()) == sorted(p.pid for p in processes[1:])

        ddf = marivolt.dask.read_catalogue(files)
        assert ddf.npartitions == len(files)
        rows = marivolt.dask.scan_catalogue(ddf, samples=300)
        futures = client.compute(rows.to_delayed())
        distributed.wait(futures, timeout=240, return_when="FIRST_COMPLETED")
        busy = [address for address, keys in client.processing().items() if keys]
        assert busy and not all(f.done() for f in futures), "nothing left to lose"
        victim = pids[busy[0]]
        os.kill(victim, signal.SIGKILL)
        next(p for p in processes if p.pid == victim).wait(timeout=30)

        distributed.wait(futures, timeout=240)
        assert len(client.scheduler_info()["workers"]) == 2
        import pandas as pd
        got = pd.concat(client.gather(futures))
    finally:
        if client is not None:
            client.close(timeout=30)
        for p in reversed(processes):
            if p.poll() is None:
                p.terminate()
        for p in processes:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=30)

    header, body = expected[0], expected[1:]
    assert list(got.columns) == header
    assert len(got) == len(body)
    for i, cells in enumerate(body):
        row = got.iloc[i]
        for name, cell in zip(header, cells):
            assert same(cell, row[name]), (i, name, cell, row[name])
    # The draws are keyed by the row's number through all the files: a file scanned alone
    # gives other digits for its rows with error cells.
    alone = marivolt.batch(files[2], samples=300)
    third = got[got["file"] == files[2]]
    assert list(third["line"]) == list(alone["line"])
    assert not np.array_equal(third["luminosity_lsun_q84"].to_numpy(dtype=float),
                              alone["luminosity_lsun_q84"].to_numpy(dtype=float),
                              equal_nan=True)


def test_read_catalogue_takes_paths_patterns_and_refuses_what_is_none(tmp_path):
    import marivolt.dask

    rng = np.random.default_rng(3)
    for k in range(3):
        error_file(tmp_path / f"b-{k}.csv", 5 + k, f"b{k}_", rng)
    ddf = marivolt.dask.read_catalogue(str(tmp_path / "b-*.csv"))
    assert ddf.npartitions == 3
    frame = ddf.compute()
    assert list(frame.columns)[-1] == "file"
    assert list(frame.index) == [2, 3, 4, 5, 6] + [2, 3, 4, 5, 6, 7] + list(range(2, 9))
    assert frame["ly"].map(type).eq(str).all()  # the file's text, not pandas' doubles
    one = marivolt.dask.read_catalogue(tmp_path / "b-0.csv").compute()
    assert "file" not in one.columns
    with pytest.raises(FileNotFoundError, match="no file matches"):
        marivolt.dask.read_catalogue(str(tmp_path / "none-*.csv"))
    with pytest.raises(TypeError, match="a path"):
        marivolt.dask.read_catalogue(42)
    (tmp_path / "not.csv").write_text("a,b\n1,2\n")
    with pytest.raises(ValueError, match="not.csv is not a catalogue"):
        marivolt.dask.read_catalogue(tmp_path / "not.csv")
    (tmp_path / "novmag.csv").write_text("ly,type\n8.7,A1\n")
    with pytest.raises(ValueError, match="no vmag or gmag or btmag column"):
        marivolt.dask.scan_catalogue(marivolt.dask.read_catalogue(tmp_path / "novmag.csv"))
