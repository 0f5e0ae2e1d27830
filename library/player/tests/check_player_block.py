#!/usr/bin/env python3
"""Reads the stored player block back with the declaration compiler's
independent reader (abc_reader.py) and checks it against the class table
(classes.tsv): each declared class's name, base, interfaces and flags, each
script's class traits in slot order, placeholders on every other class
number, the package functions of scripts 0 to 4, the proxy namespace of
script 10, the empty script 399, the activation slots of the methods that
keep one and the API marks and metadata of plumo.events."""

import argparse
import re
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "abcdecl",
                                "tests"))
from block_checks import equal, report  # noqa: E402


def unmarked(name):
    """A multiname's text without the API version mark (U+E000..U+F8FF) that
    ends the URI of a versioned definition; the table records no marks."""
    uri, sep, local = name.rpartition("::")
    if uri and "\ue000" <= uri[-1] <= "\uf8ff":
        uri = uri[:-1]
    return uri + sep + local


def qname(dotted, internal=False):
    package, _, name = dotted.rpartition(".")
    return "%s:%s::%s" % ("internal" if internal else "package", package, name)


def unmarked(name):
    """A multiname's text without the API-version marker (U+E000 + version)
    that [ApiVersion] appends to its namespace: the table gives names only."""
    return "".join(c for c in name if not 0xE000 <= ord(c) <= 0xF8FF)


def read_table(path):
    rows = []
    for line in open(path).read().splitlines():
        if not line or line.startswith("#"):
            continue
        number, name, script, base, interfaces, attrs = line.split("\t")
        rows.append({"number": int(number), "name": name, "script": int(script),
                     "base": None if base == "-" else base,
                     "interfaces": [] if interfaces == "-" else interfaces.split(","),
                     "attrs": set() if attrs == "-" else set(attrs.split(","))})
    return rows


FUNCTIONS = {
    0: ["package:plumo.utils::describeType", "package:plumo.utils::getQualifiedClassName",
        "package:plumo.utils::getQualifiedSuperclassName", "package:plumo.utils::getDefinitionByName",
        "package:plumo.utils::getTimer", "package:plumo.utils::escapeMultiByte",
        "package:plumo.utils::unescapeMultiByte", "internal:plumo.utils::getAliasName", "package:::trace"],
    1: ["package:plumo.net::registerClassAlias", "package:plumo.net::getClassByAlias",
        "package:plumo.net::navigateToURL", "package:plumo.net::sendToURL"],
    2: ["package:plumo.debugger::enterDebugger"],
    3: ["package:vantric.utils::OWExecute", "package:vantric.utils::OWEndCommand"],
    4: ["package:plumo.profiler::profile", "package:plumo.profiler::showRedrawRegions"],
}


def activation_slots(package, slots):
    """Activation slots (name, id, type, start) in declaration order, ids from
    1, all in the package-internal namespace of the method's package."""
    return [("internal:%s::%s" % (package, name), k + 1,
             "*" if type_ == "*" else "package:%s::%s" % type_, start)
            for k, (name, type_, start) in enumerate(slots)]


