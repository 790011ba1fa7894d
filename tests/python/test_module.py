"""The module lenqua._lenqua: its import behaviour, the class QuadPair and the function GLPair."""

import ctypes
import math
import pickle
import shutil

import numpy as np
import pytest

import lenqua
import lenqua._lenqua as L
from lenqua._lenqua import GLPair, QuadPair

PI = 3.141592653589793
HALF_PI = 1.5707963267948966

INT = "typing.SupportsInt | typing.SupportsIndex"
FLOAT = "typing.SupportsFloat | typing.SupportsIndex"
QP = "lenqua._lenqua.QuadPair"


def fields(pair):
    """Both fields as hex text: equal exactly when the doubles are the same bits."""
    return (pair.theta.hex(), pair.weight.hex())


def pair_fields(theta, weight):
    return (float(theta).hex(), float(weight).hex())


class Index:
    """An integer-like object: only __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IntOnly:
    """A number that int() accepts but float() refuses."""

    def __int__(self):
        return 3


class FloatOnly:
    """A number that float() accepts but int() refuses."""

    def __float__(self):
        return 2.5


# ---------------------------------------------------------------------------------------------
# Docstrings and rendered signatures

CLASS_DOC = (
    "\nA single Gauss\u2013Legendre node/weight pair.\n\nAttributes\n----------\n"
    "theta : float   \u2013 angle in radians  (0 <= theta <= pi)\n"
    "weight: float   \u2013 quadrature weight\n"
)

GLPAIR_DOC = (
    "\nReturn the *k*-th Gauss\u2013Legendre node/weight pair for *n* points.\n\n"
    "Parameters\n----------\n"
    "n : int\n    Quadrature order (number of nodes).\n"
    "k : int\n    1-based index of the desired node (1 \u2264 k \u2264 n).\n\n"
    "Returns\n-------\nQuadPair\n"
)


def test_docstring_lengths_in_bytes():
    assert len(CLASS_DOC.encode()) == 163
    assert len(GLPAIR_DOC.encode()) == 229


@pytest.mark.parametrize(
    ("obj", "doc"),
    [
        (L, "Python bindings for Lenqua (Gauss-Legendre utilities)"),
        (QuadPair, CLASS_DOC),
        (GLPair, f"GLPair(n: {INT}, k: {INT}) -> {QP}\n\n{GLPAIR_DOC}\n"),
        (
            QuadPair.__init__,
            "__init__(*args, **kwargs)\nOverloaded function.\n\n"
            f"1. __init__(self: {QP}, theta: {FLOAT}, weight: {FLOAT}) -> None\n\n"
            "Create a QuadPair from (theta, weight).\n\n"
            f"2. __init__(self: {QP}) -> None\n",
        ),
        # The getters are plain functions attached afterwards: no name, parameter arg0, and
        # their docstring lives on the property.
        (QuadPair.theta.fget, f"(arg0: {QP}) -> float\n"),
        (QuadPair.weight.fget, f"(arg0: {QP}) -> float\n"),
        (QuadPair.theta, "Angle theta of the node (radians)."),
        (QuadPair.weight, "Quadrature weight for this node."),
        (
            QuadPair.x,
            f"x(self: {QP}) -> float\n\nReturn cos(theta): the node mapped to x-space.\n",
        ),
        (QuadPair.__repr__, f"__repr__(self: {QP}) -> str\n"),
        (QuadPair._pybind11_conduit_v1_, None),
    ],
    ids=lambda v: getattr(v, "__qualname__", None) if not isinstance(v, str) else "",
)
def test_docstring(obj, doc):
    assert obj.__doc__ == doc


# ---------------------------------------------------------------------------------------------
# Module and class structure


class ModuleDefSlot(ctypes.Structure):
    _fields_ = [("slot", ctypes.c_int), ("value", ctypes.c_void_p)]


class ModuleDef(ctypes.Structure):
    # PyModuleDef of the stable ABI: PyModuleDef_Base (object header, m_init, m_index, m_copy),
    # then the definition proper.
    _fields_ = [
        ("ob_refcnt", ctypes.c_ssize_t),
        ("ob_type", ctypes.c_void_p),
        ("m_init", ctypes.c_void_p),
        ("m_index", ctypes.c_ssize_t),
        ("m_copy", ctypes.c_void_p),
        ("m_name", ctypes.c_char_p),
        ("m_doc", ctypes.c_char_p),
        ("m_size", ctypes.c_ssize_t),
        ("m_methods", ctypes.c_void_p),
        ("m_slots", ctypes.POINTER(ModuleDefSlot)),
        ("m_traverse", ctypes.c_void_p),
        ("m_clear", ctypes.c_void_p),
        ("m_free", ctypes.c_void_p),
    ]


def test_module_definition_record():
    get_def = ctypes.pythonapi.PyModule_GetDef
    get_def.restype = ctypes.POINTER(ModuleDef)
    get_def.argtypes = [ctypes.py_object]
    record = get_def(L).contents
    assert (record.m_name, record.m_doc, record.m_size) == (b"_lenqua", None, 0)
    assert (record.m_methods, record.m_traverse, record.m_clear, record.m_free) == (None,) * 4
    slots = []
    for slot in record.m_slots:
        slots.append((slot.slot, slot.value))
        if slot.slot == 0:
            break
    # Py_mod_create, Py_mod_exec, Py_mod_multiple_interpreters = not supported (0), end marker;
    # no Py_mod_gil slot.
    assert [number for number, _ in slots] == [1, 2, 3, 0]
    assert slots[0][1] and slots[1][1]
    assert (slots[2][1], slots[3][1]) == (None, None)


def test_module_attributes_in_order_of_definition():
    defined = [name for name in vars(L) if not name.startswith("__")]
    assert defined == ["QuadPair", "GLPair", "roots_legendre", "roots_legendre_brute"]


@pytest.mark.parametrize("name", ["GLPair", "QuadPair", "roots_legendre_brute"])
def test_package_reexports_the_module(name):
    assert name in lenqua.__all__
    assert getattr(lenqua, name) is getattr(L, name)


def test_package_roots_legendre_is_the_module_rule_made_symmetric():
    # The package's roots_legendre checks its arguments with lenqua's own messages and takes
    # SciPy's mu flag; its weights and its upper half (x >= 0) are the module's bit for bit, its
    # lower half their exact negatives, and the middle node of an odd order is 0.0 where the
    # module has cos(pi/2).
    assert "roots_legendre" in lenqua.__all__
    assert lenqua.roots_legendre is not L.roots_legendre
    for n in [0, 1, 5, 101, 1000]:
        x, w = lenqua.roots_legendre(n)
        module_x, module_w = L.roots_legendre(n)
        upper = n // 2
        expected = module_x.copy()
        if n % 2:
            assert module_x[upper] == math.cos(math.pi / 2)
            expected[upper] = 0.0
        expected[:upper] = -expected[::-1][:upper]
        assert w.tobytes() == module_w.tobytes()
        assert x.tobytes() == expected.tobytes()


def test_class_identity():
    assert L.__name__ == "lenqua._lenqua"
    assert (QuadPair.__module__, QuadPair.__qualname__) == ("lenqua._lenqua", "QuadPair")
    assert [c.__name__ for c in QuadPair.__mro__] == ["QuadPair", "pybind11_object", "object"]
    assert type(QuadPair).__name__ == "pybind11_type"


def test_class_offers_no_buffer_comparison_or_pickling():
    first, second = GLPair(3, 2), GLPair(3, 2)
    assert first is not second
    assert fields(first) == fields(second)
    assert first != second  # identity comparison: the class defines none
    with pytest.raises(TypeError):
        memoryview(first)
    with pytest.raises(TypeError):
        pickle.dumps(first)


def test_properties_are_read_only():
    pair = QuadPair(0.5, 1.0)
    assert (QuadPair.theta.fset, QuadPair.theta.fdel) == (None, None)
    with pytest.raises(AttributeError):
        pair.theta = 1.0
    with pytest.raises(AttributeError):
        del pair.weight
    assert fields(pair) == pair_fields(0.5, 1.0)


def test_instances_take_no_new_attributes():
    pair = QuadPair(0.5, 1.0)
    assert not hasattr(pair, "__dict__")
    with pytest.raises(AttributeError):
        pair.label = "node"


def test_subclassing_is_allowed():
    class Shifted(QuadPair):
        def __init__(self, theta, weight):
            super().__init__(theta + 1.0, weight)

    pair = Shifted(0.5, 2.0)
    assert isinstance(pair, QuadPair)
    assert fields(pair) == pair_fields(1.5, 2.0)
    assert repr(pair) == "<QuadPair theta=1.500000, weight=2.000000>"


# ---------------------------------------------------------------------------------------------
# Constructors and argument conversion

NAN = float("nan")


@pytest.mark.parametrize(
    ("args", "kwargs", "expected"),
    [
        ((0.5, 1.0), {}, (0.5, 1.0)),
        ((), {"weight": 2.0, "theta": 1.0}, (1.0, 2.0)),
        ((1, 2), {}, (1.0, 2.0)),
        ((True, False), {}, (1.0, 0.0)),
        ((-1.0, -5.0), {}, (-1.0, -5.0)),
        ((NAN, -NAN), {}, (NAN, -NAN)),
        ((-0.0, float("inf")), {}, (-0.0, float("inf"))),
        ((np.float64(1.5), 2.0), {}, (1.5, 2.0)),
        ((np.float32(0.1), 2.0), {}, (float(np.float32(0.1)), 2.0)),
        ((Index(3), 1.0), {}, (3.0, 1.0)),
        ((FloatOnly(), 1.0), {}, (2.5, 1.0)),
        ((2**53 + 1, 1.0), {}, (2.0**53, 1.0)),
        ((), {}, (0.0, 0.0)),
    ],
)
def test_constructor_accepts(args, kwargs, expected):
    assert fields(QuadPair(*args, **kwargs)) == pair_fields(*expected)


def test_constructor_without_arguments_gives_positive_zeros():
    assert fields(QuadPair()) == ("0x0.0p+0", "0x0.0p+0")


@pytest.mark.parametrize(
    ("args", "kwargs"),
    [
        ((1.0,), {}),
        ((1.0, 2.0, 3.0), {}),
        (("1", 2.0), {}),
        ((None, 1.0), {}),
        ((2**1024, 1.0), {}),
        ((IntOnly(), 1.0), {}),
        ((), {"t": 1.0, "weight": 2.0}),
        ((1.0,), {"theta": 2.0}),
    ],
)
def test_constructor_refuses(args, kwargs):
    with pytest.raises(TypeError) as info:
        QuadPair(*args, **kwargs)
    assert str(info.value).startswith("__init__(): incompatible ")


def test_constructor_type_error_text():
    with pytest.raises(TypeError) as info:
        QuadPair("1", 2.0)
    assert str(info.value) == (
        "__init__(): incompatible constructor arguments. "
        "The following argument types are supported:\n"
        f"    1. {QP}(theta: {FLOAT}, weight: {FLOAT})\n"
        f"    2. {QP}()\n"
        "\nInvoked with: '1', 2.0"
    )


@pytest.mark.parametrize(
    ("args", "kwargs", "same_as"),
    [
        ((3, 2), {}, (3, 2)),
        ((), {"n": 3, "k": 2}, (3, 2)),
        ((), {"k": 2, "n": 3}, (3, 2)),
        ((True, True), {}, (1, 1)),
        ((np.int64(3), np.uint64(2)), {}, (3, 2)),
        ((np.float32(3.9), 2), {}, (3, 2)),  # through int(), truncating
        ((Index(5), Index(3)), {}, (5, 3)),
        ((IntOnly(), 1), {}, (3, 1)),
        ((np.bool_(True), 1), {}, (1, 1)),
    ],
)
def test_glpair_accepts(args, kwargs, same_as):
    assert fields(GLPair(*args, **kwargs)) == fields(GLPair(*same_as))


@pytest.mark.parametrize(
    ("args", "kwargs"),
    [
        ((3.0, 2), {}),
        ((3, 2.0), {}),
        ((np.float64(3.0), 2), {}),
        ((-3, 1), {}),
        ((3, -1), {}),
        ((2**64, 1), {}),
        (("3", 1), {}),
        ((None, 1), {}),
        ((FloatOnly(), 1), {}),
        ((3,), {}),
        ((3, 2, 1), {}),
        ((3,), {"j": 2}),
    ],
)
def test_glpair_refuses(args, kwargs):
    with pytest.raises(TypeError) as info:
        GLPair(*args, **kwargs)
    assert str(info.value).startswith("GLPair(): incompatible ")


def test_glpair_type_error_text():
    with pytest.raises(TypeError) as info:
        GLPair(3.0, 2)
    assert str(info.value) == (
        "GLPair(): incompatible function arguments. "
        "The following argument types are supported:\n"
        f"    1. (n: {INT}, k: {INT}) -> {QP}\n"
        "\nInvoked with: 3.0, 2"
    )


# ---------------------------------------------------------------------------------------------
# GLPair values and its index check

CL99 = -7.958923738717876


@pytest.mark.parametrize(
    ("n", "k", "theta", "weight"),
    [
        # Tabulated orders.
        (1, 1, HALF_PI, 2.0),
        (2, 1, 0.9553166181245093, 1.0),
        (2, 2, PI - 0.9553166181245093, 1.0),
        (3, 1, 0.684719203002283, 0.5555555555555556),
        (3, 2, HALF_PI, 2.0 / 2.25),
        (3, 3, PI - 0.684719203002283, 0.5555555555555556),
        (4, 1, 0.533295680249127, 0.34785484513745385),
        (4, 3, PI - 1.2238995864703726, 0.6521451548625461),
        (5, 3, HALF_PI, 2.0 / (1.875 * 1.875)),
        (99, 50, HALF_PI, 2.0 / (CL99 * CL99)),
        (100, 1, 0.023928513799576872, 0.0007346344905056717),
        (100, 50, 1.5551667060340237, 0.031255423453863354),
        (100, 51, PI - 1.5551667060340237, 0.031255423453863354),
        (100, 100, PI - 0.023928513799576872, 0.0007346344905056717),
        # Asymptotic orders, near half.
        (101, 1, 0.02369276681165102, 0.0007202317064018636),
        (101, 20, 0.6113124311515366, 0.017763820455611815),
        (101, 21, 0.6422629911544193, 0.018539692682293357),
        (101, 22, 0.6732136378974871, 0.019297805217917633),
        (101, 51, 1.5707963267948966, 0.03095127623975655),
        (102, 51, 1.5554716669146738, 0.030645720850972814),
        (1000, 20, 0.062017457877856785, 0.0001946050908073345),
        (1000, 21, 0.06515738339420765, 0.0002044449021678837),
        (1000, 22, 0.06829731782576004, 0.0002142826978022177),
        (1000, 500, 1.5692263156698176, 0.003140018380182868),
        (1000000, 1, 2.4048243552834945e-06, 7.420753950655385e-12),
        (2**64 - 1, 1, 1.3036585470512109e-19, 2.1807657677258107e-38),
        # Asymptotic orders, far half: the mirror node reflected.
        (102, 52, PI - 1.5554716669146738, 0.030645720850972814),
        (101, 101, PI - 0.02369276681165102, 0.0007202317064018636),
    ],
)
def test_glpair_values(n, k, theta, weight):
    assert fields(GLPair(n, k)) == pair_fields(theta, weight)


def test_glpair_far_half_reflects_near_half():
    for n, k in [(101, 52), (102, 52), (1001, 600), (2**64 - 1, 2**64 - 1)]:
        near = GLPair(n, n + 1 - k)
        assert fields(GLPair(n, k)) == pair_fields(PI - near.theta, near.weight)


@pytest.mark.parametrize(
    ("theta", "x"),
    [
        (HALF_PI, 6.123233995736766e-17),  # cos(pi/2) in double, not 0.0
        (0.0, 1.0),
        (PI, -1.0),
        (1.0, math.cos(1.0)),
        (-0.5, math.cos(0.5)),
    ],
)
def test_x_is_cos_theta(theta, x):
    assert QuadPair(theta, 1.0).x().hex() == x.hex()


def test_x_of_middle_node():
    assert GLPair(3, 2).x() == math.cos(HALF_PI) == 6.123233995736766e-17
    assert math.isnan(QuadPair(NAN, 1.0).x())


@pytest.mark.parametrize(
    ("n", "k"),
    [(5, 6), (5, 0), (0, 0), (0, 1), (1, 2), (100, 101), (101, 0), (101, 102), (2**64 - 1, 0),
     (3, 2**64 - 1)],
)
def test_glpair_refuses_index_outside_the_rule(n, k):
    with pytest.raises(IndexError) as info:
        GLPair(n, k)
    assert str(info.value) == f"k must satisfy 1 <= k <= n (got n={n}, k={k})"


def test_glpair_index_error_text():
    with pytest.raises(IndexError, match=r"^k must satisfy 1 <= k <= n \(got n=5, k=6\)$"):
        GLPair(5, 6)


@pytest.mark.parametrize(("n", "k"), [(1, 1), (5, 1), (5, 5), (101, 101), (2**64 - 1, 2**64 - 1)])
def test_glpair_accepts_index_bounds(n, k):
    pair = GLPair(n, k)
    assert 0.0 <= pair.theta <= PI and pair.weight > 0.0


# ---------------------------------------------------------------------------------------------
# Text


def fixed(value):
    """"%f" of a finite double with an integral value, its integer part written out in full."""
    return f"{int(value)}.000000"


@pytest.mark.parametrize(
    ("theta", "weight", "text"),
    [
        (HALF_PI, 2.0 / 2.25, "<QuadPair theta=1.570796, weight=0.888889>"),
        (1e20, 1.0, "<QuadPair theta=100000000000000000000.000000, weight=1.000000>"),
        (1e300, -1e300, f"<QuadPair theta={fixed(1e300)}, weight=-{fixed(1e300)}>"),
        (1.7976931348623157e308, 0.5,
         f"<QuadPair theta={fixed(1.7976931348623157e308)}, weight=0.500000>"),
        (-1e-9, -0.0, "<QuadPair theta=-0.000000, weight=-0.000000>"),
        (0.0, 5e-324, "<QuadPair theta=0.000000, weight=0.000000>"),
        (0.0000005, 0.0000015, "<QuadPair theta=0.000000, weight=0.000002>"),
        (NAN, float("inf"), "<QuadPair theta=nan, weight=inf>"),
        (-NAN, float("-inf"), "<QuadPair theta=-nan, weight=-inf>"),
    ],
)
def test_repr(theta, weight, text):
    pair = QuadPair(theta, weight)
    assert repr(pair) == text
    assert str(pair) == text


def test_repr_of_glpair():
    assert repr(GLPair(3, 2)) == "<QuadPair theta=1.570796, weight=0.888889>"


def test_repr_agrees_with_c_library():
    libc = ctypes.CDLL(None)
    rng = np.random.default_rng(20240611)
    values = rng.standard_normal(200) * 10.0 ** rng.integers(-12, 40, 200)
    buffer = ctypes.create_string_buffer(512)
    for theta, weight in values.reshape(-1, 2):
        libc.snprintf(buffer, 512, b"<QuadPair theta=%f, weight=%f>",
                      ctypes.c_double(theta), ctypes.c_double(weight))
        assert repr(QuadPair(theta, weight)) == buffer.value.decode()


# ---------------------------------------------------------------------------------------------
# Import


def test_reimport_gives_the_same_module_and_class(run_python):
    out = run_python("""
        import importlib, sys
        import lenqua._lenqua as first
        cls = first.QuadPair
        del sys.modules["lenqua._lenqua"]
        second = importlib.import_module("lenqua._lenqua")
        print(second is first, second.QuadPair is cls, sys.modules["lenqua._lenqua"] is first)
    """)
    assert out == "True True True\n"


@pytest.mark.parametrize("module", ["lenqua._lenqua", "lenqua"])
def test_import_leaves_numpy_unloaded(run_python, module):
    out = run_python(f"""
        import sys
        import {module}
        print("numpy" in sys.modules)
        {module}.GLPair(3, 2)
        print("numpy" in sys.modules)
    """)
    assert out == "False\nFalse\n"


@pytest.mark.parametrize("module", ["lenqua._lenqua", "lenqua"])
def test_import_refused_in_subinterpreter(run_python, module):
    out = run_python(f"""
        from concurrent import interpreters
        interp = interpreters.create()
        try:
            interp.exec("import {module}")
        except interpreters.ExecutionFailed as error:
            print(error.excinfo.type.__name__, error.excinfo.msg)
        finally:
            interp.close()
    """)
    assert out == (
        "ImportError module lenqua._lenqua does not support loading in subinterpreters\n"
    )


@pytest.mark.parametrize(
    ("version", "accepted"),
    [
        ("3.14.0 (main, Jan  1 2026, 00:00:00) [GCC]", True),
        ("3.14.2+ (heads/3.14:abcdef) [GCC]", True),
        ("3.14a", True),
        ("3.13.5 (main, Jan  1 2026, 00:00:00) [GCC]", False),
        ("3.140.1 (main) [GCC]", False),
        ("3.15.0", False),
        ("2.7.18", False),
    ],
)
def test_import_checks_interpreter_version(run_python, version, accepted):
    # Py_GetVersion returns a static buffer filled once at start-up; rewriting it in a
    # throwaway interpreter makes it report another version to the module's init entry.
    out = run_python(f"""
        import ctypes
        get_version = ctypes.pythonapi.Py_GetVersion
        get_version.restype = ctypes.c_void_p
        text = {version!r}.encode() + b"\\0"
        ctypes.memmove(get_version(), text, len(text))
        try:
            import lenqua._lenqua
            print("imported")
        except ImportError as error:
            print(error)
    """)
    expected = "imported" if accepted else (
        "Python version mismatch: module was compiled for Python 3.14, "
        f"but the interpreter version is incompatible: {version}."
    )
    assert out == expected + "\n"


def test_second_copy_under_another_name_is_refused(run_python, tmp_path):
    # Both copies would register the same C++ type in pybind11's shared registry.
    shutil.copy(L.__file__, tmp_path)
    out = run_python(f"""
        import sys
        import lenqua._lenqua
        sys.path.insert(0, {str(tmp_path)!r})
        try:
            import _lenqua
        except ImportError as error:
            print(error)
        print("_lenqua" in sys.modules)
    """)
    assert out == 'generic_type: type "QuadPair" is already registered!\nFalse\n'
