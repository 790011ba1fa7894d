"""Hostile arguments to every callable of lenqua._lenqua: the QuadPair constructors, GLPair,
roots_legendre and roots_legendre_brute. Each call either returns the right result or raises
the exception the module documents for it; it never crashes the interpreter, hangs, or raises
another type.

A small model predicts each call from the module's conversion rules: the integer or double that
the binding library reads from an argument (or that it refuses it), then the result or the
documented error. Results are checked against the same call with plain Python numbers and
against the invariants of a rule. An exception raised by an argument's own __index__, __int__
or __float__ may propagate in place of the TypeError; it is the only extra type allowed."""

import ctypes
import decimal
import fractions
import gc
import math
import struct
import types

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from lenqua import _lenqua

TOO_LARGE = "cannot create std::vector larger than max_size()"
INT32 = range(-(2**31), 2**31)
UINT64 = range(2**64)

# Orders for which a whole rule is computed here, to keep every example fast; roots_legendre
# orders of 2^45 and above ask for at least 2^48 bytes, more than any x86-64 address space, and
# so fail with MemoryError without touching memory. Orders in between are not called.
LARGEST_RULE = 2**17
LARGEST_BRUTE = 400
UNMAPPABLE = 2**45

# The binding library's TypeError for arguments it refuses begins with the callable's name.
TYPE_ERROR_PREFIX = {
    "QuadPair": "__init__(): incompatible constructor arguments",
    "GLPair": "GLPair(): incompatible function arguments",
    "roots_legendre": "roots_legendre(): incompatible function arguments",
    "roots_legendre_brute": "roots_legendre_brute(): incompatible function arguments",
}

# Accepted parameter lists of each callable (QuadPair has two constructors).
SIGNATURES = {
    "QuadPair": [("theta", "weight"), ()],
    "GLPair": [("n", "k")],
    "roots_legendre": [("n",)],
    "roots_legendre_brute": [("n",)],
}


class HostileError(Exception):
    """Raised by the conversion methods of the hostile arguments below."""


class Returning:
    """Base of the arguments whose one conversion method returns `value`, whatever it is."""

    __slots__ = ("value",)

    def __init__(self, value):
        self.value = value

    def __repr__(self):
        return f"{type(self).__name__}({self.value!r})"


class Index(Returning):
    __slots__ = ()

    def __index__(self):
        return self.value


class IntOnly(Returning):
    __slots__ = ()

    def __int__(self):
        return self.value


class FloatOnly(Returning):
    __slots__ = ()

    def __float__(self):
        return self.value


class Reentrant(Returning):
    """Calls the module from inside its own conversion, then answers `value`."""

    __slots__ = ()

    def __index__(self):
        _lenqua.roots_legendre(7)
        _lenqua.roots_legendre_brute(3)
        _lenqua.GLPair(101, 51)
        gc.collect(0)
        return self.value

    def __float__(self):
        return float(self.__index__())


class RaisingIndex:
    def __index__(self):
        raise HostileError("__index__")


class RaisingInt:
    def __int__(self):
        raise HostileError("__int__")


class RaisingFloat:
    def __float__(self):
        raise HostileError("__float__")


class RaisingIndexGoodInt:
    """__index__ fails, __int__ answers: the conversion may fall back to int()."""

    def __index__(self):
        raise HostileError("__index__")

    def __int__(self):
        return 7


class RaisingEverything:
    def __index__(self):
        raise HostileError("__index__")

    def __int__(self):
        raise HostileError("__int__")

    def __float__(self):
        raise HostileError("__float__")


class HostileInt(int):
    """An int whose own conversion methods all raise: the conversion reads the int's value."""

    def __index__(self):
        raise HostileError("__index__")

    def __int__(self):
        raise HostileError("__int__")

    def __float__(self):
        raise HostileError("__float__")


class HostileFloat(float):
    """A float with an __index__: still refused as an integer."""

    def __index__(self):
        return 3


# ---------------------------------------------------------------------------------------------
# The model of a call


class Refused(Exception):
    """The conversion refuses an argument; `hostile` if the argument's own method raised."""

    def __init__(self, hostile=False):
        super().__init__()
        self.hostile = hostile


_number_check = ctypes.pythonapi.PyNumber_Check
_number_check.argtypes = [ctypes.py_object]


def is_number(value):
    """Whether the interpreter counts value as a number: its own PyNumber_Check, which looks at
    the type's slots (numpy.str_ has a __float__ attribute, but str's slots)."""
    return _number_check(value) == 1


