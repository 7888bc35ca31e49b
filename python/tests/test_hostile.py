"""What a Python caller can do to the module: pickle its values at every protocol, pass
integers at the edge of 64 bits, hide NUL bytes in text. Each case ends in a value or an
exception naming the argument, never in the end of the process."""

import copy
import pickle
import subprocess
import sys

import pandas as pd
import pytest

import marivolt

SIRIUS = dict(ly=8.7, vmag=-1.42, type="A1")


def values():
    return [marivolt.star(**SIRIUS), marivolt.scan(**SIRIUS),
            marivolt.star(pc=2.6, vmag=1.0, teff=7000.0, name="T"),
            marivolt.scan(ly=1e6, vmag=-20, type="O5"),  # luminosity limit: no steps
            marivolt.star(**SIRIUS, x=0.7, y=0.28, cno=0.01)]


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_every_value_pickles_at_every_protocol_to_an_equal_value(protocol):
    for value in values():
        back = pickle.loads(pickle.dumps(value, protocol))
        assert type(back) is type(value)
        assert back == value, repr(value)
        assert hash(back) == hash(value)
    core = marivolt.scan(**SIRIUS)._result
    again = pickle.loads(pickle.dumps(core, protocol))
    assert marivolt.Scan(again) == marivolt.Scan(core)


def test_reduce_ex_copy_and_equality_across_kinds():
    star = marivolt.star(**SIRIUS)
    for protocol in (0, 1, 2):
        function, args = star.__reduce_ex__(protocol)[:2]
        assert function(*args) == star
    assert copy.deepcopy(star) == star
    assert copy.copy(marivolt.scan(**SIRIUS)) == marivolt.scan(**SIRIUS)
    assert star != marivolt.star(**dict(SIRIUS, vmag=-1.41))
    assert star != marivolt.star(**dict(SIRIUS, name="other"))
    assert marivolt.scan(**SIRIUS) != marivolt.scan(**dict(SIRIUS, ly=8.8))
    assert star != "Star" and star.__eq__(3) is NotImplemented
    assert len({star, marivolt.star(**SIRIUS)}) == 1


def test_pickling_in_a_fresh_interpreter_ends_normally():
    # The crash this guards against ended the process, so it is run in one of its own.
    code = ("import pickle, marivolt\n"
            "s = marivolt.star(ly=8.7, vmag=-1.42, type='A1')\n"
            "for p in (0, 1):\n"
            "    assert pickle.loads(pickle.dumps(s, p)) == s\n"
            "    assert pickle.loads(pickle.dumps(marivolt.scan(ly=8.7, vmag=-1.42, type='A1'), p)"
            ").status == 'ok'\n"
            "print('fine')\n")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stdout) == (0, "fine\n"), run.stderr


FRAME = pd.DataFrame({"ly": [8.7, 25.0], "vmag": [-1.42, 0.03], "type": ["A1", "A0"]})

# (call, exception, the start of its message, a fragment it holds)
CASES = [
    (lambda: marivolt.batch(FRAME, first_line=2**63 - 1), ValueError,
     "first_line: 9223372036854775807 is out of range", "2**63 - 1"),
    (lambda: marivolt.batch(FRAME.iloc[:1], first_line=2**63 - 1), None, None, None),
    (lambda: marivolt.batch(FRAME, first_line=2**63), ValueError, "first_line: 9223372036854775808",
     "out of range"),
    (lambda: marivolt.batch(FRAME, first_line=-2**63 - 1), ValueError, "first_line: -92233",
     "out of range"),
    (lambda: marivolt.batch(FRAME, first_line=-2**63), None, None, None),
    (lambda: marivolt._core.batch(["ly", "vmag", "type"], [FRAME[c].to_numpy(dtype=object)
                                                          for c in FRAME], 2**63 - 1, 1),
     ValueError, "first_line: 9223372036854775807 is out of range", "last row"),
    (lambda: marivolt.batch(FRAME, jobs=2**64), None, None, None),
    (lambda: marivolt.star(**dict(SIRIUS, type="A1\0xyz")), ValueError, "type: A1\\x00xyz", ""),
    (lambda: marivolt.star(**dict(SIRIUS, cls="V\0I")), ValueError, "cls: V\\x00I", ""),
    (lambda: marivolt.star(**dict(SIRIUS, chemistry="brask\0")), ValueError,
     "chemistry: brask\\x00", ""),
    (lambda: marivolt.star(**dict(SIRIUS, name="a\0b")), ValueError, "name:", "control character"),
    (lambda: marivolt._core.make_star(dict(SIRIUS, **{"k\0ey": 1})), TypeError,
     "unexpected keyword argument 'k\\x00ey'", ""),
    (lambda: marivolt.star(**dict(SIRIUS, vmag=10**400)), ValueError, "vmag: 1000",
     "is out of the range of numbers"),
    (lambda: marivolt.model_at(marivolt.star(**SIRIUS), 10**400), ValueError, "distance_ly:",
     "is out of the range of numbers"),
]


