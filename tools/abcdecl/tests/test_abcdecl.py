#!/usr/bin/env python3
"""Checks of the declaration compiler's output with an independent reader.

1. The fixture blocks built in this build are decoded section by section
   (abc_reader.py, written from the published block layout) and compared with
   what their declaration files say: counts, kinds, flags, default kinds,
   slot ids, method order, and one use of every namespace, multiname and
   trait kind.
2. The digests in the generated sources and the movie's stub equal `sha1sum`
   of the emitted bytes.
3. Two runs of the tool over the same files give byte-identical outputs.
4. A table of declarations the tool must refuse, each with its file, line
   and message.
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import abc_reader  # noqa: E402

AS3 = "namespace:http://example.org/fixture/AS3"
PUB = "package:"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def equal(actual, expected, what):
    if actual != expected:
        failures.append("%s:\n    expected %r\n    actual   %r" % (what, expected, actual))


def same_value(a, b):
    """Values compare with NaN equal to NaN and -0.0 apart from 0.0."""
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same_value(a[k], b[k]) for k in a)
    return a == b


# ---------------------------------------------------------------- fixture block

# Methods as the declarations give them: (number, name string, flags,
# return type, parameter types, option values).
FIXTURE_METHODS = [
    (0, "isNaN", 0x08, PUB + "::Boolean", [PUB + "::Number"], [("double", float("nan"))]),
    (1, "trace", 0x11, PUB + "::void", [], None),
    (2, "parseInt", 0x28, PUB + "::Number", [PUB + "::String", PUB + "::int"], [("utf8", "NaN"), ("int", 0)]),
    (3, "", 0x00, "*", [], None),
    (4, "_hasOwnProperty", 0x20, PUB + "::Boolean", ["*", PUB + "::String"], None),
    (6, "hasOwnProperty", 0x08, PUB + "::Boolean", ["*"], [("default",)]),
    (7, "Object.prototype.toString", 0x00, PUB + "::String", [], None),
    (8, "init", 0x02, "*", [], None),
    (10, "Object", 0x00, "*", [], None),
    (12, "prototype", 0x20, "*", [], None),
    (16, "call", 0x0C, "*", ["*"], [("default",)]),
    (25, "toFixed", 0x08, PUB + "::String", ["*"], [("int", 0)]),
    (31, "concat", 0x44, PUB + "::String", [], None),
    (36, "size", 0x00, PUB + "::uint", [], None),
    (37, "size", 0x00, PUB + "::void", [PUB + "::uint"], None),
    (38, "join", 0x88, PUB + "::String", ["*", PUB + "::int"], [("utf8", ","), ("int", 2147483647)]),
    (39, "Array", 0x04, "*", [], None),
    (53, "describe", 0x08, PUB + "::String", [PUB + "::String", PUB + "::Boolean", PUB + "::Number", PUB + "::Namespace"],
     [("utf8", ""), ("false",), ("double", 1.5), ("null",)]),
    (54, "grow", 0x08, PUB + "::void", [PUB + "::int", PUB + "::uint", "*"], [("int", -1), ("uint", 3000000000), ("true",)]),
    (59, "unit", 0x00, "package:fx.shapes::Square", [], None),
    (64, "throwError", 0x46, "*", [PUB + "::Class", PUB + "::uint"], None),
    (65, "placeholder", 0x0C, PUB + "::String", [PUB + "::String"], [("utf8", "")]),
    (72, "work", 0x0A, PUB + "::Number", [PUB + "::Number"], [("double", 1.5)]),
]

FIXTURE_CLASSES = [
    # (number, name, super, flags, protected ns, interfaces, cinit, iinit)
    (0, PUB + "::Object", "*", 0x08, "protected:Object", [], 3, 10),
    (1, PUB + "::Class", PUB + "::Object", 0x08, "protected:Class", [], 11, 13),
    (2, PUB + "::Function", PUB + "::Object", 0x08, "protected:Function", [], 14, 18),
    (3, PUB + "::int", PUB + "::Object", 0x0B, "protected:int", [], 19, 21),
    (4, PUB + "::uint", PUB + "::Object", 0x0B, "protected:uint", [], 22, 23),
    (5, PUB + "::Number", PUB + "::Object", 0x0B, "protected:Number", [], 24, 26),
    (6, PUB + "::Boolean", PUB + "::Object", 0x0B, "protected:Boolean", [], 27, 29),
    (7, PUB + "::String", PUB + "::Object", 0x0B, "protected:String", [], 30, 32),
    (8, PUB + "::Namespace", PUB + "::Object", 0x0B, "protected:Namespace", [], 33, 34),
    (9, PUB + "::Array", PUB + "::Object", 0x08, "protected:Array", [], 35, 39),
    (10, "package:__AS3__.vec::Vector", PUB + "::Object", 0x0A, "protected:__AS3__.vec:Vector", [], 40, 41),
    (11, "internal:fx.shapes::Circle", PUB + "::Object", 0x09, "protected:fx.shapes:Circle", [], 61, 62),
    (12, "package:fx.shapes::IShape", "*", 0x05, None, [], 43, 46),
    (13, "package:fx.shapes::ISolid", "*", 0x05, None, ["package:fx.shapes::IShape"], 47, 49),
    (14, "package:fx.shapes::Shape", PUB + "::Object", 0x09, "protected:fx.shapes:Shape", ["package:fx.shapes::IShape"], 50, 55),
    (15, "package:fx.shapes::Square", "package:fx.shapes::Shape", 0x0B, "protected:fx.shapes:Square",
     ["package:fx.shapes::ISolid"], 56, 60),
    (16, "package:fx.util::Util", PUB + "::Object", 0x09, "protected:fx.util:Util", [], 69, 73),
    (17, "private:extras::Hidden", "package:fx.shapes::Shape", 0x09, "protected:Hidden", [], 74, 75),
]


def slot(name, sid, type_, value, kind="slot", attrs=0, metadata=None):
    t = {"name": name, "kind": kind, "attrs": attrs, "slot_id": sid, "type": type_, "value": value}
    if metadata:
        t["metadata"] = metadata
    return t


def meth(name, number, kind="method", attrs=0, metadata=None):
    t = {"name": name, "kind": kind, "attrs": attrs, "method": number}
    if metadata:
        t["metadata"] = metadata
    return t


def klass(name, sid, number, attrs=0, metadata=None):
    t = {"name": name, "kind": "class", "attrs": attrs, "slot_id": sid, "class": number}
    if metadata:
        t["metadata"] = metadata
    return t


FIXTURE_INSTANCE_TRAITS = {
    0: [meth(AS3 + "::isPrototypeOf", 9)],
    1: [meth(PUB + "::prototype", 12, "getter")],
    9: [slot(PUB + "::length", 2, PUB + "::uint", ("default",)),
        slot("private:Array::m_dense", 1, PUB + "::Boolean", ("true",)),
        meth(PUB + "::size", 36, "getter"), meth(PUB + "::size", 37, "setter"),
        meth(AS3 + "::join", 38)],
    12: [meth("namespace:fx.shapes:IShape::area", 44), meth("namespace:fx.shapes:IShape::name", 45, "getter")],
    14: [slot("protected:fx.shapes:Shape::m_name", 1, PUB + "::String", ("utf8", "shape")),
         slot("internal:fx.shapes::m_sides", 2, "package:__AS3__.vec::Vector.<package:::String>", ("null",)),
         meth(PUB + "::area", 51), meth(PUB + "::name", 52, "getter"),
         meth("protected:fx.shapes:Shape::describe", 53),
         meth(PUB + "::grow", 54, attrs=0x50, metadata=[("Deprecated", [])])],
    15: [meth(PUB + "::area", 57, attrs=0x20), meth(PUB + "::volume", 58)],
    # Under Shape's two slots the id is written as 0 (the run time's next number).
    17: [slot("private:Hidden::m_secret", 0, PUB + "::int", ("int", 7))],
}

FIXTURE_CLASS_TRAITS = {
    0: [slot(PUB + "::length", 1, PUB + "::int", ("int", 1), "const"),
        meth("private:Object::_hasOwnProperty", 4), meth("staticprotected:Object::_setEnumerable", 5),
        meth("internal:::init", 8)],
    3: [slot(PUB + "::MIN_VALUE", 1, PUB + "::int", ("int", -2147483648), "const"),
        slot(PUB + "::MAX_VALUE", 2, PUB + "::int", ("int", 2147483647), "const"),
        # An Array of constants has no value in its trait: the initializer builds it.
        slot(PUB + "::LIMITS", 3, PUB + "::Array", ("default",), "const")],
    4: [slot(PUB + "::MIN_VALUE", 1, PUB + "::uint", ("uint", 0), "const"),
        slot(PUB + "::MAX_VALUE", 2, PUB + "::uint", ("uint", 4294967295), "const")],
    5: [slot(PUB + "::MIN_VALUE", 1, PUB + "::Number", ("double", 5e-324), "const"),
        slot("private:Number::DTOSTR_FIXED", 2, PUB + "::int", ("int", 1), "const")],
    10: [slot(PUB + "::TYPES", 1, "*", ("namespace", "namespace:urn:fixture:vector"), "const")],
    14: [slot(PUB + "::count", 1, PUB + "::uint", ("uint", 0))],
    15: [meth("staticprotected:fx.shapes:Square::unit", 59)],
    16: [slot("private:fx.util:Util::SEED", 1, PUB + "::Number", ("double", -0.0), "const"),
         meth("namespace:fx.util:plumo_proxy::helper", 70), meth(PUB + "::later", 71)],
}

FIXTURE_SCRIPTS = [
    (63, [klass("package:fx.shapes::IShape", 1, 12), klass("package:fx.shapes::ISolid", 2, 13),
          klass("package:fx.shapes::Shape", 3, 14, 0x40, [("Event", [("name", "change"), ("type", "fx.shapes.ShapeEvent")])]),
          klass("package:fx.shapes::Square", 4, 15, 0x10), klass("internal:fx.shapes::Circle", 5, 11)]),
    (42, [slot(PUB + "::AS3", 2, "*", ("namespace", AS3), "const"),
          meth(PUB + "::isNaN", 0), meth(PUB + "::trace", 1), meth(PUB + "::parseInt", 2),
          slot(PUB + "::undefined", 1, "*", ("default",), "const"),
          slot(PUB + "::NaN", 3, PUB + "::Number", ("double", float("nan")), "const")]
         + [klass(PUB + "::" + n, 4 + i, i, 0x10 if n in ("int", "uint", "Number", "Boolean", "String", "Namespace") else 0)
            for i, n in enumerate(["Object", "Class", "Function", "int", "uint", "Number", "Boolean", "String",
                                   "Namespace", "Array"])]
         + [klass("package:__AS3__.vec::Vector", 14, 10, 0x10)]),
    (76, [slot("package:fx.util::plumo_proxy", 1, "*", ("namespace", "namespace:fx.util:plumo_proxy"), "const"),
          slot("package:fx.util\ue003::VERSIONED", 2, PUB + "::String", ("utf8", "v3"), "const"),
          slot("internal:fx.util::SPECIAL", 3, PUB + "::Namespace", ("namespace", "explicit:urn:fixture:explicit"), "const"),
          slot("package:fx.util::PKG", 4, "*", ("namespace", "package:fx.shapes"), "const"),
          meth("package:fx.util::throwError", 64), meth("namespace:fx.util:plumo_proxy::callProperty", 66),
          meth("package:fx.util::version", 67, "getter"), meth("package:fx.util::version", 68, "setter"),
          klass("package:fx.util::Util", 5, 16), klass("private:extras::Hidden", 6, 17)]),
]

FIXTURE_BODIES = [
    (8, 1, []),
    (64, 4, [slot("internal:fx.util::type", 1, PUB + "::Class", ("default",)),
             slot("internal:fx.util::index", 2, PUB + "::uint", ("default",)),
             slot(PUB + "::rest", 3, PUB + "::Array", ("default",)),
             slot("internal:fx.util::i", 4, "*", ("default",)),
             slot("internal:fx.util::f", 5, "*", ("default",))]),
    (72, 2, [slot(PUB + "::total", 2, PUB + "::Number", ("default",)),
             slot("internal:fx.util::count", 1, PUB + "::int", ("int", 0))]),
]

# Names declared with [Name] tags, in their declaration order.
FIXTURE_EXTRA_NAMES = [
    "@package:::href", AS3 + "::toString", "multiname(toString)", "multiname(@id)", "rtqname(local)",
    "rtqname(@local)", "rtqnamelate()", "rtqnamelate(@)", "multinamelate()", "multinamelate(@)",
    "package:__AS3__.vec::Vector.<package:fx.shapes::Shape>", "explicit:urn:fixture:explicit::hidden"]


def check_fixture(path):
    b = abc_reader.Block(open(path, "rb").read())
    raw = b.raw
    equal(raw["trailing"], 0, "fixture: bytes after the body section")
    equal(len(raw["methods"]), 77, "fixture: method count")
    equal(len(raw["instances"]), 18, "fixture: class count")
    equal(len(raw["scripts"]), 3, "fixture: script count")
    for number, name, flags, ret, params, options in FIXTURE_METHODS:
        m = b.method(number)
        equal((m["name"], m["flags"], m["return"], m["params"]), (name, flags, ret, params), "fixture: method %d" % number)
        check(same_value(m.get("options"), options), "fixture: method %d options %r" % (number, m.get("options")))
    equal(b.method(38)["param_names"], ["sep", "limit"], "fixture: parameter names of join")
    check(all(m["flags"] & 0x20 == 0 for i, m in enumerate(raw["methods"]) if i not in (2, 4, 5, 12, 15, 17)),
          "fixture: only the declared natives carry flag 0x20")
    for number, name, sup, flags, pns, ifaces, cinit, iinit in FIXTURE_CLASSES:
        i, c = raw["instances"][number], raw["classes"][number]
        actual = (b.mn(i["name"]), b.mn(i["super"]), i["flags"],
                  b.ns(i["protected_ns"]) if i["protected_ns"] else None,
                  [b.mn(x) for x in i["interfaces"]], c["cinit"], i["iinit"])
        equal(actual, (name, sup, flags, pns, ifaces, cinit, iinit), "fixture: class %d" % number)
    for number, traits in FIXTURE_INSTANCE_TRAITS.items():
        check(same_value(b.traits(raw["instances"][number]["traits"]), traits),
              "fixture: instance traits of class %d: %r" % (number, b.traits(raw["instances"][number]["traits"])))
    for number, traits in FIXTURE_CLASS_TRAITS.items():
        check(same_value(b.traits(raw["classes"][number]["traits"]), traits),
              "fixture: class traits of class %d: %r" % (number, b.traits(raw["classes"][number]["traits"])))
    for number, (init, traits) in enumerate(FIXTURE_SCRIPTS):
        s = raw["scripts"][number]
        equal(s["init"], init, "fixture: initializer of script %d" % number)
        check(same_value(b.traits(s["traits"]), traits), "fixture: traits of script %d: %r" % (number, b.traits(s["traits"])))
    equal([(x["method"], x["local_count"], len(x["code"]), x["exceptions"]) for x in raw["bodies"]],
          [(m, locals_, 0, []) for m, locals_, _ in FIXTURE_BODIES], "fixture: method bodies")
    for body, (_, _, traits) in zip(raw["bodies"], FIXTURE_BODIES):
        check(same_value(b.traits(body["traits"]), traits), "fixture: activation of method %d" % body["method"])
    names = [b.mn(i) for i in range(1, len(raw["multinames"]))]
    equal(names[-len(FIXTURE_EXTRA_NAMES):], FIXTURE_EXTRA_NAMES, "fixture: [Name] multinames")
    equal(b.nsset(raw["multinames"][names.index("multiname(toString)") + 1][2]),
          ["internal:fx.util", "package:fx.util", PUB, AS3, "package:fx.shapes"], "fixture: open namespaces")
    check("Boolean.prototype.toString" in raw["strings"] and "<extendsClass/>" in raw["strings"], "fixture: [String] tags")

    # One of every kind the format has.
    equal({k for k, _ in raw["namespaces"][1:]}, {5, 8, 22, 23, 24, 25, 26}, "fixture: namespace kinds")
    equal({m[0] for m in raw["multinames"][1:]}, {7, 13, 15, 16, 17, 18, 9, 14, 27, 28, 29}, "fixture: multiname kinds")
    all_traits = [t for x in raw["instances"] + raw["classes"] + raw["scripts"] + raw["bodies"] for t in x["traits"]]
    equal({t["kind"] for t in all_traits}, {0, 1, 2, 3, 4, 6}, "fixture: trait kinds")
    kinds = {t["value_kind"] for t in all_traits if t["kind"] in (0, 6) and t["value"]}
    kinds |= {k for m in raw["methods"] for _, k in m["options"]}
    equal(kinds, {0, 1, 3, 4, 6, 8, 10, 11, 12, 22, 25}, "fixture: default value kinds")
    flags = 0
    for m in raw["methods"]:
        flags |= m["flags"]
    equal(flags, 0xFF, "fixture: every method flag used")
    equal([b.metadata(i) for i in range(len(raw["metadata"]))],
          [("Deprecated", []), ("Event", [("name", "change"), ("type", "fx.shapes.ShapeEvent")])], "fixture: metadata")


def check_movie(path, stub_path):
    data = open(path, "rb").read()
    b = abc_reader.Block(data)
    raw = b.raw
    equal((len(raw["methods"]), len(raw["instances"]), len(raw["scripts"]), len(raw["bodies"])), (5, 1, 1, 0),
          "movie: counts")
    equal(raw["scripts"][0]["init"], 4, "movie: the script initializer closes the script")
    equal((b.mn(raw["instances"][0]["name"]), b.mn(raw["instances"][0]["super"])),
          ("package:app::Main", "package:fx.shapes::Shape"), "movie: Main extends the imported Shape")
    equal([b.method(i)["flags"] for i in range(5)], [0, 0, 0x04, 0, 0], "movie: flags (no natives)")
    equal(b.method(3)["name"], "onTick", "movie: closure name string")
    stub = open(stub_path, "rb").read()
    equal(len(stub), 24, "movie: stub length")
    equal(stub[:4], b"\0\0\0\0", "movie: stub version word")
    equal(stub[4:].hex(), sha1sum(path), "movie: stub digest is sha1sum of the block")


def sha1sum(path):
    out = subprocess.run(["sha1sum", path], check=True, capture_output=True, text=True).stdout
    return out.split()[0]


def source_digest(source):
    m = re.search(r"const AotAbcDescriptor kDescriptor = \{\n    \{([0-9, ]+)\}", open(source).read())
    return bytes(int(x) for x in m.group(1).split(",")).hex()


# ---------------------------------------------------------------- determinism

def tool_args(out, name, files, imports=(), movie=False):
    args = ["--name", name, "--header", os.path.join(out, name + "Abc.h"), "--source", os.path.join(out, name + "Abc.cpp"),
            "--abc", os.path.join(out, name + ".abc"), "--header-include", name + "Abc.h"]
    for group in imports:
        args += ["--import", ",".join(group)]
    if movie:
        args += ["--movie", "--stub", os.path.join(out, name + ".stub")]
    return args + list(files)


def check_determinism(tool, fixtures, work):
    files = [os.path.join(fixtures, f) for f in ("core.as", "shapes.as", "extras.as")]
    runs = []
    for run in ("run1", "run2"):
        out = os.path.join(work, run)
        os.makedirs(out, exist_ok=True)
        subprocess.run([tool] + tool_args(out, "fixture", files), check=True)
        subprocess.run([tool] + tool_args(out, "movie", [os.path.join(fixtures, "movie.as")], [files], True), check=True)
        runs.append({f: open(os.path.join(out, f), "rb").read() for f in sorted(os.listdir(out))})
    equal(sorted(runs[0]), sorted(runs[1]), "determinism: the same files are written")
    for f in runs[0]:
        check(runs[0][f] == runs[1][f], "determinism: %s differs between two runs" % f)


def check_separate_natives(tool, fixtures, work):
    """With --natives-source the native tables (and the native types'
    includes) leave the block's source for a source of their own; the block's
    bytes are the same."""
    files = [os.path.join(fixtures, f) for f in ("core.as", "shapes.as", "extras.as")]
    plain, split = os.path.join(work, "plain"), os.path.join(work, "split")
    for out in (plain, split):
        os.makedirs(out, exist_ok=True)
    subprocess.run([tool] + tool_args(plain, "fixture", files), check=True)
    natives = os.path.join(split, "fixtureNatives.cpp")
    subprocess.run([tool, "--natives-source", natives] + tool_args(split, "fixture", files), check=True)
    source = open(os.path.join(split, "fixtureAbc.cpp")).read()
    whole = open(os.path.join(plain, "fixtureAbc.cpp")).read()
    tables = open(natives).read()
    check("kNativeMethods[] = {" in whole and "kNativeMethods[] = {" not in source,
          "separate natives: the block's source has no native-method table")
    check("kNativeMethods[] = {" in tables and "kNativeClasses[] = {" in tables,
          "separate natives: the natives source has both tables")
    check(open(os.path.join(plain, "fixture.abc"), "rb").read() == open(os.path.join(split, "fixture.abc"), "rb").read(),
          "separate natives: the same block bytes")


# Two classes whose natives call members of their native types: the member
# rows go to the natives parts, the plain handler's row stays in the table.
PARTS_DECLS = {
    "gadgets.as": """package gadgets {
    [native(instance="GadgetObject")] [ConstructSuper]
    public class Gadget {
        [Handler(member="GadgetObject::size")] public native function get size():int;
        [Handler(member="GadgetObject::spin")] public native function spin(turns:int):void;
        [Handler(member="GadgetObject::stop")] public native function stop():void;
        [Handler] public native function plain():void;
        public function Gadget();
    }
}
""",
    "widgets.as": """package widgets {
    [native(instance="WidgetObject")] [ConstructSuper]
    public class Widget {
        [Handler(member="WidgetObject::press")] public native function press():void;
        [Handler(member="WidgetToolkit::count")] public static native function get count():int;
        public function Widget();
    }
}
""",
}
PARTS_HEADERS = {"GadgetObject": "g/Gadget.h", "WidgetObject": "w/Widget.h", "WidgetToolkit": "w/Toolkit.h"}
INCLUDE = re.compile(r'^#include "([^"]+)"$', re.M)
MEMBER_ROW = re.compile(r"&memberEntry::(\w+)\)\), (\d+)\},")
ENTRY = re.compile(r"^ArgumentSlot (\w+)\(MethodEnv\* env, int32_t argc, ArgumentSlot\* args\) \{\n"
                   r"    return NativeMemberThunk<type::\w+, &(\w+)::\w+>::entry\(env, argc, args\);", re.M)


def check_natives_parts(tool, work):
    """With --natives-part the member handlers' entries leave the native
    table for the parts, spread evenly in method order; every row the table
    names is defined by exactly one part, each source includes only the
    headers of the types it names, the table's rows keep their method ids,
    and a type with no known header is refused before anything is written."""
    out = os.path.join(work, "parts")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    files = []
    for name, text in [("a.as", PRELUDE)] + sorted(PARTS_DECLS.items()):
        files.append(os.path.join(out, name))
        with open(files[-1], "w") as f:
            f.write(text)
    headers = []
    for t, h in sorted(PARTS_HEADERS.items()):
        headers += ["--type-header", "%s=%s" % (t, h)]
    whole = os.path.join(out, "whole.cpp")
    subprocess.run([tool, "--natives-source", whole] + headers + tool_args(os.path.join(out), "plain", files),
                   check=True)
    natives = os.path.join(out, "natives.cpp")
    parts = [os.path.join(out, "part%d.cpp" % i) for i in range(2)]
    split = [tool, "--natives-source", natives] + headers
    for part in parts:
        split += ["--natives-part", part]
    subprocess.run(split + tool_args(out, "split", files), check=True)
    table, plain = open(natives).read(), open(whole).read()
    texts = [open(part).read() for part in parts]

    rows = {name: int(number) for name, number in MEMBER_ROW.findall(table)}
    equal(sorted(rows), ["Gadget_get_size", "Gadget_spin", "Gadget_stop", "Widget_press", "Widget_static_get_count"],
          "natives parts: the table names every member row's entry")
    check("NativeMemberThunk" not in table and "NativeMemberThunk" in plain,
          "natives parts: the table instantiates no member thunk")
    check("NativeThunkBySignature<type::Gadget_plain>" in table, "natives parts: the plain row stays in the table")
    defined = [[name for name, _ in ENTRY.findall(text)] for text in texts]
    equal([len(d) for d in defined], [2, 3], "natives parts: the entries spread evenly in method order")
    equal(sorted(sum(defined, [])), sorted(rows), "natives parts: each row's entry is defined once")
    numbers = [rows[name] for d in defined for name in d]
    equal(numbers, sorted(numbers), "natives parts: the parts follow method order")
    for name, number in rows.items():
        check(re.search(r"NativeMemberThunk<type::%s,[^\n]*\)\), %d\}," % (name, number), plain),
              "natives parts: %s keeps method id %d" % (name, number))
    for text in texts:
        named = {PARTS_HEADERS[t] for _, t in ENTRY.findall(text)}
        equal(set(INCLUDE.findall(text)) - {"splitAbc.h", "vm/builtins/NativeThunks.h"}, named,
              "natives parts: a part includes the headers of its members' classes alone")
    equal(set(INCLUDE.findall(table)) - {"splitAbc.h", "vm/builtins/NativeThunks.h"}, {"g/Gadget.h", "w/Widget.h"},
          "natives parts: the table includes the native classes' headers alone")
    check(open(os.path.join(out, "plain.abc"), "rb").read() == open(os.path.join(out, "split.abc"), "rb").read(),
          "natives parts: the same block bytes")

    refused = os.path.join(out, "refused")
    os.makedirs(refused)
    lacking = []
    for t, h in sorted(PARTS_HEADERS.items()):
        if t != "WidgetToolkit":
            lacking += ["--type-header", "%s=%s" % (t, h)]
    result = subprocess.run([tool, "--natives-source", os.path.join(refused, "n.cpp"), "--natives-part",
                             os.path.join(refused, "p.cpp")] + lacking + tool_args(refused, "r", files),
                            capture_output=True, text=True)
    check(result.returncode == 1 and "no header is known for the native type WidgetToolkit" in result.stderr,
          "natives parts: a type without a header is refused (exit %d: %s)" % (result.returncode, result.stderr))
    equal(os.listdir(refused), [], "natives parts: a refused run writes nothing")


# ---------------------------------------------------------------- refusals

PRELUDE = """package {
    public dynamic class Object {}
    public dynamic class Class {}
    public dynamic class Function {}
    public final class int {}
    public final class uint {}
    public final class Number {}
    public final class Boolean {}
    public final class String {}
    public final class Namespace {}
    public dynamic class Array {}
}
"""

# (what, declarations of the block, expected line in "b.as", message pattern,
#  options): each is compiled after the prelude file "a.as".
REFUSALS = [
    ("illegal default for int", "package { public const X:int = 1.5; }", 1,
     r"illegal default value for type int: 1\.5", {}),
    ("illegal default for String", "package {\n  public function f(s:String = 5):void;\n}", 2,
     r"illegal default value for type String: 5", {}),
    ("null for Boolean", "package { public var b:Boolean = null; }", 1, r"illegal default value for type Boolean: null", {}),
    ("negative uint", "package { public const U:uint = -1; }", 1, r"illegal default value for type uint: -1", {}),
    ("int out of range", "package { public const I:int = 2147483648; }", 1, r"illegal default value for type int: 2147483648", {}),
    ("undefined for Object", "package { public const O:Object = undefined; }", 1, r"illegal default value for type Object", {}),
    ("base declared after its user", "package {\n  public class B extends A {}\n  public class A {}\n}", 2,
     r"B \(class 10\) cannot extend A, which is declared after it \(class 11\)", {}),
    ("explicit number puts the base after its user",
     "package {\n  public class A {}\n  [ClassId(10)] public class B extends A {}\n}", 3,
     r"B \(class 10\) cannot extend A, which is declared after it \(class 11\)", {}),
    ("final base", "package {\n  public final class F {}\n  public class G extends F {}\n}", 3,
     r"class G cannot extend the final class F", {}),
    ("Class as base", "package { public class K extends Class {} }", 1, r"class K cannot extend Class", {}),
    ("interface as base", "package {\n  public interface I {}\n  public class C extends I {}\n}", 3,
     r"C cannot extend I: it is an interface", {}),
    ("class as interface", "package {\n  public class D {}\n  public class E implements D {}\n}", 3,
     r"E cannot implement D: it is not an interface", {}),
    ("Function as base in the movie's block", "package { public class F extends Function {} }", 1,
     r"class F cannot extend Function outside a builtin block", {"movie": True}),
    ("native in the movie's block", "package {\n  public native function f():void;\n}", 2,
     r"native methods are not allowed in the movie's block", {"movie": True}),
    ("native class in the movie's block", "package {\n  [native(cls=\"X\")] public class N {}\n}", 2,
     r"native classes are not allowed in the movie's block", {"movie": True}),
    ("void parameter", "package { public function f(v:void):void; }", 1,
     r"type void may only be used as a function return type", {}),
    ("void slot", "package { public var v:void; }", 1, r"type void may only be used as a function return type", {}),
    ("bad UTF-8", b"package {\n  public const S:String = \"\xc0\x80\";\n}", 2, r"the file is not valid UTF-8", {}),
    ("encoded surrogate", b"package {\n\n  public const S:String = \"\xed\xa0\x80\";\n}", 3, r"the file is not valid UTF-8", {}),
    ("URI ending in an API marker", "package { public namespace N = \"urn:x\\uE001\"; }", 1,
     r"namespace URI ends in a character of U\+E000 to U\+F8FF", {}),
    ("API marker in a literal namespace", "package { public const Q:* = namespace(\"u\\uF8FF\"); }", 1,
     r"namespace URI ends in a character of U\+E000 to U\+F8FF", {}),
    ("API version out of range", "package { [ApiVersion(6400)] public const V:int = 1; }", 1,
     r"API version 6400 is out of range", {}),
    ("method declared twice", "package {\n  public function f():void;\n  public function f():int;\n}", 3,
     r"'f' is declared twice in this traits list", {}),
    ("getter bound twice", "package {\n  public class C {\n    public function get x():int;\n    public function get x():int;\n  }\n}",
     4, r"'x' has two getters", {}),
    ("class declared twice", "package { public class Object {} }", 1, r"class Object is already declared at .*a\.as:2", {}),
    ("class numbers not unique", "package {\n  [ClassId(3)] public class P {}\n  [ClassId(3)] public class Q {}\n}", 3,
     r"class number 3 is already given to the class at .*b\.as:2", {}),
    ("class number out of range", "package {\n  [ClassId(40)] public class P {}\n}", 2,
     r"class number 40 is out of range: the block has 11", {}),
    ("script numbers not unique", "[Script(0)]\npackage { public class P {} }\n[Script(0)]\npackage { public class Q {} }", 3,
     r"script number 0 is already given to the script at", {}),
    ("script number out of range", "[Script(5)]\npackage { public class P {} }", 1, r"script number 5 is out of range: the block has 2", {}),
    ("script initializer tag with an argument", "[InitScript(now)]\npackage { public class P {} }", 1,
     r"\[InitScript\] takes no arguments", {}),
    ("hand-written body on a native", "package { [Body] public native function f():void; }", 1,
     r"\[Body\] does not apply to a method", {}),
    ("generated initializer creating a subclass before its base",
     "[InitScript]\npackage {\n  [ClassId(10)] public class A {}\n  [ClassId(11)] public class B extends A {}\n"
     "  [ClassId(12)] [Slot(1)] public class C extends B {}\n}", 5,
     r"class 'C' precedes its base class in its script's slot order", {}),
    ("script initializer both generated and hand-written", "[InitScript] [Body]\npackage { public class P {} }", 1,
     r"a script initializer is either \[InitScript\] or \[Body\], not both", {}),
    ("static initializer both generated and hand-written", "package {\n  [StoreConstants] [Body] public class P {}\n}", 2,
     r"a static initializer is either \[StoreConstants\] or \[Body\], not both", {}),
    ("number assertion", "package {\n  public function f():void; // #7\n}", 2,
     r"method number is 21, not 7 as asserted", {}),
    ("assertion on a line without a method", "package {\n  public var x:int; // #0\n}", 2,
     r"number assertion #0 is on a line that declares no method", {}),
    ("script initializer assertion", "[Script(0, init=3)]\npackage { public function f():void; }", 1,
     r"script initializer is method 22, not 3 as asserted", {}),
    ("slot ids not unique", "package {\n  [Slot(1)] public var a:int;\n  [Slot(1)] public var b:int;\n}", 3,
     r"slot id 1 is already used at", {}),
    ("slot ids with a gap", "package {\n  [Slot(3)] public var a:int;\n}", 2, r"slot ids of this traits list leave a gap: 1 is missing", {}),
    ("slot ids reordered under a base with slots",
     "package {\n  public class A { public var x:int; }\n  public class B extends A {\n    [Slot(2)] public var a:int;\n"
     "    [Slot(1)] public var b:int;\n  }\n}", 4, r"slot id 2 reorders the slots of a traits list whose base has 1 slots", {}),
    ("unknown type", "package { public var a:Missing; }", 1, r"type 'Missing' is not declared", {}),
    ("ambiguous type", "package p { public class T {} }\npackage q { [CppName(\"QT\")] public class T {} }\npackage r {\n  import p.*;\n  import q.*;\n  public var t:T;\n}",
     6, r"type 'T' is ambiguous: p\.T and q\.T", {}),
    ("unknown namespace", "package { nope function f():void; }", 1, r"namespace 'nope' is not declared", {}),
    ("NeedArguments with rest", "package { [NeedArguments] public function f(...r):void; }", 1,
     r"a method cannot take both \[NeedArguments\] and a rest parameter", {}),
    ("slot accessor without its slot", "package {\n  public class C {\n    [GetSlot(\"m\")] public function get x():int;\n  }\n}", 3,
     r"\[GetSlot\]: C declares no slot 'm'", {}),
    ("slot accessor of another type",
     "package {\n  public class C {\n    private var m:String;\n    [GetSlot(\"m\")] public function get x():int;\n  }\n}", 4,
     r"the accessor's type \(int32_t\) differs from slot 'm' \(String\*\)", {}),
    ("Array of constants without StoreConstants",
     "package {\n  public class C {\n    public static const A:int = 1;\n    public static const L:Array = [A];\n  }\n}", 4,
     r"an Array of constants needs the class's \[StoreConstants\]", {}),
    ("Array of a later constant", "package {\n  [StoreConstants] public class C {\n    public static const L:Array = [A];\n"
     "    public static const A:int = 1;\n  }\n}", 3, r"'A' is not a static constant declared before L", {}),
    ("StoreConstants with another argument", "package { [StoreConstants(later)] public class C {} }", 1,
     r"\[StoreConstants\] takes no argument but the word temporary", {}),
    ("Body with another argument", "package { [Body(later)] public function f():void; }", 1,
     r"\[Body\] takes no argument but the word temporary", {}),
    ("ConstructSuper with two arguments", "package {\n  public class C {\n    [ConstructSuper(temporary, x)] public function C();\n  }\n}", 3,
     r"\[ConstructSuper\] takes no argument but the word temporary", {}),
    ("native with an unknown word", "package {\n  [native(cls=\"X\", pendng)] public class N {}\n}", 2,
     r"\[native\] does not know the argument 'pendng'", {}),
    ("ConstructSuper on an interface", "package { [ConstructSuper] public interface I {} }", 1,
     r"\[ConstructSuper\] does not apply to an interface", {}),
    ("directive in the wrong place", "package {\n  [ClassId(1)] public function f():void;\n}", 2,
     r"\[ClassId\] does not apply to a method", {}),
    ("metadata on a closure", "package {\n  [Closure] [Event] function ():void;\n}", 2,
     r"metadata on a closure has no trait to carry it", {}),
    ("activation slots without NeedActivation", "package {\n  public function f():void {\n    var a:int;\n  }\n}", 2,
     r"only a \[NeedActivation\] method may list activation slots", {}),
    ("optional before required", "package { public function f(a:int = 1, b:int):void; }", 1,
     r"parameter 'b' follows an optional parameter and needs a default", {}),
    ("getter with a parameter", "package {\n  public class C {\n    public function get x(a:int):int;\n  }\n}", 3,
     r"a getter takes no parameters", {}),
    ("C++ name collision", "package {\n  public class C {\n    public function get_x():void;\n    public function get x():int;\n  }\n}", 4,
     r"C\+\+ method name 'C_get_x' is already used by the declaration at .*b\.as:3; give one of them a \[CppName\]", {}),
    ("continued script without an earlier one", "[Script(continued)]\npackage {}", 1,
     r"\[Script\(continued\)\] has no script of an earlier file to continue", {"alone": True}),
    ("unterminated string", "package { public const S:String = \"abc; }", 1, r"unterminated string literal", {}),
    ("Handler with an unknown form", "package {\n  [Handler(inline)] public native function f():void;\n}", 2,
     r"\[Handler\] takes no argument, direct, or member=", {}),
    ("Handler member without a class", "package {\n  [Handler(member=\"f\")] public native function f():void;\n}", 2,
     r"\[Handler\] takes no argument, direct, or member=", {}),
]


def check_refusals(tool, work):
    out = os.path.join(work, "refusals")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prelude = os.path.join(out, "a.as")
    with open(prelude, "w") as f:
        f.write(PRELUDE)
    for what, text, line, pattern, opts in REFUSALS:
        source = os.path.join(out, "b.as")
        with open(source, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
        if opts.get("movie"):
            args = tool_args(out, "block", [source], [[prelude]], movie=True)
        elif opts.get("alone"):
            args = tool_args(out, "block", [source])
        else:
            args = tool_args(out, "block", [prelude, source])
        result = subprocess.run([tool] + args, capture_output=True, text=True)
        message = result.stderr.strip()
        expected = r"^%s:%d: error: %s" % (re.escape(source), line, pattern)
        if result.returncode != 1 or not re.search(expected, message):
            failures.append("refusal '%s': expected /%s/ and exit 1, got exit %d: %s"
                            % (what, expected, result.returncode, message))
        for f in os.listdir(out):
            check(not f.startswith("block"), "refusal '%s' wrote %s" % (what, f))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--fixtures", required=True)
    p.add_argument("--built", required=True)
    p.add_argument("--work", required=True)
    a = p.parse_args()
    os.makedirs(a.work, exist_ok=True)

    fixture_abc = os.path.join(a.built, "fixture.abc")
    check_fixture(fixture_abc)
    equal(source_digest(os.path.join(a.built, "fixtureAbc.cpp")), sha1sum(fixture_abc), "fixture: descriptor digest")
    check_movie(os.path.join(a.built, "fixturemovie.abc"), os.path.join(a.built, "fixturemovie.stub"))
    equal(source_digest(os.path.join(a.built, "fixturemovieAbc.cpp")),
          sha1sum(os.path.join(a.built, "fixturemovie.abc")), "movie: descriptor digest")
    check_determinism(a.tool, a.fixtures, a.work)
    check_separate_natives(a.tool, a.fixtures, a.work)
    check_natives_parts(a.tool, a.work)
    check_refusals(a.tool, a.work)

    for f in failures:
        print("FAIL " + f)
    checks = 7 + len(REFUSALS)
    print("%d refusals checked" % len(REFUSALS))
    print("%d passed, %d failed" % (checks - min(len(failures), checks), min(len(failures), checks)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