def convert(value, to):
    """The Python number that the conversion reads from value, or Refused."""
    if isinstance(value, float):
        if to is float:
            return float.__float__(value)
        raise Refused
    if isinstance(value, int) and to is int:
        return int.__index__(value)
    if not is_number(value):
        raise Refused
    try:
        return to(value)
    except HostileError:
        raise Refused(hostile=True) from None
    except Exception:  # NaN, infinity, a non-number from __int__, a warning turned into an error
        raise Refused from None


def bind(parameters, args, kwargs):
    """The values of `parameters` from a call's arguments, or None if they do not fit."""
    if len(args) > len(parameters):
        return None
    bound = dict(zip(parameters, args))
    for name, value in kwargs.items():
        if name not in parameters or name in bound:
            return None
        bound[name] = value
    return [bound[name] for name in parameters] if len(bound) == len(parameters) else None


class Returns:
    def __init__(self, *values):
        self.values = values


class Raises:
    def __init__(self, error, message=None, hostile=False):
        self.allowed = {error, HostileError} if hostile else {error}
        self.message = message


class Skip:
    """A call that would allocate or compute too much to run here."""


def predict(name, args, kwargs):
    """What the call should give: Returns(converted numbers), Raises(...) or Skip()."""
    hostile = False
    for parameters in SIGNATURES[name]:
        values = bind(parameters, args, kwargs)
        if values is None:
            continue
        to = float if name == "QuadPair" else int
        try:
            numbers = [convert(value, to) for value in values]
        except Refused as refused:
            hostile = hostile or refused.hostile
            continue
        return outcome(name, numbers)
    return Raises(TypeError, hostile=hostile)


def outcome(name, numbers):
    if name == "QuadPair":
        return Returns(*numbers)
    if name == "GLPair":
        n, k = numbers
        if n not in UINT64 or k not in UINT64:
            return Raises(TypeError)
        if not 1 <= k <= n:
            return Raises(IndexError, f"k must satisfy 1 <= k <= n (got n={n}, k={k})")
        return Returns(n, k)
    (n,) = numbers
    if name == "roots_legendre":
        if n not in UINT64:
            return Raises(TypeError)
        if n >= 2**60:
            return Raises(ValueError, TOO_LARGE)
        if n >= UNMAPPABLE:
            return Raises(MemoryError)
        return Returns(n) if n <= LARGEST_RULE else Skip()
    if n not in INT32:
        return Raises(TypeError)
    if n < 0:
        return Raises(ValueError, TOO_LARGE)
    return Returns(n) if n <= LARGEST_BRUTE else Skip()


# ---------------------------------------------------------------------------------------------
# Checks of the results


def bits(value):
    return struct.pack("<d", value)


def c_fixed(value):
    """`value` as the C library's "%f" prints it (glibc writes "-nan" for a NaN with its sign set)."""
    if math.isnan(value):
        return "-nan" if math.copysign(1.0, value) < 0 else "nan"
    return "%f" % value


def check_quad_pair(pair, theta=None, weight=None):
    assert type(pair) is _lenqua.QuadPair
    assert type(pair.theta) is float and type(pair.weight) is float
    if theta is not None:
        assert (bits(pair.theta), bits(pair.weight)) == (bits(theta), bits(weight))
        assert repr(pair) == f"<QuadPair theta={c_fixed(theta)}, weight={c_fixed(weight)}>"
    x = pair.x()
    if math.isfinite(pair.theta):
        assert bits(x) == bits(math.cos(pair.theta))
    else:
        assert math.isnan(x)


def check_gl_pair(pair, n, k):
    plain = _lenqua.GLPair(n, k)
    check_quad_pair(pair, plain.theta, plain.weight)
    assert 0.0 < pair.theta <= math.pi
    assert 0.0 < pair.weight < math.inf
    assert _lenqua.GLPair(n, n + 1 - k).weight == pair.weight
    if n <= 300:
        x, w = _lenqua.roots_legendre(n)
        assert (bits(x[n - k]), bits(w[n - k])) == (bits(math.cos(pair.theta)), bits(pair.weight))


def check_arrays(result, n):
    assert type(result) is tuple and len(result) == 2
    for array in result:
        assert type(array) is np.ndarray and array.dtype == np.float64 and array.shape == (n,)
    x, w = result
    assert np.all(np.isfinite(x)) and np.all(np.abs(x) <= 1.0)
    assert np.all(w > 0.0) and np.all(np.isfinite(w))
    assert np.all(np.diff(x) > 0.0)
    assert w.tobytes() == w[::-1].tobytes()
    if n:
        assert abs(math.fsum(w) - 2.0) <= 2e-14  # 1e-14 relative
    return x, w


def check_rule(result, n):
    x, w = check_arrays(result, n)
    plain_x, plain_w = _lenqua.roots_legendre(n)
    assert (x.tobytes(), w.tobytes()) == (plain_x.tobytes(), plain_w.tobytes())
    if n:
        assert type(x.base) is types.CapsuleType and x.base is w.base


