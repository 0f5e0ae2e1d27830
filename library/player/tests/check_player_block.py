#!/usr/bin/env python3
"""Reads the stored player block back with the declaration compiler's
independent reader (abc_reader.py) and checks it against the class table
(classes.tsv): each declared class's name, base, interfaces and flags, each
script's class traits in slot order, placeholders on every other class
number, the package functions of scripts 0 to 4, the proxy namespace of
script 10, the empty script 399 and the activation slots of the nine
methods that keep one."""

import argparse
import sys

failures = []
checks = 0


def equal(actual, expected, what):
    global checks
    checks += 1
    if actual != expected:
        failures.append("%s:\n    expected %r\n    actual   %r" % (what, expected, actual))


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


# The nine activations: the package of the method, then each slot's name,
# type (package, name) and declared start.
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
]
ACTIVATIONS = [activation_slots(package, slots) for package, slots in ACTIVATION_TABLE]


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
    equal(activations, sorted(sorted(a) for a in ACTIVATIONS), "the activations of the nine methods")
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
    check(abc_reader.Block(open(a.block, "rb").read()), read_table(a.table))
    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
