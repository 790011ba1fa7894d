"""The registry of rules is the one list every other list is made from: each entry names a
class, a compiled class, functions and options that exist, and nothing lists a rule it lacks."""

import importlib
import inspect

import pytest

import lenqua
import lenqua.cli
import lenqua.family
from lenqua import _rules
from lenqua._base import GaussRule, IntervalRule
from lenqua._registry import REGISTRY

ENTRIES = [pytest.param(info, id=name) for name, info in REGISTRY.items()]


@pytest.mark.parametrize("info", ENTRIES)
def test_each_entry_names_what_exists(info):
    cls = lenqua.family.RULES[info.name]
    assert cls is getattr(lenqua, info.class_name) is getattr(lenqua.family, info.class_name)
    assert cls._info is info and cls.name == info.name and cls.__module__ == "lenqua.family"
    assert issubclass(cls, IntervalRule if info.on_interval else GaussRule)
    assert isinstance(getattr(_rules, info.compiled), type)
    assert getattr(lenqua, info.function).__name__ == info.function
    assert [p.name for p in info.parameters] == list(inspect.signature(cls).parameters)[1:]
    assert info.class_name in lenqua.__all__ and info.function in lenqua.__all__


@pytest.mark.parametrize("info", [e for e in ENTRIES if e.values[0].scipy])
def test_scipy_names_are_scipy_functions(info):
    special = pytest.importorskip("scipy.special")
    assert info.scipy == info.function and callable(getattr(special, info.scipy))


@pytest.mark.parametrize("info", [e for e in ENTRIES if e.values[0].numpy])
def test_numpy_names_are_numpy_functions(info):
    module, name = info.numpy.split(".")
    assert callable(getattr(importlib.import_module(f"numpy.polynomial.{module}"), name))


def test_every_list_of_rules_is_the_registry():
    assert list(lenqua.family.RULES) == list(REGISTRY)
    assert [info.class_name for info in REGISTRY.values()] == [
        c.__name__ for c in lenqua.family.RULES.values()]
    choices = next(a for a in lenqua.cli.build_parser()._actions if a.dest == "rule").choices
    assert list(choices) == list(REGISTRY)
    compiled = {name for name in dir(_rules) if isinstance(getattr(_rules, name), type)}
    assert {info.compiled for info in REGISTRY.values()} == compiled


def test_dask_rules_are_the_registry_rules():
    ld = pytest.importorskip("lenqua.dask", exc_type=ImportError)
    assert list(ld.RULES) == list(REGISTRY)


def test_numpy_names_are_lenqua_polynomial_functions():
    import lenqua.polynomial

    names = sorted(info.numpy.split(".")[1] for info in REGISTRY.values() if info.numpy)
    assert names == sorted(n for n in lenqua.polynomial.__all__ if n != "chebgauss") + [
        "chebgauss"] or names == sorted(lenqua.polynomial.__all__)
    for name in names:
        assert callable(getattr(lenqua.polynomial, name))
