"""Catalogues on a Dask cluster: `read_catalogue` reads catalogue files as a dask DataFrame
(one partition per file, every cell the file's text, read by the command's own readers), and
`scan_catalogue` runs `marivolt.batch` on every partition of a dask DataFrame, so the same code
runs on a laptop's LocalCluster or on a cluster of machines (each worker needs the marivolt
package installed, and the files where the workers can read them). Dask is imported only when
this module is.

    >>> from dask.distributed import Client
    >>> import marivolt.dask
    >>> client = Client("scheduler-address:8786")          # or Client(LocalCluster(...))
    >>> ddf = marivolt.dask.read_catalogue("catalogue-*.csv.gz")
    >>> rows = marivolt.dask.scan_catalogue(ddf)
    >>> rows.to_csv("scanned-*.csv", index=False)          # or .compute() for a DataFrame

The rows of `read_catalogue`'s frame, scanned, are those of ``marivolt batch FILE...`` on the
same files, to the last digit: the same cells (a ``dd.read_csv`` frame holds pandas' doubles,
which differ from the file's in the last place for about one value in seven unless read with
``dtype=str``), the same ``file`` and ``line`` columns, and the draws of error columns keyed by
the same row numbers through all the files.
"""

import numpy as _np

import marivolt as _marivolt


def _files(paths):
    """The files of `paths` in order: one path, a glob pattern, or a list of them."""
    import glob
    import os

    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    try:
        paths = list(paths)
    except TypeError:
        raise TypeError(f"read_catalogue: expected a path, a pattern or a list of paths, not "
                        f"{type(paths).__name__}") from None
    found = []
    for path in paths:
        if not isinstance(path, (str, bytes, os.PathLike)):
            raise TypeError(f"read_catalogue: expected a path, not {type(path).__name__}")
        text = os.fsdecode(os.fspath(path))
        matched = sorted(glob.glob(text)) if glob.has_magic(text) else [text]
        if not matched:
            raise FileNotFoundError(f"read_catalogue: {text}: no file matches it")
        found.extend(matched)
    if not found:
        raise ValueError("read_catalogue: no files given")
    return found


def _read_file(path, name, options, several):
    import warnings

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # said once, by the first file, on the client
        frame, lines = _marivolt._read(path, **options)
    if several:
        frame["file"] = name
    frame.index = _np.asarray(lines, dtype=_np.int64)
    frame.index.name = "line"
    return frame


def read_catalogue(paths, delimiter=None, input_format="auto", table=None, map=None):
    """Catalogue files as one dask DataFrame, as ``marivolt batch FILE...`` reads them.

    ``paths``: a path, a glob pattern (``"gaia-*.csv.gz"``, matched in sorted order) or a list
    of them, in the order their rows are wanted. Each file is read by `marivolt.read_catalogue`
    (every form it reads, plain or compressed; the other keywords are its own) into one
    partition, on the worker that computes it: every cell is the file's text, so
    `scan_catalogue` scans the very numbers the command scans. The index, named ``line``, is
    each row's line in its file; with more than one file a last column ``file`` holds the file's
    path as given, so that the scanned rows have the command's ``file`` and ``line`` columns.
    The files must have the same columns. The first file is read once on the client for the
    frame's columns (and its notes, as UserWarnings).

    >>> ddf = marivolt.dask.read_catalogue(["north.vot", "south.vot"])
    >>> rows = marivolt.dask.scan_catalogue(ddf, samples=500)
    """
    import dask
    import dask.dataframe as dd

    files = _files(paths)
    options = dict(delimiter=delimiter, input_format=input_format, table=table, map=map)
    several = len(files) > 1
    first, _ = _marivolt._read(files[0], **options)
    meta = first.iloc[:0].copy()
    if several:
        meta["file"] = _np.array([], dtype=object)
    meta.index = _np.array([], dtype=_np.int64)
    meta.index.name = "line"
    parts = [dask.delayed(_read_file)(f, f, options, several) for f in files]
    return dd.from_delayed(parts, meta=meta, verify_meta=False)


def _scan_partition(part, offsets, jobs, options, partition_info=None):
    number = partition_info["number"] if partition_info is not None else 0
    first_line = 2 + int(offsets[number]) if offsets is not None else 2
    # A frame of read_catalogue's keeps each row's line in its file (the index).
    lines = list(part.index) if part.index.name == "line" else None
    return _marivolt.batch(part, jobs=jobs, first_line=first_line, _lines=lines, **options)


def scan_catalogue(ddf, jobs=1, line_numbers=True, samples=None, seed=None, quantiles=None,
                   columns="default", map=None):
    """The `marivolt.batch` rows of a dask DataFrame, partition by partition, lazily.

    The output schema (``meta``) is that of `marivolt.batch` on the empty frame: the input
    columns, then ``marivolt.BATCH_COLUMNS``. ``jobs``: threads per partition task; the default
    1 leaves the parallelism to Dask (one task per worker thread; the scans release the GIL).
    ``line_numbers``: number the rows through the whole catalogue, as `marivolt batch` does
    (this counts the rows of every partition first, one cheap extra pass); the draws of a row
    with error columns are keyed by that number, so they are the command's. False numbers them
    from 2 within each partition. A frame of `read_catalogue` keeps its rows' lines (the index)
    in the ``line`` column. ``samples``, ``seed``, ``quantiles``, ``columns`` and ``map`` are
    `marivolt.batch`'s.

    A frame from ``dd.read_csv`` with its default float parser does not hold the file's
    numbers (about one value in seven is one unit off in the last place): read the files with
    `read_catalogue`, or ``dd.read_csv(..., dtype=str, keep_default_na=False)``.
    """
    import dask.dataframe as dd

    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"scan_catalogue: expected a dask DataFrame, not {type(ddf).__name__}")
    options = dict(samples=samples, seed=seed, quantiles=quantiles, columns=columns, map=map)
    meta = _marivolt.batch(ddf._meta, jobs=1, **options)
    offsets = None
    if line_numbers:
        lengths = ddf.map_partitions(len, meta=(None, "int64")).compute()
        offsets = _np.concatenate([[0], _np.cumsum(_np.asarray(lengths, dtype=_np.int64))])
    return ddf.map_partitions(_scan_partition, offsets, jobs, options, meta=meta)
