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

import collections as _collections
import functools as _functools
import html as _html
import inspect as _inspect
import json as _json
import os as _os
import textwrap as _textwrap
import warnings as _warnings

import numpy as _np

from . import _core
from ._core import Star

__all__ = ["Scan", "ScanWarning", "Star", "ValidityWarning", "batch", "fields", "model_at",
           "outputs", "read_catalogue", "scan", "star"]

__version__ = _core.__version__

# The output columns of one step, as in `marivolt scan --format csv` (after its "name"); a
# star given in another unit than light-years has its twin after distance_ly (distance_pc,
# ...), and ``columns="all"`` adds ALL_STEP_COLUMNS.
STEP_COLUMNS = tuple(_core.step_columns())
ALL_STEP_COLUMNS = tuple(_core.all_step_columns())
_FLAG_COLUMNS = ("white_dwarf", "red_dwarf", "red_giant")

# The codes of the validity warnings, in the order a scan gives them, and what each means.
WARNING_CODES = tuple(code for code, _ in _core.warning_kinds())
_WARNING_MEANINGS = dict(_core.warning_kinds())

ScanWarning = _collections.namedtuple("ScanWarning", ["code", "message"])
ScanWarning.__doc__ = """One validity warning of a scan: ``code`` (one of ``WARNING_CODES``) and
``message``, one sentence with the numbers that matter. A tuple, so ``code, message = w``."""


class ValidityWarning(UserWarning):
    """The UserWarning `scan` gives for each validity warning of its star: a result the model
    gives but cannot vouch for (see ``WARNING_CODES``). ``code`` and ``message`` as in
    `ScanWarning`. Silence them with ``warnings.simplefilter("ignore",
    marivolt.ValidityWarning)``; `batch` gives none (its rows have a ``warnings`` column)."""

    def __init__(self, code, message):
        super().__init__(code, message)
        self.code = code
        self.message = message

    def __str__(self):
        return f"{self.code}: {self.message}"


def fields():
    """The star's input fields, as `marivolt fields --format json` lists them: a list of dicts
    with the keys ``name``, ``kind`` ("number", "text", "choice"), ``unit`` (None where there
    is none), ``default`` (None where the field is required or has none), ``allowed`` (a
    choice's values; for a number ``{"min", "max", "min_inclusive", "max_inclusive"}``, min
    and max None for an open end; None for a text), ``aliases`` (other catalogue column
    names), ``help`` and ``group`` (@GROUPS@). The keyword of a field is its name, ``cls`` for
    ``class``."""
    return _json.loads(_core.fields_json())


def outputs():
    """The output quantities, as `marivolt fields --outputs --format json` lists them: a list of
    dicts with the keys ``name`` (a column of `scan`'s CSV or `batch`, a JSON key, a property),
    ``unit`` (None where there is none), ``meaning``, ``heading`` (the column's heading in the
    tables for people, "L/Lsun"; None where there is none), ``section`` ("row", "star", "step",
    "step_all" for ``columns="all"``, "zams", "errors") and ``where`` (a list of "scan csv",
    "scan json", "batch", "python"). Distance twins (``zams_distance_pc``, ...) and the
    catalogue's default percentiles (``luminosity_lsun_q16``, ...) have entries of their own."""
    return _json.loads(_core.outputs_json())


# The unit of each keyword that takes an astropy Quantity, in astropy's names (the field
# table's: a value's error takes one of the value's dimension too); model_at's distance_ly
# one of length. And each distance twin's value for people ("parallax {} mas").
_QUANTITY_UNITS = _core.quantity_units()
_QUANTITY_UNITS["distance_ly"] = "lyr"
_TWIN_WORDS = _core.distance_twin_words()

# The distance fields of the field table (one of them is given), their units, and the twin
# columns of those in another unit than light-years, for the docstrings below.
_DISTANCES = [f for f in fields() if f["group"] == "distance"]
_TWINNED = [f["name"] for f in _DISTANCES if "distance_" + f["name"] in _TWIN_WORDS]


def _joined(words, last=", "):
    """a, b, ... c for the docstrings; `last` joins the last two."""
    words = list(words)
    return ", ".join(words[:-1]) + last + words[-1] if len(words) > 1 else "".join(words)


# The rules between the fields that say which a star gives: not those of the errors, nor a
# pair of fields that go with each other (gmag and bp_rp), which the magnitude's rule names.
_RULES = _json.loads(_core.field_rules_json())
_STAR_RULES = [r["text"] for r in _RULES.values()
               if r["kind"] not in ("paired", "needs_error")
               and not (r["kind"] == "goes_with"
                        and any(o["fields"] == r["fields"][::-1] for o in _RULES.values()))]