@pytest.mark.parametrize("call, error, start, fragment", CASES)
def test_edge_integers_and_nul_bytes_give_exceptions_naming_the_argument(call, error, start,
                                                                         fragment):
    if error is None:
        call()
        return
    with pytest.raises(error) as raised:
        call()
    message = str(raised.value)
    assert message.startswith(start), message
    assert fragment in message, message


ERRORS = dict(SIRIUS, vmag_error=0.1, teff_error=200, samples=50, seed=3)


@pytest.mark.parametrize("copied", [lambda s, p=p: pickle.loads(pickle.dumps(s, p))
                                    for p in range(pickle.HIGHEST_PROTOCOL + 1)]
                         + [copy.deepcopy, copy.copy])
def test_a_scan_with_errors_travels_with_its_error_bars_and_draws(copied):
    scan = marivolt.scan(**ERRORS)
    back = copied(scan)
    assert back.uncertainty == scan.uncertainty and back.uncertainty["samples"] == 50
    pd.testing.assert_frame_equal(back.draws, scan.draws)
    assert back == scan
    # Other draws are another scan, though every step is the same.
    assert scan != marivolt.scan(**dict(ERRORS, seed=4))
    assert scan != marivolt.scan(**SIRIUS)
    assert copied(marivolt.scan(**SIRIUS)).uncertainty is None


def test_one_rule_for_every_numeric_keyword():
    import decimal
    import fractions

    import numpy as np

    taken = [8.7, 9, np.float64(8.7), np.float32(8.7), np.int64(9), np.uint8(9),
             fractions.Fraction(87, 10), decimal.Decimal("8.7")]
    for value in taken:
        assert marivolt.scan(**dict(SIRIUS, ly=value)).status == "ok", repr(value)
    refused = [True, np.bool_(True), np.array([8.7]), np.array(8.7), [8.7], "8.7", b"8.7",
               1 + 2j, object()]
    for keyword in ("ly", "vmag_error", "seed"):
        for value in refused:
            given = dict(dict(SIRIUS, vmag_error=0.1), **{keyword: value})
            with pytest.raises(TypeError) as raised:
                marivolt.scan(**given)
            assert str(raised.value).startswith(f"{keyword}: expected a number, not "), raised.value
    with pytest.raises(TypeError, match=r"^distance_ly: expected a number, not numpy.bool"):
        marivolt.model_at(marivolt.star(**SIRIUS), np.bool_(True))


def test_a_quantity_is_taken_by_a_value_and_by_its_error_in_their_dimension():
    u = pytest.importorskip("astropy.units")
    given = marivolt.scan(**dict(SIRIUS, ly=2.6674 * u.pc, ly_error=0.1 * u.lyr, teff_error=200 * u.K,
                                 type=None, teff=9940, samples=20))
    plain = marivolt.scan(**dict(SIRIUS, ly=(2.6674 * u.pc).to_value(u.lyr), ly_error=0.1,
                                 teff_error=200.0, type=None, teff=9940, samples=20))
    assert given == plain
    assert marivolt.model_at(given.star, 8 * u.lyr) == marivolt.model_at(given.star, 8.0)
    with pytest.raises(TypeError, match="^ly_error: 0.1 K cannot be converted to lyr"):
        marivolt.scan(**dict(SIRIUS, ly_error=0.1 * u.K))
    with pytest.raises(TypeError, match="^vmag_error: .* is a quantity; vmag_error takes a plain"):
        marivolt.scan(**dict(SIRIUS, vmag_error=0.1 * u.mag))


@pytest.mark.parametrize("seed", [2**53 + 1, 2**64, -2**53 - 1])
def test_a_seed_a_double_cannot_hold_is_refused(seed):
    import numpy as np

    for given in (seed, np.int64(seed) if abs(seed) < 2**63 else seed):
        with pytest.raises(ValueError, match=f"^seed: {seed} is not a whole number from 0 to "
                                             "9007199254740992$"):
            marivolt.scan(**dict(ERRORS, seed=given))
    assert marivolt.scan(**dict(ERRORS, seed=2**53)).uncertainty["seed"] == 2**53


def test_a_folder_given_as_a_catalogue_is_an_os_error_naming_it(tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        marivolt.read_catalogue(tmp_path)
    assert raised.value.filename == str(tmp_path) and raised.value.errno == 21
    with pytest.raises(FileNotFoundError):
        marivolt.read_catalogue(tmp_path / "missing.csv")
