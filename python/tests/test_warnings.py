"""The validity warnings from Python: Scan.warnings, one ValidityWarning (a UserWarning) per
code for a single star, a warnings column in batch, and the same codes and words as the
program's JSON and standard error."""

import warnings

import pytest

import marivolt
from conftest import needs_subcommand, run_json

# Stars and the codes they give, in the table's order.
CASES = [
    (dict(ly=8.7, vmag=-1.42, type="A1", cls="V"), []),
    (dict(ly=10, vmag=18, type="M9"),
     ["teff_outside_tables", "age_beyond_universe", "mass_outside_0.08_150_msun"]),
    (dict(ly=10, vmag=18, type="M5"),
     ["age_beyond_universe", "mass_outside_0.08_150_msun", "white_dwarf_flag_without_class_vii"]),
    (dict(ly=10000, vmag=1, type="M0", cls="I"), ["radius_beyond_1000_rsun"]),
    (dict(ly=10000, vmag=2, type="B0"), ["luminosity_limit"]),
]


@pytest.mark.parametrize("kwargs, codes", CASES, ids=lambda v: str(v))
def test_each_code_once_as_an_attribute_and_a_user_warning(kwargs, codes):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        s = marivolt.scan(**kwargs)
    assert [w.code for w in s.warnings] == codes
    assert all(isinstance(w, marivolt.ScanWarning) and len(w) == 2 for w in s.warnings)
    given = [c for c in caught if issubclass(c.category, marivolt.ValidityWarning)]
    assert issubclass(marivolt.ValidityWarning, UserWarning)
    assert [c.message.code for c in given] == codes
    assert [str(c.message) for c in given] == [f"{w.code}: {w.message}" for w in s.warnings]
    # Shown at the caller's line, not inside the package.
    assert all(c.filename == __file__ for c in given), [c.filename for c in given]
    assert set(codes) <= set(marivolt.WARNING_CODES)
    # In a notebook the warnings are shown with the summary.
    html = s._repr_html_()
    assert ('class="marivolt-warnings"' in html) == bool(codes)
    assert all(f"<code>{code}</code>" in html for code in codes)


def test_scans_again_and_batches_give_no_user_warning():
    import pickle

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", marivolt.ValidityWarning)
        s = marivolt.scan(ly=10, vmag=18, type="M9")
    with warnings.catch_warnings():
        warnings.simplefilter("error", marivolt.ValidityWarning)
        again = pickle.loads(pickle.dumps(s))
        rows = marivolt.batch([k for k, _ in CASES] + [dict(ly=8.7, vmag=-1.42, type="A11")])
    assert again.warnings == s.warnings
    expected = [";".join(codes) if codes else None for _, codes in CASES] + [None]
    assert list(rows["warnings"]) == expected
    assert "warnings" in marivolt.BATCH_COLUMNS


@needs_subcommand("scan")
@pytest.mark.parametrize("kwargs, codes", CASES, ids=lambda v: str(v))
def test_the_same_words_as_the_program(kwargs, codes):
    args = []
    for key, value in kwargs.items():
        args += ["--class" if key == "cls" else f"--{key}", str(value)]
    run, document = run_json(["scan", "--format", "json", *args])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", marivolt.ValidityWarning)
        s = marivolt.scan(**kwargs)
    assert document["warnings"] == [{"code": c, "message": m} for c, m in s.warnings]
    lines = [line for line in run.stderr.splitlines() if ": warning: " in line]
    assert lines == [f"marivolt scan: warning: {c}: {m}" for c, m in s.warnings]


def test_help_reads_like_the_manual():
    import doctest

    for function in (marivolt.model_at, marivolt.batch):
        assert "Parameters\n    ----------" in function.__doc__, function.__name__
        assert "Examples\n    --------" in function.__doc__, function.__name__
    doc = marivolt.scan.__doc__
    sections = ["Parameters\n----------", "Returns\n-------", "Warns\n-----", "Raises\n------",
                "See Also\n--------", "Examples\n--------"]
    at = [doc.find(s) for s in sections]
    assert -1 not in at and at == sorted(at), at
    for code in marivolt.WARNING_CODES:
        assert f"``{code}``" in doc
    for column in marivolt.STEP_COLUMNS:
        assert column in doc[at[1]:at[2]]
    assert "distance_ly (ly)" in doc and "age_yr (yr)" in doc and "vmag : float, unit mag" in doc
    for function in (marivolt.scan, marivolt.star, marivolt.model_at, marivolt.batch):
        finder = doctest.DocTestFinder()
        runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
        for test in finder.find(function, function.__name__, globs={}):
            runner.run(test)
        assert runner.failures == 0 and runner.tries > 0, function.__name__