# The lists a docstring takes from the field table, by their marks in its text.
_DOC_LISTS = {
    "@RULES@": "; ".join(_STAR_RULES),
    "@GROUPS@": _joined(f'"{g}"' for g in dict.fromkeys(f["group"] for f in fields())),
    "@DISTANCES@": _joined(f"``{f['name']}``" for f in _DISTANCES),
    "@TWINNED@": _joined(f"``{name}``" for name in _TWINNED),
    "@TWINS@": _joined(f"``distance_{name}``" for name in _TWINNED),
    "@UNITS@": _joined((f["unit"] for f in _DISTANCES), " or "),
}


def _ends_sentence(line):
    return line.rstrip().rstrip("\"')").endswith(".")


def _filled(doc):
    """A docstring with its marks replaced by their lists; the lines of each sentence that
    had one (from the line after the last sentence's end to its own, all of one indent) are
    broken again, as wide as the widest of them was. None (python -OO) stays None."""
    if doc is None:
        return None
    lines = doc.split("\n")
    indent = [len(line) - len(line.lstrip()) for line in lines]
    out, at = [], 0
    while at < len(lines):
        if not any(mark in lines[at] for mark in _DOC_LISTS):
            out.append(lines[at])
            at += 1
            continue
        start, end = at, at + 1
        while (start > 0 and lines[start - 1].strip() and indent[start - 1] == indent[at]
               and not _ends_sentence(lines[start - 1])):
            start -= 1
        # The first line has no indent; the sentence goes on with its second line's.
        body = indent[1] if at == 0 and len(lines) > 1 else indent[at]
        while (end < len(lines) and not _ends_sentence(lines[end - 1]) and lines[end].strip()
               and indent[end] == body):
            end += 1
        del out[len(out) - (at - start):]
        text = " ".join(line.strip() for line in lines[start:end])
        for mark, words in _DOC_LISTS.items():
            text = text.replace(mark, words)
        width = min(96, max(len(line) for line in lines[start:end]))
        out.extend(_textwrap.wrap(text, width, initial_indent=" " * indent[start],
                                  subsequent_indent=" " * body, break_on_hyphens=False,
                                  break_long_words=False))
        at = end
    return "\n".join(out)


def _plain_value(keyword, value):
    """An astropy Quantity as a number in the keyword's unit; any other value as it is.
    Astropy is imported only when a Quantity is given."""
    if not (hasattr(value, "unit") and hasattr(value, "to_value")):
        return value
    unit = _QUANTITY_UNITS.get(keyword)
    if unit is None:
        raise TypeError(f"{keyword}: {value} is a quantity; {keyword} takes a plain number")
    import astropy.units as u

    try:
        number = value.to_value(u.Unit(unit))
    except u.UnitConversionError:
        raise TypeError(f"{keyword}: {value} cannot be converted to {unit}") from None
    if _np.ndim(number) != 0:
        raise TypeError(f"{keyword}: {value} is an array; one value is expected")
    return float(number)


def _unknown_keyword(function, keyword, known):
    """The TypeError for a keyword the function has not, with the nearest known name."""
    message = f"{function}() got an unexpected keyword argument {keyword!r}"
    if keyword == "class":
        return TypeError(message + "; the class is cls= (class is a word of Python's)")
    close = _core.nearest_name(keyword, known)
    if close is not None:
        message += f"; did you mean {close}?"
    return TypeError(message)


def _keyword_function(name, summary, body, extra=(), sections=()):
    """A function of the star's keywords, one per field of `fields` with the defaults of the
    field table, as if written out by hand: `help` and `inspect.signature` show every keyword,
    the docstring is in numpydoc layout (the summary, the Parameters of the field table with
    their units, then `sections`: the Parameters of ``extra``, Returns, Warns, Raises,
    Examples),
    Python refuses a positional argument, and an unknown keyword gets the nearest known name.
    Astropy quantities are converted to the keyword's unit. ``extra``: (keyword, default)
    pairs of the function's own after the star's, passed to ``body`` as they are."""
    keywords = list(_core.keyword_signature()) + list(extra)
    parameters = ", ".join(f"{k}={default!r}" for k, default in keywords)
    arguments = ", ".join(f"{k!r}: {k}" for k, _ in keywords)
    source = f"def {name}(*, {parameters}):\n    return _body({{{arguments}}})\n"
    namespace = {"_body": lambda given: body({k: _plain_value(k, v) for k, v in given.items()})}
    exec(compile(source, f"<marivolt.{name}>", "exec"), namespace)
    inner = namespace[name]
    known = [k for k, _ in keywords]

    @_functools.wraps(inner)
    def function(*args, **kwargs):
        for keyword in kwargs:
            if keyword not in known:
                raise _unknown_keyword(name, keyword, known)
        return inner(*args, **kwargs)  # Python refuses positional arguments in its words

    function.__signature__ = _inspect.signature(inner)
    function.__module__ = __name__
    function.__doc__ = _filled(summary + "\n\n" + _core.keyword_parameters() + "".join(sections))
    return function


