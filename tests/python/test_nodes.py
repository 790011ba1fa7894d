"""The node form of every class of lenqua._rules: node(i) is element i of the whole rule bit for
bit, refusals name i and n, and the angle form exists exactly on the rules on [-1, 1]."""

import threading
import time

import pytest

from lenqua import _rules

# (class name, parameters): every class of the module, with parameters off its easy paths.
RULES = [
    ("Legendre", ()),
    ("Lobatto", ()),
    ("Radau", (-1,)),
    ("Radau", (1,)),
    ("Jacobi", (0.3, -0.4)),
    ("Gegenbauer", (1.25,)),
    ("ChebyshevT", ()),
    ("ChebyshevU", ()),
    ("ChebyshevV", ()),
    ("ChebyshevW", ()),
    ("Hermite", ()),
    ("HermiteE", ()),
    ("Laguerre", (-0.5,)),
]
# The rules on unbounded intervals: no angles, weights in three forms.
WEIGHT_FORMS = {"Hermite", "HermiteE", "Laguerre"}
ON_MINUS_ONE_ONE = {name for name, _ in RULES} - WEIGHT_FORMS


def test_every_class_is_in_the_table():
    classes = {name for name in dir(_rules) if isinstance(getattr(_rules, name), type)}
    assert classes == {name for name, _ in RULES}


@pytest.mark.parametrize("name, parameters", RULES, ids=lambda v: str(v))
@pytest.mark.parametrize("n", [2, 5, 100, 101, 1000])
def test_node_is_element_i_of_the_whole_rule(name, parameters, n):
    rule = getattr(_rules, name)(n, *parameters)
    x, w = rule.piece(0, n)
    for i in range(n):
        xi, wi = rule.node(i)
        assert (xi.hex(), wi.hex()) == (float(x[i]).hex(), float(w[i]).hex()), i


@pytest.mark.parametrize("name, parameters", RULES, ids=lambda v: str(v))
def test_node_refuses_slots_outside_the_rule(name, parameters):
    rule = getattr(_rules, name)(5, *parameters)
    with pytest.raises(IndexError, match=r"^i must satisfy 0 <= i < n \(got n=5, i=5\)$"):
        rule.node(5)
    with pytest.raises(TypeError):
        rule.node(-1)


@pytest.mark.parametrize("name, parameters", RULES, ids=lambda v: str(v))
def test_angle_form_only_on_minus_one_one(name, parameters):
    cls = getattr(_rules, name)
    has_angles = hasattr(cls, "pair") and hasattr(cls, "angles")
    assert has_angles == (name in ON_MINUS_ONE_ONE)
    assert hasattr(cls, "significant") == (name in WEIGHT_FORMS)


@pytest.mark.parametrize("name, parameters", [r for r in RULES if r[0] in WEIGHT_FORMS],
                         ids=lambda v: str(v))
def test_weight_forms_by_name(name, parameters):
    rule = getattr(_rules, name)(101, *parameters)
    for form in ("plain", "scaled", "log"):
        x, w = rule.piece(0, 101, form)
        assert rule.node(50, form) == (float(x[50]), float(w[50]))
        assert rule.node(50, weights=form) == rule.node(50, form)
    assert rule.piece(0, 101)[1].tobytes() == rule.piece(0, 101, "plain")[1].tobytes()
    with pytest.raises(ValueError, match=r"^weights must be 'plain', 'scaled' or 'log' "
                                         r"\(got 'Log'\)$"):
        rule.piece(0, 1, "Log")
    start, stop = rule.significant()
    assert 0 <= start < stop <= 101 and rule.significant(threshold=0.0)[0] <= start


def test_thread_thresholds_are_exposed():
    thresholds = [_rules.TEAM_FROM, _rules.CHEBYSHEV_T_ANGLES_TEAM_FROM, _rules.BRUTE_TEAM_FROM]
    assert all(type(t) is int and t > 0 for t in thresholds)
    assert _rules.CHEBYSHEV_T_ANGLES_TEAM_FROM >= _rules.TEAM_FROM


def test_constructors_release_the_interpreter_lock():
    """While one thread sets up slow rules (Jacobi rules with exponents of 30, whose tables near
    the ends take the longest set-up that is not refused), another keeps running Python code
    through most of that time; holding the lock would stop it for all but a few switch
    intervals."""
    window = {}

    def build():
        window["start"] = time.perf_counter()
        for n in range(10**9, 10**9 + 48):
            _rules.Jacobi(n, 30.0, 29.0)
        window["stop"] = time.perf_counter()

    thread = threading.Thread(target=build)
    stamps = []
    thread.start()
    while thread.is_alive():
        stamps.append(time.perf_counter())
    thread.join()
    inside = [t for t in stamps if window["start"] < t < window["stop"]]
    span = window["stop"] - window["start"]
    assert inside and inside[-1] - inside[0] > 0.5 * span, (span, len(inside))