# The activations: the package of the method, then each slot's name, type
# (package, name) and declared start; the nine with stored start values
# come first.
# An untyped slot stores no value: its start is the default of *, undefined.
UNDEF, NONE = ("default",), ("default",)
ACTIVATION_TABLE = [
    ("plumo.desktop", [("format", ("", "String"), NONE), ("handler", ("", "Function"), NONE),
                       ("serializable", ("", "Boolean"), ("true",)), ("fullHandler", ("", "Function"), NONE),
                       ("toNative", "*", UNDEF)]),
    ("plumo.external", [("closure", ("", "Function"), NONE), ("request", ("", "String"), NONE),
                        ("args", ("", "Array"), NONE), ("arguments", ("", "Array"), NONE),
                        ("oldIgnoreWhitespace", ("", "Boolean"), NONE), ("xml", ("", "XML"), NONE),
                        ("result", "*", UNDEF)]),
    ("plumo.net", [("address", ("", "String"), NONE), ("port", "*", UNDEF), ("source", ("", "String"), NONE),
                   ("val", ("", "String"), NONE)]),
    ("plumo.system", [("targetFunc", ("", "Function"), NONE), ("targetObj", ("", "Object"), ("null",)),
                      ("srcToplevel", ("", "Object"), ("null",)), ("destToplevel", ("", "Object"), ("null",))]),
    ("plumo.net", [("item", "*", UNDEF), ("index", ("", "int"), NONE), ("array", ("", "Array"), NONE)]),
    ("plumo.sampler", [("f", ("", "Function"), NONE), ("wrapper", "*", UNDEF)]),
    ("plumo.net", [("data", "*", UNDEF), ("defaultFileName", ("", "String"), NONE),
                   ("d", ("plumo.utils", "ByteArray"), NONE), ("x", ("", "XML"), NONE)]),
    ("plumo.desktop", [("item", "*", UNDEF), ("index", ("", "int"), NONE), ("array", ("", "Array"), NONE)]),
    ("plumo.desktop", [("DELAY", ("", "Number"), ("double", 2000.0))]),
    # Activations whose slots all start at zero: NativeApplication's
    # addEventListener and the replay function it makes.
    ("plumo.desktop", [("type", ("", "String"), NONE), ("listener", ("", "Function"), NONE),
                       ("useCapture", ("", "Boolean"), NONE), ("priority", ("", "int"), NONE),
                       ("useWeakReference", ("", "Boolean"), NONE),
                       ("target", ("plumo.desktop", "NativeApplication"), NONE),
                       ("timer", ("plumo.utils", "Timer"), NONE), ("events", ("", "Array"), NONE)]),
    ("plumo.desktop", [("dispatcher", ("plumo.events", "EventDispatcher"), NONE)]),
    # ExternalInterface's addCallback, whose wrapper keeps its values.
    ("plumo.external", [("functionName", ("", "String"), NONE), ("closure", ("", "Function"), NONE),
                        ("wrapperClosure", ("", "Function"), NONE)]),
    ("plumo.events", [("status", ("", "uint"), NONE), ("responseLocation", ("", "String"), NONE),
                      ("headers", ("", "String"), NONE),
                      ("httpStatusEvent", ("plumo.events", "HTTPStatusEvent"), ("null",)),
                      ("headerArray", ("", "Array"), NONE), ("parseResponseHeader", ("", "Function"), NONE)]),
    ("plumo.display", [("menu", ("plumo.display", "NativeMenu"), NONE)]),
    # Methods that make a function literal or hold a protected region keep
    # their arguments and locals in an activation: the format map's builder
    # (none), NativeApplication's activate, TextField's rich-text paste, the
    # updater's update and the sampler's wrapper.
    ("plumo.desktop", []),
    ("plumo.desktop", [("window", ("plumo.display", "NativeWindow"), NONE), ("windows", ("", "Array"), NONE)]),
    ("plumo.text", [("richText", ("", "String"), NONE)]),
    ("plumo.system", [("type", ("", "String"), NONE)]),
    ("plumo.sampler", [("result", ("", "Boolean"), NONE)]),
]
ACTIVATIONS = [activation_slots(package, slots) for package, slots in ACTIVATION_TABLE]


# The API marks of plumo.events (class number, side, local name; None names
# the class itself) with their versions, and the metadata some of its
# definitions carry; no other definition of the package is marked.
EVENT_MARKS = {
    (29, "static", "STANDARD_OUTPUT_CLOSE"): 668, (29, "static", "STANDARD_ERROR_CLOSE"): 668,
    (29, "static", "STANDARD_INPUT_CLOSE"): 668,
    (380, "instance", "errorID"): 661,
    (399, "static", "STANDARD_INPUT_IO_ERROR"): 668, (399, "static", "STANDARD_OUTPUT_IO_ERROR"): 668,
    (399, "static", "STANDARD_ERROR_IO_ERROR"): 668,
    (266, "static", "HTTP_RESPONSE_STATUS"): 661, (266, "instance", "responseURL"): 661,
    (266, "instance", "responseHeaders"): 661,
    (264, "instance", "isRelatedObjectInaccessible"): 662, (269, "instance", "isMouseTargetInaccessible"): 662,
    (381, "instance", "imeClient"): 667, (381, "static", "IME_START_COMPOSITION"): 667,
    (127, "class", None): 667, (257, "class", None): 667, (258, "class", None): 668, (273, "class", None): 668,
    (272, "static", "STANDARD_OUTPUT_DATA"): 668, (272, "static", "STANDARD_ERROR_DATA"): 668,
    (272, "static", "STANDARD_INPUT_PROGRESS"): 668,
}
INSPECTABLE = [("Inspectable", [("environment", "none")])]
EVENT_METADATA = {
    (271, "class", None): [("ExcludeClass", [])],
    (254, "instance", "files"): [("ArrayElementType", [("", "plumo.filesystem.File")])],
    **{(399, "static", n): INSPECTABLE for n in ("NETWORK_ERROR", "DISK_ERROR", "VERIFY_ERROR",
                                                 "STANDARD_INPUT_IO_ERROR", "STANDARD_OUTPUT_IO_ERROR",
                                                 "STANDARD_ERROR_IO_ERROR")},
}