_RAISES = """
Raises
------
ValueError
    A refused value, naming the keyword, the value and what is allowed (as `marivolt scan`
    names the option).
TypeError
    A value of the wrong kind, a positional argument, or an unknown keyword (with the
    nearest known name: ``vmg=`` suggests ``vmag``; ``class=`` explains ``cls=``).
"""

star = _keyword_function(
    "star",
    "The star as the engine understands it, without scanning it.\n\n"
    "The keywords are the options of `marivolt scan` (``cls`` for ``--class``); astropy\n"
    "quantities are converted to the keyword's unit.",
    _core.make_star,
    sections=("""
Returns
-------
Star
    The star as understood: ``name``, ``distance_ly``, ``type``, ``cls``, ``teff_k``, the
    chemistry (``x``, ``y``, ``z``, ``mu``, ``cno``) and ``notes`` (such as the giant
    fallback); give it to `model_at`.
""", _RAISES, """
Examples
--------
>>> import marivolt
>>> sirius = marivolt.star(ly=8.7, vmag=-1.42, type="A1", cls="V")
>>> sirius.teff_k
10265.0
"""))


class Scan:
    """A depth scan: twenty steps around the nominal distance and the ZAMS distance.

    ``steps``: dict of numpy arrays, one per column of ``STEP_COLUMNS`` (float64 with NaN where
    a value is undefined; ``step`` int64; the flags bool, False where the step is undefined;
    ``verdict`` "PosAge", "NegAge" or None; ``age_yr`` NaN for NegAge, where there is no age;
    ``red_dwarf`` True where the step lies in the red-dwarf region). A star given in another
    unit than light-years has its distances in that unit too (@TWINS@ after ``distance_ly``;
    ``zams_distance_pc`` and so on); ``columns="all"`` adds ``ALL_STEP_COLUMNS``. ``defined``: bool array, True where the step's
    model is finite. ``status``: "ok", "luminosity_limit" (no steps) or "model_undefined".
    ``zams_distance_ly`` (float or None), ``zams_in_range``, ``zams_kind`` ("crossing",
    "jump", "none", "limit"), ``zams_side`` ("in", "nearer", "farther" or None), ``zams_note``.
    ``star``: the star as understood (a `Star`, usable with `model_at`).
    ``warnings``: the validity warnings, a list of `ScanWarning` (code, message), empty when
    there is nothing to say.
    With errors given to `scan`: ``uncertainty``, a dict as the JSON output's "uncertainty"
    (counts, seed, ``p_past_zams``, fractions and per quantity its percentiles ``q02_5`` ...
    ``q97_5``, ``mean``, ``std``; None where no draw has it), and ``draws``, a DataFrame of
    every draw (the drawn inputs, its status, the step columns, ``zams_distance_ly``); both
    None for a scan without errors.
    """

    def __init__(self, result, errors=None, columns="default"):
        self._result = result
        self._columns = columns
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
            self._steps = self._result.steps(self._columns == "all")
            for array in self._steps.values():
                array.flags.writeable = False
        return self._steps

    @property
    def defined(self):
        return self._result.defined()

    @property
    def zams_distance(self):
        """The ZAMS distance in the unit the star's distance was given in (@UNITS@), or
        None."""
        for key, value in self._zams.items():
            if key.startswith("distance_") and key != "distance_ly":
                return value
        return self._zams["distance_ly"]

    @property
    def zams_bracket_ly(self):
        """The final bracket (a, b) across which Lnuc/Lobserved - 1 changes sign."""
        return (self._zams["a"], self._zams["b"])

    @property
    def warnings(self):
        """The validity warnings: a list of `ScanWarning` (``code``, ``message``), in the order
        of ``WARNING_CODES``, each code at most once; empty when there is nothing to say."""
        return [ScanWarning(code, message) for code, message in self._result.warnings()]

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
        for name in steps:
            values = steps[name]
            if name in _FLAG_COLUMNS:
                values = pd.arrays.BooleanArray(values.copy(), ~defined)
            columns[name] = values
        return pd.DataFrame(columns)

    def report(self):
        """The text of the report file marivolt.txt for this scan."""
        return self._result.report()

    def svg(self):
        """The scan as an SVG picture, as `marivolt scan --plot FILE.svg` draws it."""
        return self._result.svg()

    def _repr_html_(self):
        """The scan in a notebook: the star, the ZAMS distance, the steps and the picture."""
        star = self.star
        given = ""
        for key, value in star.to_dict().items():
            if key.startswith("distance_") and key != "distance_ly":
                given = " (" + _TWIN_WORDS[key].replace("{}", f"{value:g}") + ")"
        summary = (f"<p><b>{_html.escape(star.name)}</b>: {_html.escape(star.type)} "
                   f"{_html.escape(star.cls)}, {star.distance_ly:g} ly{given}, "
                   f"Teff {star.teff_k:g} K"
                   f" &middot; status {_html.escape(self.status)} &middot; "
                   f"{_html.escape(self.zams_note)}</p>")
        warnings = self.warnings
        if warnings:
            items = "".join(f"<li><code>{_html.escape(w.code)}</code>: {_html.escape(w.message)}"
                            "</li>" for w in warnings)
            summary += f'<ul class="marivolt-warnings">{items}</ul>'

        table = self.to_pandas().to_html(index=False, na_rep="", border=0)
        return (f'<div class="marivolt-scan">{summary}<div>{self.svg()}</div>'
                f"<details><summary>the {len(self.steps['step'])} steps</summary>{table}"
                "</details></div>")

    def plot(self, ax=None):
        """Lnuc/Lobserved against the distance as a matplotlib figure (matplotlib is imported
        only here): the steps, the line ratio = 1 and the ZAMS distance. ``ax``: draw into
        these axes instead of a new figure. Returns the figure."""
        if ax is None:
            from matplotlib.figure import Figure

            figure = Figure(figsize=(8, 5.2))
            ax = figure.add_subplot()
        else:
            figure = ax.figure
        steps = self.steps
        ax.plot(steps["distance_ly"], steps["nuclear_ratio"], "o-", label="steps")
        ax.axhline(1.0, color="black", linewidth=1, label="Lnuc = Lobserved")
        if self.zams_distance_ly is not None:
            ax.axvline(self.zams_distance_ly, color="green", linestyle="--",
                       label=f"ZAMS {self.zams_distance_ly:.3g} ly")
        ax.set_xlabel("distance (light-years)")
        ax.set_ylabel("Lnuc / Lobserved")
        ax.set_title(f"{self.star.name} \u2014 {self.star.type} {self.star.cls}")
        ax.legend()
        return figure

    def __repr__(self):
        return f"Scan({self.star!r}, status={self.status!r}, zams={self.zams_note!r})"

    def __reduce__(self):
        # A scan travels (to or from a Dask worker) as its star and is scanned again on
        # arrival: the engine gives the same values for the same star, bit for bit, and the
        # same draws of its errors (counted by seed, row and draw).
        return (_rescan, (self.star, self._columns, self._errors is not None))

    def __eq__(self, other):
        """Equal when the stars are and every step, status and ZAMS value is the same
        (NaN where both are undefined), and so are the error bars and draws, if any."""
        if not isinstance(other, Scan):
            return NotImplemented
        if self.star != other.star or self.status != other.status:
            return False
        if self._errors != other._errors:
            return False
        if not _same(self._zams, other._zams):
            return False
        mine, theirs = self.steps, other.steps
        return mine.keys() == theirs.keys() and all(_same(mine[k], theirs[k]) for k in mine)

    def __hash__(self):
        return hash((self.star, self.status))


