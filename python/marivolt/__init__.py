"""MARIVOLT from Python: model a star at twenty distances around its nominal one.

    >>> import marivolt
    >>> s = marivolt.scan(ly=8.7, vmag=-1.42, type="A1", cls="V", chemistry="schwarzschild")
    >>> s.zams_distance_ly                    # where Lnuc/Lobserved = 1
    >>> s.to_pandas()                         # one row per step
    >>> marivolt.model_at(s.star, 7.8)        # one step at any distance
    >>> marivolt.batch(catalogue_dataframe)   # many stars on every core

The keywords are those of `marivolt scan` (``cls`` for ``--class``, ``parallax_mas`` for
``--parallax-mas``). A refused value raises ValueError naming the keyword, the value and what is
allowed; a value of the wrong kind raises TypeError. A star too luminous to model is not an
error: its scan has ``status == "luminosity_limit"``. For catalogues on a Dask cluster see
`marivolt.dask`.
"""

import json as _json
import os as _os

import numpy as _np

from . import _core
from ._core import Star

__all__ = ["Scan", "Star", "batch", "fields", "model_at", "scan", "star"]

# The output columns of one step, as in `marivolt scan --format csv`.
STEP_COLUMNS = tuple(_core.step_columns())
_FLAG_COLUMNS = ("white_dwarf", "red_dwarf", "red_giant")


def fields():
    """The star's input fields, as `marivolt fields --format json` lists them: a list of dicts
    with the keys ``name``, ``kind`` ("number", "text", "choice"), ``unit`` (None where there
    is none), ``default`` (None where the field is required or has none), ``allowed`` (a
    choice's values, ``{"min": ..., "max": ...}`` for a number with a range, or None),
    ``aliases`` (other catalogue column names), ``help`` and ``group`` ("distance": exactly one
    is given; "star", "temperature", "chemistry"). The keyword of a field is its name, ``cls``
    for ``class``."""
    return _json.loads(_core.fields_json())


def _keyword_function(name, summary, body):
    """A function of the star's keywords, one per field of `fields` with the defaults of the
    field table, as if written out by hand: Python itself refuses a positional argument or an
    unknown keyword, and `help` and `inspect.signature` show every keyword."""
    keywords = _core.keyword_signature()
    parameters = ", ".join(f"{k}={default!r}" for k, default in keywords)
    arguments = ", ".join(f"{k!r}: {k}" for k, _ in keywords)
    source = f"def {name}(*, {parameters}):\n    return _body({{{arguments}}})\n"
    namespace = {"_body": body}
    exec(compile(source, f"<marivolt.{name}>", "exec"), namespace)
    function = namespace[name]
    function.__module__ = __name__
    function.__doc__ = summary + "\n\n" + _core.keyword_parameters()
    return function


star = _keyword_function(
    "star",
    "The star as the engine understands it, without scanning it; returns a `Star`.\n\n"
    "A refused value raises ValueError naming the keyword, the value and what is allowed; a\n"
    "value of the wrong kind raises TypeError.",
    _core.make_star)