def mark_of(name):
    uri = name.rpartition("::")[0]
    return ord(uri[-1]) - 0xE000 if uri and "\ue000" <= uri[-1] <= "\uf8ff" else None


def check_event_marks(b, rows):
    raw = b.raw
    marks, metadata = {}, {}
    for r in rows:
        if not r["name"].startswith("plumo.events."):
            continue
        n = r["number"]
        definitions = [((n, "class", None), b.trait(t))
                       for t in raw["scripts"][r["script"]]["traits"] if t["kind"] == 4 and t["class"] == n]
        for side, lst in (("instance", raw["instances"][n]["traits"]), ("static", raw["classes"][n]["traits"])):
            definitions += [((n, side, t["name"].rpartition("::")[2]), t) for t in b.traits(lst)]
        for key, t in definitions:
            if mark_of(t["name"]) is not None:
                marks[key] = mark_of(t["name"])
            if t.get("metadata"):
                metadata[key] = t["metadata"]
    equal(marks, EVENT_MARKS, "the API marks of plumo.events")
    equal(metadata, EVENT_METADATA, "the metadata of plumo.events")


def check(b, rows):
    raw = b.raw
    equal((len(raw["instances"]), len(raw["scripts"])), (418, 400), "counts of classes and scripts")
    by_name = {r["name"]: r for r in rows}
    for r in rows:
        i = raw["instances"][r["number"]]
        what = "class %d %s" % (r["number"], r["name"])
        equal(unmarked(b.mn(i["name"])), qname(r["name"], "internal" in r["attrs"]), what + ": name")
        base = r["base"]
        expected_base = "*" if base is None else (
            "package:::" + base if base in ("Object", "Error") else qname(base, "internal" in by_name[base]["attrs"]))
        equal(unmarked(b.mn(i["super"])), expected_base, what + ": base")
        flags = i["flags"]
        equal((bool(flags & 1), bool(flags & 2), bool(flags & 4)),
              ("dynamic" not in r["attrs"], "final" in r["attrs"], "interface" in r["attrs"]),
              what + ": sealed, final, interface")
        equal([unmarked(b.mn(n)) for n in i["interfaces"]], [qname(n) for n in r["interfaces"]], what + ": interfaces")
    taken = {r["number"] for r in rows}
    for n in range(418):
        if n in taken:
            continue
        name = b.mn(raw["instances"][n]["name"])
        equal((name.split(":")[0], name.rsplit("::", 1)[1]), ("private", "Unassigned%d" % n),
              "class %d is a placeholder" % n)
    scripts = {}
    for r in rows:
        scripts.setdefault(r["script"], []).append(r["number"])
    for script, numbers in scripts.items():
        first = 2 if script == 10 else 1
        traits = [t for t in b.traits(raw["scripts"][script]["traits"]) if t["kind"] == "class"]
        equal([(t["slot_id"], t["class"]) for t in traits], [(first + k, n) for k, n in enumerate(numbers)],
              "class traits of script %d" % script)
    for script, names in FUNCTIONS.items():
        traits = b.traits(raw["scripts"][script]["traits"])
        equal([t["name"] for t in traits if t["kind"] == "method"], names, "functions of script %d" % script)
        equal([t for t in traits if t["kind"] != "method"], [], "script %d has only functions" % script)
    equal(raw["scripts"][399]["traits"], [], "script 399 declares nothing")
    activations = sorted(sorted((t["name"], t["slot_id"], t["type"], t["value"]) for t in b.traits(body["traits"]))
                         for body in raw["bodies"])
    equal(activations, sorted(sorted(a) for a in ACTIVATIONS), "the activations of the methods that keep one")
    proxy = b.traits(raw["scripts"][10]["traits"])[0]
    equal((proxy["name"], proxy["slot_id"], proxy["kind"], proxy["value"]),
          ("package:plumo.utils::plumo_proxy", 1, "const", ("namespace", "namespace:urn:plumo:proxy")),
          "script 10's proxy namespace")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--reader", required=True, help="folder of abc_reader.py")
    p.add_argument("--block", required=True, help="the stored player block")
    p.add_argument("--table", required=True, help="classes.tsv")
    a = p.parse_args()
    sys.path.insert(0, a.reader)
    import abc_reader  # noqa: E402
    block, rows = abc_reader.Block(open(a.block, "rb").read()), read_table(a.table)
    check(block, rows)
    check_event_marks(block, rows)
    return report()


if __name__ == "__main__":
    sys.exit(main())