fields.__doc__ = _filled(fields.__doc__)
Scan.__doc__ = _filled(Scan.__doc__)
Scan.zams_distance = property(Scan.zams_distance.fget, doc=_filled(Scan.zams_distance.__doc__))


# The ZAMS quantities of the output table, each a read-only property of Scan
# (zams_distance_ly, zams_in_range, zams_kind, zams_side, zams_note).
def _zams_property(key, doc):
    return property(lambda self: self._zams[key], doc=doc)


for _name, _key, _meaning in _core.output_properties("zams"):
    setattr(Scan, _name, _zams_property(_key, _meaning))
del _name, _key, _meaning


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


def _rescan(star, columns="default", errors=False):
    result = _core.scan(star)
    return Scan(result, _core.uncertainty(result) if errors else None, columns)


def _scan_keywords(keywords):
    columns = keywords.pop("columns")
    if not isinstance(columns, str):
        raise TypeError(f"columns: expected 'default' or 'all', not {type(columns).__name__}")
    if columns not in ("default", "all"):
        raise ValueError(f"columns: {columns!r} is not one of 'default', 'all'")
    result = _core.scan(_core.make_star(keywords))
    scanned = Scan(result, _core.uncertainty(result), columns)
    for code, message in result.warnings():
        # Shown at the caller's line: scan() -> its keyword function -> _body -> here.
        _warnings.warn(ValidityWarning(code, message), stacklevel=5)
    return scanned


