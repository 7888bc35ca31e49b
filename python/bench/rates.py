"""Rows per second of marivolt.batch (1 and 8 threads) and of marivolt.dask.scan_catalogue on a
LocalCluster of two worker processes, on one generated catalogue of mixed stars. A measurement
to read, not a test: run it on a quiet machine after the README's build,

    PYTHONPATH=build/python /usr/bin/python3 python/bench/rates.py [rows]

and report the ratios of one run."""

import sys
import time

import numpy as np
import pandas as pd

import marivolt
import marivolt.dask


def catalogue(n, seed=3):
    rng = np.random.default_rng(seed)
    return pd.DataFrame({
        "name": [f"star{i}" for i in range(n)],
        "ly": rng.uniform(2, 80, n),
        "vmag": rng.uniform(-1.5, 10, n),
        "type": rng.choice(["O9", "B5", "A1", "F5", "G2", "K5", "M2"], n),
        "class": rng.choice(["V", "III", "IV", "I", "VII"], n),
        "chemistry": rng.choice(["clayton", "schwarzschild", "brask"], n),
    })


def rate(n, run):
    start = time.perf_counter()
    run()
    return n / (time.perf_counter() - start)


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    df = catalogue(n)
    marivolt.batch(df.iloc[:50], jobs=1)  # load and warm up
    one = rate(n, lambda: marivolt.batch(df, jobs=1))
    eight = rate(n, lambda: marivolt.batch(df, jobs=8))
    print(f"batch, {n} rows: 1 thread {one:.0f} rows/s, 8 threads {eight:.0f} rows/s, "
          f"ratio {eight / one:.2f}")

    import dask.dataframe as dd
    from dask.distributed import Client, LocalCluster


    ddf = dd.from_pandas(df, npartitions=32)
    for threads in (1, 4):
        with LocalCluster(n_workers=2, threads_per_worker=threads, processes=True,
                          dashboard_address=None) as cluster, Client(cluster):
            marivolt.dask.scan_catalogue(dd.from_pandas(df.iloc[:64], npartitions=2)).compute()
            r = rate(n, lambda: marivolt.dask.scan_catalogue(ddf).compute())
            print(f"scan_catalogue, {n} rows, 2 worker processes x {threads} thread(s): "
                  f"{r:.0f} rows/s ({r / one:.2f} x batch on 1 thread)")


if __name__ == "__main__":
    main()
