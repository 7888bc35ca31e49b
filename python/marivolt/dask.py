"""Catalogues on a Dask cluster: `scan_catalogue` runs `marivolt.batch` on every partition of a
dask DataFrame, so the same code runs on a laptop's LocalCluster or on a cluster of machines
(each worker needs the marivolt package installed). Dask is imported only when this module is.

    >>> import dask.dataframe as dd
    >>> from dask.distributed import Client
    >>> import marivolt.dask
    >>> client = Client("scheduler-address:8786")          # or Client(LocalCluster(...))
    >>> ddf = dd.read_csv("catalogue-*.csv", blocksize="16MB")
    >>> rows = marivolt.dask.scan_catalogue(ddf)
    >>> rows.to_csv("scanned-*.csv", index=False)          # or .compute() for a DataFrame
"""

import numpy as _np

import marivolt as _marivolt


def _scan_partition(part, offsets, jobs, partition_info=None):
    number = partition_info["number"] if partition_info is not None else 0
    first_line = 2 + int(offsets[number]) if offsets is not None else 2
    return _marivolt.batch(part, jobs=jobs, first_line=first_line)


def scan_catalogue(ddf, jobs=1, line_numbers=True):
    """The `marivolt.batch` rows of a dask DataFrame, partition by partition, lazily.

    The output schema (``meta``) is that of `marivolt.batch` on the empty frame: the input
    columns, then ``marivolt.BATCH_COLUMNS``. ``jobs``: threads per partition task; the default
    1 leaves the parallelism to Dask (one task per worker thread; the scans release the GIL).
    ``line_numbers``: number the rows through the whole catalogue, as `marivolt batch` does on
    one file (this counts the rows of every partition first, one cheap extra pass); False
    numbers them from 2 within each partition.
    """
    import dask.dataframe as dd

    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"scan_catalogue: expected a dask DataFrame, not {type(ddf).__name__}")
    meta = _marivolt.batch(ddf._meta, jobs=1)
    offsets = None
    if line_numbers:
        lengths = ddf.map_partitions(len, meta=(None, "int64")).compute()
        offsets = _np.concatenate([[0], _np.cumsum(_np.asarray(lengths, dtype=_np.int64))])
    return ddf.map_partitions(_scan_partition, offsets, jobs, meta=meta)