# The unit of each step column, from the output table.
_STEP_UNITS = {q["name"]: q["unit"] for q in outputs() if q["section"] in ("step", "step_all")}


def _column_list(columns, indent):
    """The columns with their units, wrapped as the docstring's lines are."""
    words = []
    for name in columns:
        unit = _STEP_UNITS.get(name)
        words.append(f"{name} ({unit})" if unit else name)
    return _textwrap.fill(", ".join(words), 88, initial_indent=indent, subsequent_indent=indent,
                          break_on_hyphens=False)


def _warns_section():
    text = ["\nWarns\n-----\nValidityWarning\n"
            "    A UserWarning for each validity warning of the scan (also in ``Scan.warnings``):\n"
            "    a result the model gives but cannot vouch for. The codes, in this order:\n\n"]
    for code, meaning in _core.warning_kinds():
        text.append(f"    ``{code}``\n" + _textwrap.fill(meaning, 88, initial_indent=" " * 8,
                                                         subsequent_indent=" " * 8) + "\n")
    return "".join(text)


scan = _keyword_function(
    "scan",
    "Scan a star at twenty distances around its nominal one: the depth scan.\n\n"
    "As `marivolt scan`: for each step the luminosity, mass, radius, central temperature and\n"
    "density, the ratio of nuclear to observed luminosity with its verdict, the age and the\n"
    "classification; then the ZAMS distance, where that ratio is 1. The keywords are the\n"
    "options of `marivolt scan` (``cls`` for ``--class``); astropy quantities are converted to\n"
    "the keyword's unit. A star too luminous to model is not an error: its scan has\n"
    "``status == \"luminosity_limit\"``.",
    _scan_keywords, extra=(("columns", "default"),),
    sections=("""columns : {'default', 'all'}, default 'default'
    'all': the steps have every quantity the report prints for a step
    (``ALL_STEP_COLUMNS``: pp_lsun, cno_lsun, beta, ...), as `marivolt scan --columns all`
""", f"""
Returns
-------
Scan
    ``steps`` (numpy arrays) and ``to_pandas()`` (a DataFrame), one row per step, with the
    columns of ``STEP_COLUMNS``:
{_column_list(STEP_COLUMNS, "    ")}.
    A star given in another unit than light-years has its distances in that unit too
    (@TWINS@).
    ``status`` ("ok", "luminosity_limit", "model_undefined"); ``zams_distance_ly``,
    ``zams_in_range``, ``zams_kind``, ``zams_side``, ``zams_note``; ``warnings`` (a list of
    `ScanWarning`); ``report()``, ``svg()``, ``plot()``; with error keywords
    ``uncertainty`` and ``draws``.
""", _warns_section(), _RAISES, """
See Also
--------
star : the star without the scan.
model_at : one step at any distance.
batch : a catalogue, row by row on every core.

Examples
--------
>>> import marivolt
>>> s = marivolt.scan(ly=8.7, vmag=-1.42, type="A1", cls="V", chemistry="schwarzschild")
>>> s.zams_note
'ZAMS distance 7.79 ly (outside the scanned range, nearer)'
>>> s.warnings
[]
>>> import warnings
>>> with warnings.catch_warnings():
...     warnings.simplefilter("ignore", marivolt.ValidityWarning)
...     dwarf = marivolt.scan(type="M9", ly=10, vmag=18)
>>> [w.code for w in dwarf.warnings]
['teff_outside_tables', 'age_beyond_universe', 'mass_outside_0.08_150_msun']
"""))