def check_brute(result, n):
    x, w = check_arrays(result, n)
    plain_x, plain_w = _lenqua.roots_legendre_brute(n)
    assert (x.tobytes(), w.tobytes()) == (plain_x.tobytes(), plain_w.tobytes())
    assert all(a.flags.owndata and a.base is None for a in (x, w))
    middle = n // 2 if n % 2 else None
    outer = [s for s in range(n) if s != middle]
    assert (-x[outer]).tobytes() == x[::-1][outer].tobytes()
    # Against the asymptotic rule, an independent road: nodes within 1e-15, weights 5e-12.
    fast_x, fast_w = _lenqua.roots_legendre(n)
    assert np.all(np.abs(x - fast_x) <= 1e-15)
    assert np.all(np.abs(w - fast_w) <= 5e-12 * fast_w)


CHECKS = {
    "QuadPair": check_quad_pair,
    "GLPair": check_gl_pair,
    "roots_legendre": check_rule,
    "roots_legendre_brute": check_brute,
}


def check_call(name, args, kwargs):
    expected = predict(name, args, kwargs)
    if isinstance(expected, Skip):
        return
    try:
        result = getattr(_lenqua, name)(*args, **kwargs)
    except Exception as error:
        assert isinstance(expected, Raises), f"{name}{args!r} {kwargs!r} raised {error!r}"
        assert type(error) in expected.allowed, f"{name}{args!r} {kwargs!r} raised {error!r}"
        if type(error) is TypeError:
            assert str(error).startswith(TYPE_ERROR_PREFIX[name])
        elif expected.message is not None:
            assert str(error) == expected.message
        return
    assert isinstance(expected, Returns), f"{name}{args!r} {kwargs!r} returned {result!r}"
    CHECKS[name](result, *expected.values)


# ---------------------------------------------------------------------------------------------
# Arguments

BOUNDARIES = [0, 1, 100, 101, 2**31, 2**60, 2**63, 2**64]
INTEGER_TYPES = [np.int8, np.int16, np.int32, np.int64, np.longlong,
                 np.uint8, np.uint16, np.uint32, np.uint64, np.ulonglong]
FLOAT_TYPES = [np.float16, np.float32, np.float64, np.longdouble]


NEAR_BOUNDARIES = st.builds(lambda b, d, sign: sign * (b + d), st.sampled_from(BOUNDARIES),
                            st.integers(-3, 3), st.sampled_from([1, -1]))
INTEGERS = st.one_of(NEAR_BOUNDARIES, st.integers(0, 300), st.integers(-(2**70), 2**70))
FLOATS = st.one_of(st.floats(), INTEGERS.map(float))


def numpy_integer(dtype, value):
    info = np.iinfo(dtype)
    return dtype(min(max(value, int(info.min)), int(info.max)))


def numpy_float(dtype, value):
    with np.errstate(all="ignore"):  # values beyond float16 become infinities
        return dtype(value)


PLAIN_VALUES = st.one_of(
    INTEGERS,
    st.booleans(),
    FLOATS,
    st.builds(numpy_integer, st.sampled_from(INTEGER_TYPES), INTEGERS),
    st.builds(numpy_float, st.sampled_from(FLOAT_TYPES), FLOATS),
    st.builds(np.complex128, FLOATS),
    st.builds(np.bool_, st.booleans()),
    st.builds(lambda v: np.array(abs(v) % 2**64), INTEGERS),  # 0-d arrays
    st.builds(lambda v: np.array([v]), st.integers(0, 300)),
    st.builds(complex, FLOATS, FLOATS),
    st.builds(decimal.Decimal, st.sampled_from(["4.9", "-0.5", "NaN", "sNaN", "Infinity", "1e30",
                                                str(2**64 - 1)])),
    st.builds(fractions.Fraction, st.integers(-1000, 1000), st.integers(1, 7)),
    st.text(max_size=4),
    st.sampled_from(["3", "nan", b"3", bytearray(b"3"), None, [3], (3,), {}, object(), Ellipsis,
                     np.str_("3"), np.datetime64(3, "D")]),
)

RETURNED = st.one_of(INTEGERS, FLOATS,
                     st.sampled_from([None, "3", True, np.int64(3), np.float64(3.5), 3j]))
HOSTILE_VALUES = st.one_of(
    st.builds(Index, RETURNED),
    st.builds(IntOnly, RETURNED),
    st.builds(FloatOnly, RETURNED),
    st.builds(Reentrant, INTEGERS),
    st.builds(HostileInt, INTEGERS),
    st.builds(HostileFloat, FLOATS),
    st.sampled_from([RaisingIndex(), RaisingInt(), RaisingFloat(), RaisingIndexGoodInt(),
                     RaisingEverything()]),
)