class Scan:
    """A depth scan: twenty steps around the nominal distance and the ZAMS distance.

    ``steps``: dict of numpy arrays, one per column of ``STEP_COLUMNS`` (float64 with NaN where
    a value is undefined; ``step`` int64; the flags bool, False where the step is undefined;
    ``verdict`` "PosAge", "NegAge" or None). ``defined``: bool array, True where the step's
    model is finite. ``status``: "ok", "luminosity_limit" (no steps) or "model_undefined".
    ``zams_distance_ly`` (float or None), ``zams_in_range``, ``zams_kind`` ("crossing",
    "jump", "none", "limit"), ``zams_side`` ("in", "nearer", "farther" or None), ``zams_note``.
    ``star``: the star as understood (a `Star`, usable with `model_at`).
    With errors given to `scan`: ``uncertainty``, a dict as the JSON output's "uncertainty"
    (counts, seed, ``p_past_zams``, fractions and per quantity its percentiles ``q02_5`` ...
    ``q97_5``, ``mean``, ``std``; None where no draw has it), and ``draws``, a DataFrame of
    every draw (the drawn inputs, its status, the step columns, ``zams_distance_ly``); both
    None for a scan without errors.
    """

    def __init__(self, result, errors=None):
        self._result = result
        self._steps = None
        self._zams = result.zams()
        self._errors = errors
        self._uncertainty = None
        self._draws = None

    @property
    def uncertainty(self):
        if self._errors is None:
            return None
        if self._uncertainty is None:
            self._uncertainty = _json.loads(self._errors[0])
        return _json.loads(_json.dumps(self._uncertainty))

    @property
    def draws(self):
        if self._errors is None:
            return None
        if self._draws is None:
            import io

            import pandas as pd

            self._draws = pd.read_csv(io.StringIO(self._errors[1]), float_precision="round_trip")
        return self._draws.copy()

    @property
    def star(self):
        return self._result.star

    @property
    def status(self):
        return self._result.status

    @property
    def steps(self):
        if self._steps is None:
            self._steps = self._result.steps()
            for array in self._steps.values():
                array.flags.writeable = False
        return self._steps

    @property
    def defined(self):
        return self._result.defined()

    @property
    def zams_distance_ly(self):
        return self._zams["distance_ly"]

    @property
    def zams_in_range(self):
        return self._zams["in_range"]

    @property
    def zams_kind(self):
        return self._zams["kind"]

    @property
    def zams_side(self):
        return self._zams["side"]

    @property
    def zams_note(self):
        """The ZAMS distance in words, as `marivolt scan` prints it."""
        return self._zams["note"]

    @property
    def zams_bracket_ly(self):
        """The final bracket (a, b) across which Lnuc/Lobserved - 1 changes sign."""
        return (self._zams["a"], self._zams["b"])

    @property
    def stop_luminosity_lsun(self):
        """For a scan stopped by the luminosity limit, the luminosity that stopped it."""
        return self._result.stop_luminosity_lsun()

    def to_pandas(self):
        """The steps as a DataFrame, one row per step; undefined flags are <NA>."""
        import pandas as pd

        steps = self.steps
        defined = self.defined
        columns = {}
        for name in STEP_COLUMNS:
            values = steps[name]
            if name in _FLAG_COLUMNS:
                values = pd.arrays.BooleanArray(values.copy(), ~defined)
            columns[name] = values
        return pd.DataFrame(columns)

    def report(self):
        """The text of the report file marivolt.txt for this scan."""
        return self._result.report()

    def __repr__(self):
        return f"Scan({self.star!r}, status={self.status!r}, zams={self.zams_note!r})"

    def __reduce__(self):
        # A scan travels (to or from a Dask worker) as its star and is scanned again on
        # arrival: the engine gives the same values for the same star, bit for bit.
        return (_rescan, (self.star,))

    def __eq__(self, other):
        """Equal when the stars are and every step, status and ZAMS value is the same
        (NaN where both are undefined)."""
        if not isinstance(other, Scan):
            return NotImplemented
        if self.star != other.star or self.status != other.status:
            return False
        if not _same(self._zams, other._zams):
            return False
        mine, theirs = self.steps, other.steps
        return mine.keys() == theirs.keys() and all(_same(mine[k], theirs[k]) for k in mine)

    def __hash__(self):
        return hash((self.star, self.status))


def _same(a, b):
    """Equality of values, arrays and dicts of them, with NaN equal to NaN."""
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    if isinstance(a, _np.ndarray):
        if not isinstance(b, _np.ndarray) or a.dtype != b.dtype or a.shape != b.shape:
            return False
        return bool(_np.array_equal(a, b, equal_nan=a.dtype.kind == "f"))
    if isinstance(a, float) and isinstance(b, float) and a != a and b != b:
        return True
    return a == b


def _make_star(kwargs):
    """A pickled Star arriving: built again from its keywords."""
    return _core.make_star(kwargs)


def _scan_result(star):
    """A pickled compiled scan result arriving: its star scanned again."""
    return _core.scan(star)


def _rescan(star):
    return Scan(_core.scan(star))


def _scan_keywords(keywords):
    result = _core.scan(_core.make_star(keywords))
    return Scan(result, _core.uncertainty(result))


scan = _keyword_function(
    "scan",
    "Scan a star given by the keywords of `star` (those of `marivolt scan`); returns a\n"
    "`Scan`. A star too luminous to model is not an error: its scan has\n"
    "``status == \"luminosity_limit\"``.",
    _scan_keywords)


def model_at(star, distance_ly):
    """One step of the scan's arithmetic at any distance (light-years), as a dict with the
    keys of ``STEP_COLUMNS`` (``step`` is -1) and ``status``. ``star``: a `Star` from
    ``Scan.star`` or `marivolt.star`."""
    if isinstance(star, Scan):
        star = star.star
    if not isinstance(star, Star):
        raise TypeError(f"star: expected a marivolt.Star, not {type(star).__name__}")
    return _core.model_at(star, distance_ly)