def model_at(star, distance_ly):
    """One step of the scan's arithmetic at any distance.

    Parameters
    ----------
    star : Star
        The star, from ``Scan.star`` or `star` (a `Scan` stands for its star).
    distance_ly : float, unit ly
        The distance, a positive finite number of light-years.

    Returns
    -------
    dict
        The keys of ``STEP_COLUMNS`` (``step`` is -1) and ``status``.

    Raises
    ------
    ValueError
        A distance that is not a positive finite number.
    TypeError
        A star that is not a `Star`, a distance that is not a number.

    Examples
    --------
    >>> import marivolt
    >>> sirius = marivolt.star(ly=8.7, vmag=-1.42, type="A1", cls="V")
    >>> marivolt.model_at(sirius, 7.5)["verdict"]
    'PosAge'
    """
    if isinstance(star, Scan):
        star = star.star
    if not isinstance(star, Star):
        raise TypeError(f"star: expected a marivolt.Star, not {type(star).__name__}")
    return _core.model_at(star, _plain_value("distance_ly", distance_ly))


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


def _mapping(map):
    """--map's pairs from a dict (or pairs) of column to field."""
    if map is None:
        return []
    items = map.items() if isinstance(map, dict) else map
    pairs = []
    for item in items:
        if (not isinstance(item, (tuple, list)) or len(item) != 2
                or not all(isinstance(x, str) for x in item)):
            raise TypeError("map: expected a dict of column name to field name")
        pairs.append((item[0], item[1]))
    return pairs


def _read(path, delimiter=None, input_format="auto", table=None, map=None):
    """The file as read_catalogue returns it, and the lines its rows were read from."""
    import pandas as pd

    if not isinstance(path, (str, bytes, _os.PathLike)):
        raise TypeError(f"read_catalogue: expected a path, not {type(path).__name__}")
    if delimiter is not None and not isinstance(delimiter, str):
        raise TypeError(f"read_catalogue: delimiter: expected a str, not {type(delimiter).__name__}")
    if not isinstance(input_format, str):
        raise TypeError(f"read_catalogue: input_format: expected a str, not "
                        f"{type(input_format).__name__}")
    if table is not None and (isinstance(table, bool) or not isinstance(table, (int, _np.integer))
                              or table < 1):
        raise ValueError(f"read_catalogue: table: {table!r} is not a table number from 1")
    found = _core.read_catalogue(_os.fsdecode(_os.fspath(path)), delimiter or "",
                                 input_format, int(table or 0), _mapping(map))
    for note in found["notes"]:
        _warnings.warn(note, UserWarning, stacklevel=3)
    columns = found["columns"]
    data = {i: [row[i] for row in found["rows"]] for i in range(len(columns))}
    frame = pd.DataFrame(data, dtype=object)
    frame.columns = columns
    frame.attrs["units"] = {name: unit for name, unit in zip(columns, found["units"])
                            if unit is not None}
    return frame, found["lines"]


def read_catalogue(path, delimiter=None, input_format="auto", table=None, map=None):
    """A catalogue file as a DataFrame, read as `marivolt batch` reads it (the same readers:
    CSV, VizieR's ASU-TSV, ECSV, VOTable and FITS tables, plain or compressed with gzip,
    bzip2, xz or zstd, told by their content) and refused with its words: ValueError for a
    file that is not a catalogue or a row that is not well-formed, OSError when it cannot be
    read. Every cell is text, None where it is missing (empty, ``null``, a typed file's NaN
    or TNULL; a float32 as its shortest decimal), so `batch` reads the very values the command
    reads. The units the file states are in ``frame.attrs["units"]`` (column -> unit), and
    `batch` honours them: a ``parallax`` column in mas is ``parallax_mas``.

    ``delimiter``: ``","``, ``";"`` or ``"\\t"`` (also ``"tab"``) for CSV; by default the one of
    them that splits the header into the most field names, as `marivolt batch` chooses.
    ``input_format``: ``"auto"`` (default), ``"csv"``, ``"vizier"``, ``"ecsv"``, ``"votable"``
    or ``"fits"``, as ``--input-format``; ``table``: the file's N-th table, from 1 (``--table``);
    ``map``: ``{"Plx": "parallax_mas"}``, the field a column gives whatever its name (``--map``).
    A column whose name is near a field's (``vmg``), and the columns whose field a unit or the
    map chose, give a UserWarning.

    Reading the file with ``pandas.read_csv`` instead gives other numbers: its default float
    parser (``float_precision=None``) misreads about one value in seven by one unit in the
    last place, so the scans differ from the command's in their last digits.
    ``pd.read_csv(path, dtype=str)`` or ``float_precision="round_trip"`` read the doubles the
    command reads.

    >>> stars = marivolt.read_catalogue("data/stars.csv")
    >>> rows = marivolt.batch(stars)
    """
    frame, _ = _read(path, delimiter, input_format, table, map)
    return frame