ARGUMENTS = st.one_of(PLAIN_VALUES, HOSTILE_VALUES)


@st.composite
def calls(draw, name):
    """Positional and keyword arguments for `name`: mostly as many as it takes, sometimes not."""
    arity = len(SIGNATURES[name][0])
    count = draw(st.sampled_from([arity] * 6 + [0, 1, 2, 3]))
    values = [draw(ARGUMENTS) for _ in range(count)]
    keywords = draw(st.integers(0, count))
    args = tuple(values[: count - keywords])
    names = list(SIGNATURES[name][0]) + ["m", "k", "self"]
    kwargs = {}
    for position in range(count - keywords, count):
        right = SIGNATURES[name][0][position] if position < arity else "m"
        kwargs[draw(st.sampled_from([right] * 4 + names))] = values[position]
    return args, kwargs


# ---------------------------------------------------------------------------------------------
# Tests


# Derandomized: every run draws the same 1000 calls per callable from a fixed seed.
@pytest.mark.slow
@pytest.mark.parametrize("name", list(SIGNATURES))
@settings(max_examples=1000, deadline=None, derandomize=True, database=None)
@given(data=st.data())
def test_any_arguments(name, data):
    args, kwargs = data.draw(calls(name), label="call")
    check_call(name, args, kwargs)


# Every boundary and every kind of argument at least once, whatever the generator draws.
ONE_ARGUMENT = [
    *[v for b in BOUNDARIES for v in (b - 1, b, b + 1, -b)],
    2**70, -(2**70), True, False, 3.0, -0.0, math.nan, math.inf, -math.inf,
    *[t(1) for t in INTEGER_TYPES], np.int8(-1), np.int64(-(2**63)), np.uint64(2**64 - 1),
    np.uint64(2**60), np.uint64(2**63), np.int32(2**31 - 1),
    *[t(3.7) for t in FLOAT_TYPES], np.float32(math.nan), np.float16(math.inf), np.float32(2**60),
    np.longdouble(2**64), np.complex128(3), 3j, np.bool_(True), np.array(5), np.array([5]),
    decimal.Decimal("4.9"), decimal.Decimal("NaN"), fractions.Fraction(7, 2),
    "3", b"3", None, [3], object(),
    Index(5), Index(2**64), Index(-1), Index(2**100), Index(3.0), Index("3"), Index(True),
    IntOnly(7), IntOnly(2**31), IntOnly(2.5), FloatOnly(2.5), FloatOnly(3), FloatOnly(math.nan),
    Reentrant(5), Reentrant(2**60), HostileInt(6), HostileInt(-1), HostileFloat(2.0), RaisingIndex(), RaisingInt(),
    RaisingFloat(), RaisingIndexGoodInt(), RaisingEverything(),
]


def argument_lists(name, value):
    if name == "QuadPair":
        return [(value, value), (value, 0.5), (0.5, value), (value,)]
    if name == "GLPair":
        return [(value, value), (value, 1), (2**64 - 1, value), (value,)]
    return [(value,), (value, value)]


def argument_id(value):
    text = repr(value)
    return type(value).__name__ if " at 0x" in text else text


@pytest.mark.parametrize("name", list(SIGNATURES))
@pytest.mark.parametrize("value", ONE_ARGUMENT, ids=argument_id)
def test_each_kind_of_argument(name, value):
    for args in argument_lists(name, value):
        check_call(name, args, {})


@pytest.mark.parametrize(
    ("name", "args", "kwargs"),
    [
        ("GLPair", (), {}),
        ("GLPair", (5,), {}),
        ("GLPair", (5, 1, 1), {}),
        ("GLPair", (5,), {"n": 5}),
        ("GLPair", (), {"n": 5, "k": 1, "m": 0}),
        ("GLPair", (), {"k": 1, "n": 5}),
        ("roots_legendre", (), {"n": 5}),
        ("roots_legendre", (), {"m": 5}),
        ("roots_legendre_brute", (5, 5), {}),
        ("QuadPair", (), {}),
        ("QuadPair", (1.0,), {}),
        ("QuadPair", (), {"weight": 2.0, "theta": 1.0}),
        ("QuadPair", (1.0,), {"theta": 1.0}),
        ("QuadPair", (1.0, 2.0, 3.0), {}),
    ],
)
def test_argument_counts_and_names(name, args, kwargs):
    check_call(name, args, kwargs)


def test_quad_pair_without_arguments_holds_two_floats():
    check_quad_pair(_lenqua.QuadPair())
