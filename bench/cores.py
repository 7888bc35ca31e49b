#!/usr/bin/env python3
"""How a catalogue's rows per second grow with cores: `marivolt batch --jobs N` for each N
asked, and `marivolt.dask` on a LocalCluster of N single-threaded worker processes, on the same
generated catalogue (batch_bench --write-catalogue), each run `--repeat` times, the best kept.

    bench/cores.py --build build [--rows 40000] [--jobs 1,15] [--repeat 3] [--no-dask]

Prints one line a run (rows/s, and the share of linear: rate / (N x rate at 1 job)) and
leaves nothing behind. The machine should be otherwise idle: the figures are wall-clock."""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def batchrate(build, catalogue, jobs, rows, repeat):
    best = 0.0
    for _ in range(repeat):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.csv")
            start = time.perf_counter()
            done = subprocess.run([os.path.join(build, "marivolt"), "batch", "--jobs", str(jobs),
                                   catalogue, "-o", out], stderr=subprocess.DEVNULL)
            # 1: some rows did not model (the generated catalogue has a few), all written.
            if done.returncode not in (0, 1):
                raise SystemExit(f"marivolt batch --jobs {jobs} failed ({done.returncode})")
            best = max(best, rows / (time.perf_counter() - start))
    return best


def daskrate(build, catalogue, workers, rows, repeat):
    sys.path.insert(0, os.path.join(build, "python"))
    import dask
    from dask.distributed import Client, LocalCluster
    import marivolt.dask as mdask

    best = 0.0
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        for _ in range(repeat):
            # About four partitions a worker, as many as dask.dataframe would make of a large file.
            frame = mdask.read_catalogue(catalogue).repartition(npartitions=4 * workers)
            start = time.perf_counter()
            done = mdask.scan_catalogue(frame).compute()
            elapsed = time.perf_counter() - start
            assert len(done) == rows, (len(done), rows)
            best = max(best, rows / elapsed)
    del dask
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rows", type=int, default=40000)
    parser.add_argument("--jobs", default=f"1,{os.cpu_count()}")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    jobs = [int(j) for j in args.jobs.split(",")]
    with tempfile.TemporaryDirectory() as folder:
        catalogue = os.path.join(folder, "catalogue.csv")
        subprocess.run([os.path.join(args.build, "batch_bench"), "--write-catalogue",
                        str(args.rows), catalogue], check=True)
        one = None
        for n in jobs:
            rate = batchrate(args.build, catalogue, n, args.rows, args.repeat)
            one = one or (rate if n == 1 else None)
            share = f"  {rate / (n * one):.0%} of linear" if one else ""
            print(f"batch --jobs {n:<3} {rate:10.0f} rows/s{share}", flush=True)
        if not args.no_dask:
            for n in jobs:
                if n == 1:
                    continue
                rate = daskrate(args.build, catalogue, n, args.rows, args.repeat)
                print(f"dask {n:<3} workers {rate:10.0f} rows/s", flush=True)


if __name__ == "__main__":
    main()