def _astropy_columns(table):
    """An astropy Table's columns as batch takes them: names, cells and units."""
    names, cells, units = [], [], []
    for name in table.colnames:
        column = table[name]
        mask = getattr(column, "mask", None)
        data = _np.asarray(getattr(column, "data", column))
        if data.ndim != 1:
            raise ValueError(f"batch: the column {name!r} holds arrays, not one value per row")
        kind = data.dtype.kind
        if kind == "f" and data.dtype.itemsize == 8:
            values = data.astype(_np.float64)
            if mask is not None and _np.any(mask):
                values = values.copy()
                values[_np.asarray(mask)] = _np.nan
        else:
            values = _np.empty(len(data), dtype=object)
            for i, v in enumerate(data):
                if mask is not None and bool(_np.asarray(mask)[i]):
                    values[i] = None
                elif kind == "f":
                    # float32 (or float16): its shortest decimal, as a file's float32 is read
                    values[i] = None if _np.isnan(v) else str(v)
                elif kind in "iu":
                    values[i] = int(v)
                elif kind == "b":
                    values[i] = "true" if v else "false"
                elif kind == "S":
                    values[i] = v.decode("utf-8", "replace").strip()
                else:
                    values[i] = None if v is None else str(v).strip()
        names.append(str(name))
        cells.append(values)
        unit = getattr(column, "unit", None)
        units.append(None if unit is None else unit.to_string())
    return names, cells, units


