"""marivolt.dask.scan_catalogue on a LocalCluster with two worker processes: the same
DataFrame as marivolt.batch, with the schema declared up front."""

import sys

import numpy as np
import pandas as pd
import pytest

import marivolt
from conftest import catalogue_path

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("dask.distributed")


def test_marivolt_dask_imports_dask_only_when_used():
    import subprocess

    code = ("import sys, marivolt; assert 'dask' not in sys.modules; "
            "import marivolt.dask; assert 'dask.dataframe' not in sys.modules")
    subprocess.run([sys.executable, "-c", code], check=True)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                       dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def mixed_catalogue(n, seed=11):
    rng = np.random.default_rng(seed)
    df = pd.DataFrame({
        "name": [f"star{i}" for i in range(n)],
        "ly": rng.uniform(2, 80, n),
        "vmag": rng.uniform(-1.5, 10, n),
        "type": rng.choice(["A1", "G2", "K5", "F0", "B8", "M2", "Q9"], n),
        "class": rng.choice(["V", "III", "IV", "VII"], n),
    })
    df.loc[::17, "ly"] = np.nan  # rows without a distance: error rows
    return df


def test_scan_catalogue_equals_batch(client):
    import marivolt.dask

    df = mixed_catalogue(120)
    ddf = dd.from_pandas(df, npartitions=5)
    lazy = marivolt.dask.scan_catalogue(ddf)
    expected = marivolt.batch(df)
    # The schema is declared before anything runs.
    assert list(lazy.columns) == list(expected.columns)
    assert list(lazy.dtypes) == list(expected.dtypes)
    got = lazy.compute()
    pd.testing.assert_frame_equal(got, expected)
    refused = df["ly"].isna() | (df["type"] == "Q9")
    assert ((got["status"] == "error") == refused).all()


def test_scan_catalogue_of_a_csv_file(client, tmp_path):
    import marivolt.dask

    # The sample catalogue (or a made-up one) in three files, read as one dask DataFrame of
    # three partitions; rows are numbered through all of them.
    path = catalogue_path()
    df = pd.read_csv(path, dtype=str, keep_default_na=False) if path else \
        mixed_catalogue(60).astype(str)
    parts = np.array_split(np.arange(len(df)), 3)
    for k, rows in enumerate(parts):
        df.iloc[rows].to_csv(tmp_path / f"part-{k}.csv", index=False)
    ddf = dd.read_csv(tmp_path / "part-*.csv", dtype=str, keep_default_na=False)
    assert ddf.npartitions == 3
    got = marivolt.dask.scan_catalogue(ddf).compute().reset_index(drop=True)
    expected = marivolt.batch(df)
    pd.testing.assert_frame_equal(got, expected)


def test_scan_catalogue_refuses_what_is_not_a_catalogue():
    import marivolt.dask

    with pytest.raises(TypeError, match="dask DataFrame"):
        marivolt.dask.scan_catalogue(pd.DataFrame({"ly": [1.0]}))
    ddf = dd.from_pandas(pd.DataFrame({"ly": [8.7], "type": ["A1"]}), npartitions=1)
    with pytest.raises(ValueError, match="vmag"):
        marivolt.dask.scan_catalogue(ddf)


def test_a_star_travels_to_a_worker_process(client):
    star = marivolt.star(ly=8.7, vmag=-1.42, type="A1", cls="V", chemistry="schwarzschild")
    distances = [7.0, 7.79, 8.7, 9.5]
    remote = client.gather(client.map(marivolt.model_at, [star] * 4, distances))
    assert remote == [marivolt.model_at(star, d) for d in distances]
    scan = client.submit(lambda s: marivolt._core.scan(s).report(), star).result()
    assert scan == marivolt.scan(ly=8.7, vmag=-1.42, type="A1", cls="V",
                                 chemistry="schwarzschild").report()
