"""Bad input to marivolt.scan: ValueError naming the keyword, the value and what is allowed;
TypeError for a value of the wrong kind; never a crash."""

import math

import numpy as np
import pytest

import marivolt

GOOD = dict(ly=8.7, vmag=-1.42, type="A1")


def with_(**changes):
    kwargs = dict(GOOD)
    for key, value in changes.items():
        if value is ...:
            kwargs.pop(key, None)
        else:
            kwargs[key] = value
    return kwargs


# (keywords, exception, the start of the message, fragments it must hold)
CASES = [
    (with_(cls="X"), ValueError, "cls: X", ["I, II, III, IV, V, ZAMS, VI, VII"]),
    (with_(cls="v"), None, None, []),
    (with_(ly=...), ValueError, "distance:", ["ly, pc, parallax, parallax_mas, au"]),
    (with_(pc=3), ValueError, "distance:", ["only one"]),
    (with_(ly=-8.7), ValueError, "ly: -8.7", []),
    (with_(ly=0), ValueError, "ly: 0", []),
    (with_(ly=..., parallax_mas=-3), ValueError, "parallax_mas: -3", ["positive"]),
    (with_(ly=..., parallax=0), ValueError, "parallax: 0", []),
    (with_(ly=..., au=-1), ValueError, "au: -1", []),
    (with_(ly=math.nan), ValueError, "ly: nan", ["is not a number"]),
    (with_(vmag=math.inf), ValueError, "vmag: inf", ["is not a number"]),
    (with_(vmag=...), ValueError, "vmag:", ["missing"]),
    (with_(ly=10**400), ValueError, "ly: 1000", ["is out of the range of numbers"]),
    (with_(type="Q1"), ValueError, "type: Q1", ["O, B, A, F, G, K, M"]),
    (with_(type="A11"), ValueError, "type: A11", ["0 to 10"]),
    (with_(type=...), ValueError, "teff:", ["teff or type"]),
    (with_(teff=5000), ValueError, "teff: 5000", ["type"]),
    (with_(type=..., teff=-5), ValueError, "teff: -5", []),
    (with_(structure=2), ValueError, "structure: 2", ["3, 1.5, 3.5"]),
    (with_(range=7), ValueError, "range: 7", ["5, 10, 20, 40, 1, 0.1"]),
    (with_(name="x" * 50), ValueError, "name: xxx", ["49"]),
    (with_(chemistry="foo"), ValueError, "chemistry: foo", ["schwarzschild", "clayton"]),
    (with_(chemistry=3), ValueError, "chemistry: 3", ["1, 2, 4, 5"]),
    (with_(x=2, y=0.2, cno=0.01), ValueError, "x: 2", ["0 to 1"]),
    (with_(x=0.7, y=-0.2, cno=0.01), ValueError, "y: -0.2", ["negative"]),
    (with_(x=0.7, y=0.2, cno=-0.01), ValueError, "cno: -0.01", ["negative"]),
    (with_(x=0.7, y=0.2, cno=0.5), ValueError, "cno: 0.5", ["Z"]),
    (with_(x=0.7), ValueError, "", ["x, y and cno"]),
    (with_(x=0.7, y=0.2, cno=0.01, chemistry="brask"), ValueError, "chemistry:", ["x, y, cno"]),
    (with_(x=math.nan, y=0.2, cno=0.01), ValueError, "x: nan", ["is not a number"]),
    (with_(ly="8.7"), TypeError, "ly:", ["number", "str"]),
    (with_(ly=True), TypeError, "ly:", ["number", "bool"]),
    (with_(vmag=[1]), TypeError, "vmag:", ["number", "list"]),
    (with_(type=3), TypeError, "type:", ["str", "int"]),
    (with_(cls=5), TypeError, "cls:", ["str"]),
    (with_(name=b"Sirius"), TypeError, "name:", ["str", "bytes"]),
    (with_(chemistry=1.0), TypeError, "chemistry:", ["float"]),
    (with_(x=None, y=None, cno=None), None, None, []),
    (with_(ly=np.float32(8.7), vmag=np.int64(-1)), None, None, []),
    (with_(type="a1"), None, None, []),
    (with_(name="Sirius \u03b1 CMa"), None, None, []),
]


@pytest.mark.parametrize("kwargs, error, start, fragments", CASES,
                         ids=lambda v: repr(v) if isinstance(v, dict) else None)
def test_bad_input_raises_with_the_keyword_the_value_and_what_is_allowed(kwargs, error, start,
                                                                           fragments):
    if error is None:
        assert marivolt.scan(**kwargs).status == "ok"
        return
    with pytest.raises(error) as raised:
        marivolt.scan(**kwargs)
    message = str(raised.value)
    assert message.startswith(start), message
    for fragment in fragments:
        assert fragment in message, message


def test_unknown_keywords_and_positional_arguments_are_type_errors():
    with pytest.raises(TypeError):
        marivolt.scan(8.7, -1.42, "A1")
    with pytest.raises(TypeError, match="lightyears"):
        marivolt.scan(lightyears=8.7, vmag=-1.42, type="A1")
    with pytest.raises(TypeError, match="klass"):
        marivolt._core.make_star(dict(GOOD, klass="V"))


def test_a_hostile_value_gives_an_exception_not_a_crash():
    class Hostile:
        def __float__(self):
            raise RuntimeError("no float here")

        def __repr__(self):
            raise RuntimeError("no repr either")

    # Not a number of a kind the keywords take (its __float__ is never called); its repr fails,
    # so the message names its type.
    with pytest.raises(TypeError, match="^vmag: expected a number, not Hostile <Hostile>$"):
        marivolt.scan(**with_(vmag=Hostile()))
    with pytest.raises(TypeError, match="Hostile"):
        marivolt.scan(**with_(type=Hostile()))
    with pytest.raises(ValueError, match="name: .*UTF-8"):
        marivolt.scan(**with_(name="\ud800"))


def test_absurd_stars_are_statuses_not_errors():
    assert marivolt.scan(**with_(vmag=-30, type="O5", cls="I")).status == "luminosity_limit"
    assert marivolt.scan(**with_(type=..., teff=1e300)).status == "model_undefined"
    assert marivolt.scan(**with_(ly=1e300)).status in ("ok", "luminosity_limit",
                                                       "model_undefined")
    assert marivolt.scan(**with_(ly=1e-300)).status in ("ok", "luminosity_limit",
                                                        "model_undefined")