def batch(df, jobs=None, first_line=2, samples=None, seed=None, quantiles=None,
          columns="default", map=None, _lines=None):
    """Scan every row of a catalogue, as `marivolt batch` scans a catalogue file.

    The rows run on every core; a bad row has ``status == "error"`` and its message in
    ``error``, and does not stop the others. Ctrl-C stops the run (KeyboardInterrupt) within a
    fraction of a second. No UserWarning is given: each row's validity warnings are in its
    ``warnings`` column.

    Parameters
    ----------
    df : pandas.DataFrame, astropy.table.Table, path or list of dict
        The catalogue: a DataFrame, an astropy Table (its columns' units honoured, as a file's:
        a ``parallax`` in mas is ``parallax_mas``; masked values are missing; a float32 column
        is read as its shortest decimals), a path to a catalogue file of any form
        `read_catalogue` reads (its rows keep the file's line numbers, so the output is the
        command's) or a list of dicts, one per star (``[{"name": "Sirius", "ly": 8.7, "vmag":
        -1.42, "type": "A1"}]``). It has the catalogue's columns (names in any case and
        order): the fields of `fields` or their aliases (``Plx``, ``source_id``, ...), by the
        rules between them (``marivolt fields --rules``): @RULES@. Cells are read as a catalogue file's are (numbers, or text holding a number);
        an empty cell (NaN, None) takes the default. A DataFrame's ``attrs["units"]`` (as `read_catalogue` sets it) gives
        its columns' units.

        A DataFrame from ``pandas.read_csv`` with its default float parser does not hold the
        file's numbers: about one value in seven is one unit off in the last place, and the
        scans then differ from the command's in their last digits. Read the file with
        `read_catalogue`, or with ``pd.read_csv(path, dtype=str)`` or
        ``float_precision="round_trip"``, for the doubles the command reads.
    jobs : int, optional
        Threads (default: the usable cores).
    first_line : int, default 2
        The ``line`` of the first row; 2 numbers the rows as the lines of a CSV file with a
        header, as `marivolt batch` does.
    samples, seed : int, optional
        With error columns (``ly_error`` ... ``teff_error``), as in `marivolt batch`: the
        number of draws (default 1000) and their seed (default 1); each row is keyed by its
        index from ``first_line``.
    quantiles : list of float, optional
        The percentiles of the error columns (default ``[16, 50, 84]``; such as ``[2.5, 50,
        97.5]``).
    columns : {'default', 'all'}, default 'default'
        'all': every quantity of ``scan(..., columns="all")`` for the nominal step
        (``ALL_STEP_COLUMNS``), after ``red_giant``.
    map : dict, optional
        ``{"Plx": "parallax_mas"}``: the field a column gives whatever its name, as
        ``marivolt batch --map``.

    Returns
    -------
    pandas.DataFrame
        The same index, and the columns of `marivolt batch`: the input columns as they came,
        then ``BATCH_COLUMNS`` (a star column named like an input column is prefixed
        ``star_``, as ``star_type`` beside an input ``type``; an input column named like
        another output column is prefixed ``input_``). ``warnings``: the row's validity
        warnings, the codes of ``WARNING_CODES`` joined by ``;``, None when there are none.
        Rows with error cells gain ``<quantity>_q16``, ``_q50``, ``_q84``, ``p_past_zams``
        and the counts ``draws_dropped``, ``draws_luminosity_limit``, ``draws_undefined``;
        empty percentiles say why in ``error``. A catalogue with a distance column in
        another unit than light-years (@TWINNED@) gains
        its twins: ``distance_pc`` after ``distance_ly`` and ``zams_distance_pc`` after
        ``zams_distance_ly`` (and so on), in that unit, NaN in the rows that gave another
        distance.

    Raises
    ------
    ValueError
        A header that is not a catalogue's, a bad setting (``jobs``, ``samples``, ...).
    TypeError
        A catalogue or setting of the wrong kind.

    See Also
    --------
    read_catalogue : a catalogue file as a DataFrame.
    marivolt.dask.scan_catalogue : the same on a Dask cluster.

    Examples
    --------
    >>> import marivolt
    >>> rows = marivolt.batch([{"name": "Sirius", "ly": 8.7, "vmag": -1.42, "type": "A1"},
    ...                        {"name": "M9", "ly": 10, "vmag": 18, "type": "M9"}])
    >>> list(rows["status"])
    ['ok', 'ok']
    >>> rows.loc[1, "warnings"]
    'teff_outside_tables;age_beyond_universe;mass_outside_0.08_150_msun'
    """
    import pandas as pd

    lines, units, names, cells = [], None, None, None
    if isinstance(df, (str, bytes, _os.PathLike)):
        df, lines = _read(df, map=map)
    elif type(df).__module__.startswith("astropy.table"):
        names, cells, units = _astropy_columns(df)
        df = pd.DataFrame({i: c for i, c in enumerate(cells)})
        df.columns = names
    elif isinstance(df, list):
        if not all(isinstance(row, dict) for row in df):
            raise TypeError("batch: a list of stars must hold dicts of column to value")
        df = pd.DataFrame.from_records(df)
    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"batch: expected a pandas DataFrame, a catalogue path or a list of "
                        f"dicts, not {type(df).__name__}")
    if jobs is None:
        jobs = _default_jobs()
    if isinstance(jobs, bool) or not isinstance(jobs, (int, _np.integer)) or jobs < 1:
        raise ValueError(f"jobs: {jobs!r} is not a positive whole number of threads")
    if not isinstance(columns, str):
        raise TypeError(f"columns: expected 'default' or 'all', not {type(columns).__name__}")
    if columns not in ("default", "all"):
        raise ValueError(f"columns: {columns!r} is not one of 'default', 'all'")
    every = columns == "all"
    if isinstance(first_line, bool) or not isinstance(first_line, (int, _np.integer)):
        raise TypeError(f"first_line: expected an int, not {type(first_line).__name__}")
    # Each row's line, first_line + i, is a signed 64-bit integer.
    last = int(first_line) + max(len(df) - 1, 0)
    if int(first_line) < -2**63 or last > 2**63 - 1:
        raise ValueError(f"first_line: {int(first_line)} is out of range: the rows' lines "
                         f"must lie from -2**63 to 2**63 - 1 (the last would be {last})")
    if names is None:
        names = [str(c) for c in df.columns]
        cells = [_cells(df.iloc[:, i]) for i in range(len(names))]
        given = df.attrs.get("units") or {}
        units = [given.get(n) if isinstance(given.get(n), str) else None for n in names]
    if _lines is not None:  # marivolt.dask: the lines a file's rows were read from
        lines = [int(line) for line in _lines]
    qtext = None
    if quantiles is not None:
        qtext = ",".join(_setting(q, "quantiles") for q in quantiles)
    out = _core.batch(names, cells, int(first_line), int(min(jobs, 1024)),
                      _setting(samples, "samples"), _setting(seed, "seed"), qtext, every,
                      units, _mapping(map), lines)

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


batch.__doc__ = _filled(batch.__doc__)