# The output columns of a catalogue row after the input columns, as in `marivolt batch`.
BATCH_COLUMNS = tuple(_core.batch_columns())


def _default_jobs():
    try:
        return len(_os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return _os.cpu_count() or 1


def _cells(series):
    """A column as the C++ side takes it: float64, or objects with None for empty cells."""
    import pandas as pd

    if series.dtype.kind in "fiu" and not pd.api.types.is_extension_array_dtype(series.dtype):
        if series.dtype.kind == "f":
            return series.to_numpy(dtype=_np.float64)
        return _np.array([int(v) for v in series], dtype=object)
    values = series.to_numpy(dtype=object)
    empty = pd.isna(values)
    if empty.any():
        values = values.copy()
        values[empty] = None
    return values


def _setting(value, keyword):
    """samples, seed or a percentile as the text the C++ side reads, or None."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float, _np.integer, _np.floating)):
        raise TypeError(f"{keyword}: expected a number, not {type(value).__name__}")
    return repr(float(value)) if isinstance(value, (float, _np.floating)) else str(int(value))


def batch(df, jobs=None, first_line=2, samples=None, seed=None, quantiles=None):
    """Scan every row of a catalogue DataFrame, as `marivolt batch` scans a catalogue file.

    ``df`` has the catalogue's columns (names in any case and order): ``name``, one of ``ly``,
    ``pc``, ``parallax``, ``parallax_mas``, ``au``; ``vmag``; ``teff`` or ``type`` with ``class``;
    optional ``structure``, ``range``, ``chemistry`` or ``x``, ``y``, ``cno``. Cells are read as
    a catalogue file's are (numbers, or text holding a number); an empty cell (NaN, None) takes
    the default. Returns a DataFrame with the same index and the columns of `marivolt batch`:
    the input columns as they came, then ``BATCH_COLUMNS`` (a star column named like an input
    column is prefixed ``star_``, as ``star_type`` beside an input ``type``; an input column
    named like another output column is prefixed ``input_``). A bad row has ``status ==
    "error"`` and its message in ``error``; it does not stop the others.

    ``jobs``: threads (default: the usable cores). ``first_line``: the ``line`` of the first
    row; 2 numbers the rows as the lines of a CSV file with a header, as `marivolt batch` does.
    Ctrl-C stops the run (KeyboardInterrupt) within a fraction of a second.

    Error columns (``ly_error`` ... ``teff_error``) pass through as in `marivolt batch`: rows
    with them gain ``<quantity>_q16``, ``_q50``, ``_q84`` (``quantiles``: a list of percentiles,
    such as ``[2.5, 50, 97.5]``) and ``p_past_zams``, from ``samples`` draws (default 1000)
    under ``seed`` (default 1), each row keyed by its index from ``first_line``.
    """
    import pandas as pd

    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"batch: expected a pandas DataFrame, not {type(df).__name__}")
    if jobs is None:
        jobs = _default_jobs()
    if isinstance(jobs, bool) or not isinstance(jobs, (int, _np.integer)) or jobs < 1:
        raise ValueError(f"jobs: {jobs!r} is not a positive whole number of threads")
    if isinstance(first_line, bool) or not isinstance(first_line, (int, _np.integer)):
        raise TypeError(f"first_line: expected an int, not {type(first_line).__name__}")
    # Each row's line, first_line + i, is a signed 64-bit integer.
    last = int(first_line) + max(len(df) - 1, 0)
    if int(first_line) < -2**63 or last > 2**63 - 1:
        raise ValueError(f"first_line: {int(first_line)} is out of range: the rows' lines "
                         f"must lie from -2**63 to 2**63 - 1 (the last would be {last})")
    names = [str(c) for c in df.columns]
    columns = [_cells(df.iloc[:, i]) for i in range(len(names))]
    qtext = None
    if quantiles is not None:
        qtext = ",".join(_setting(q, "quantiles") for q in quantiles)
    out = _core.batch(names, columns, int(first_line), int(min(jobs, 1024)),
                      _setting(samples, "samples"), _setting(seed, "seed"), qtext)

    result = {}
    for i, key in enumerate(out["input_columns"]):
        result[key] = df.iloc[:, i].array
    for name in out["columns"]:
        kind, values, mask = out["values"][name]
        if kind == "flag":
            values = pd.arrays.BooleanArray(values, mask)
        elif kind == "count" and name != "line":  # `line` is never empty
            values = pd.arrays.IntegerArray(values, mask)
        result[name] = values
    return pd.DataFrame(result, index=df.index)
