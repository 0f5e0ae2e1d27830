#!/usr/bin/env python3
"""Reads the stored builtin block back with the declaration compiler's
independent reader (abc_reader.py) and checks what the run time's parser
will rely on, against the library's reference tables: the counts, the native
flag on exactly the 293 declared natives, the arguments and activation
flags, the six scripts with their initializers and global traits, the three
method bodies with their activations, and each class's name, base and
sealed/final flags."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "abcdecl",
                                "tests"))
from block_checks import equal, report  # noqa: E402


def span(a, b):
    return set(range(a, b + 1))


# The natives, from the method tables of each class.
NATIVES = (
    {0, 1, 7} | span(8, 18)                                      # global functions
    | span(20, 24) | {38} | span(46, 50) | {55, 56} | {72, 73}    # Object .. Number
    | span(123, 136) | {138, 142, 143} | span(145, 149) | {151}   # String
    | span(178, 195) | {198, 199, 204}                            # Array
    | span(461, 480) | {485, 489} | span(518, 526)                # Math, Error, RegExp
    | {572, 573} | span(574, 577) | span(586, 617)                # Date
    | span(709, 718) | span(722, 741) | span(743, 745) | span(747, 762)   # XML
    | {804} | span(806, 833) | span(835, 843) | {847, 848}        # XMLList, QName
)
# Vector$object: statics, type accessors, length and fixed, and the natives of
# the member table; the numeric ones the same without the type accessors.
for first, obj in ((217, True), (278, False), (337, False), (396, False)):
    statics = first + 21 + (0 if obj else 1)          # after the initializer, 19 prototype functions, castToThisType (and the static newThisType)
    instance = statics + 5 + (3 if obj else 0)        # after the statics and the constructor (and the type members)
    NATIVES |= span(statics, statics + 3)
    if obj:
        NATIVES |= {instance - 3, instance - 2}       # the type setter and getter
    NATIVES |= {instance + k for k in (0, 1, 2, 3, 11, 12, 16, 18, 19, 20, 24)}

# Methods that receive their `arguments`: the Date setters (prototype
# functions and AS3 methods) and the `namespace` methods of XML and XMLList
# with their prototype functions.
NEED_ARGUMENTS = span(558, 571) | span(618, 631) | {746, 694, 834, 789}

# The methods with an activation, and the slots of throwError's.
ACTIVATIONS = {32: [], 45: [],
               487: [("internal:::type", 1, "package:::Class"), ("internal:::index", 2, "package:::uint"),
                     ("package:::rest", 3, "package:::Array"), ("internal:::i", 4, "*"),
                     ("internal:::f", 5, "*")]}

# (class number, name, base, sealed, final) from the class declarations.
CLASSES = [
    (0, "package:::Object", "*", False, False), (1, "package:::Class", "package:::Object", False, False),
    (2, "package:::Function", "package:::Object", False, False),
    (3, "package:::Namespace", "package:::Object", True, True), (4, "package:::Boolean", "package:::Object", True, True),
    (5, "package:::Number", "package:::Object", True, True), (6, "package:::int", "package:::Object", True, True),
    (7, "package:::uint", "package:::Object", True, True), (8, "package:::String", "package:::Object", True, True),
    (9, "package:::Array", "package:::Object", False, False),
    (10, "package:__AS3__.vec::Vector", "package:::Object", False, True),
    (11, "internal:__AS3__.vec::Vector$object", "package:::Object", False, True),
    (12, "internal:__AS3__.vec::Vector$int", "package:::Object", False, True),
    (13, "internal:__AS3__.vec::Vector$uint", "package:::Object", False, True),
    (14, "internal:__AS3__.vec::Vector$double", "package:::Object", False, True),
    (15, "private:Globals::MethodClosure", "package:::Function", True, True),
    (16, "package:::Math", "package:::Object", True, True), (17, "package:::Error", "package:::Object", False, False),
] + [(18 + k, "package:::" + n, "package:::Error", False, False) for k, n in enumerate(
    ["DefinitionError", "EvalError", "RangeError", "ReferenceError", "SecurityError", "SyntaxError", "TypeError",
     "URIError", "VerifyError", "UninitializedError", "ArgumentError"])] + [
    (29, "package:::RegExp", "package:::Object", False, False), (30, "package:::Date", "package:::Object", False, True),
    (31, "package:::XML", "package:::Object", False, True), (32, "package:::XMLList", "package:::Object", False, True),
    (33, "package:::QName", "package:::Object", True, True),
]

SCRIPT5_SLOTS = {
    1: ("package:::AS3", "const"), 2: ("package:::Object", "class"), 3: ("package:::Class", "class"),
    4: ("package:::Function", "class"), 5: ("private:Globals::MethodClosure", "class"),
    6: ("package:::Namespace", "class"), 7: ("package:::Boolean", "class"), 8: ("package:::Number", "class"),
    9: ("package:::int", "class"), 10: ("package:::uint", "class"), 11: ("package:::String", "class"),
    12: ("package:::Array", "class"), 13: ("package:::NaN", "const"), 14: ("package:::Infinity", "const"),
    15: ("package:::undefined", "const"), 16: ("package:__AS3__.vec::Vector", "class"),
    17: ("internal:__AS3__.vec::Vector$object", "class"), 18: ("internal:__AS3__.vec::Vector$int", "class"),
    19: ("internal:__AS3__.vec::Vector$uint", "class"), 20: ("internal:__AS3__.vec::Vector$double", "class"),
}
for k, n in enumerate(["extendsXml", "implementsXml", "constructorXml", "constantXml", "variableXml", "accessorXml",
                       "methodXml", "parameterXml", "metadataXml", "argXml", "typeXml", "factoryXml"]):
    SCRIPT5_SLOTS[21 + k] = ("internal:velmora::" + n, "const")
FLAGS = [("HIDE_NSURI_METHODS", 1), ("INCLUDE_BASES", 2), ("INCLUDE_INTERFACES", 4), ("INCLUDE_VARIABLES", 8),
         ("INCLUDE_ACCESSORS", 16), ("INCLUDE_METHODS", 32), ("INCLUDE_METADATA", 64), ("INCLUDE_CONSTRUCTOR", 128),
         ("INCLUDE_TRAITS", 256), ("USE_ITRAITS", 512), ("HIDE_OBJECT", 1024), ("PLUMO10_FLAGS", None)]
for k, (n, _) in enumerate(FLAGS):
    SCRIPT5_SLOTS[33 + k] = ("package:velmora::" + n, "const")

# Scripts in script order: initializer and class traits (slot id, class number).
SCRIPTS = [(482, [(1, 16)]), (513, [(k + 1, 17 + k) for k in range(12)]), (529, [(1, 29)]), (666, [(1, 30)]),
           (852, [(1, 31), (2, 32), (3, 33)]), (459, None)]


def check(b):
    raw = b.raw
    equal((len(raw["methods"]), len(raw["instances"]), len(raw["scripts"]), raw["trailing"]), (853, 34, 6, 0),
          "counts of methods, classes, scripts; bytes after the bodies")
    equal(len(NATIVES), 293, "the table of natives")
    flagged = {i for i, m in enumerate(raw["methods"]) if m["flags"] & 0x20}
    equal(sorted(flagged - NATIVES), [], "methods flagged native that the tables call compiled")
    equal(sorted(NATIVES - flagged), [], "natives of the tables without the native flag")
    equal({i for i, m in enumerate(raw["methods"]) if m["flags"] & 0x01}, NEED_ARGUMENTS, "methods taking arguments")
    equal({i for i, m in enumerate(raw["methods"]) if m["flags"] & 0x02}, set(ACTIVATIONS), "methods with activations")

    bodies = raw["bodies"]
    equal([x["method"] for x in bodies], sorted(ACTIVATIONS), "the method bodies")
    for body in bodies:
        equal((len(body["code"]), body["exceptions"]), (0, []), "body of method %d stores no code" % body["method"])
        slots = [(t["name"], t["slot_id"], t["type"]) for t in b.traits(body["traits"])]
        equal(slots, ACTIVATIONS[body["method"]], "activation of method %d" % body["method"])

    for number, name, base, sealed, final in CLASSES:
        i = raw["instances"][number]
        equal((b.mn(i["name"]), b.mn(i["super"]), bool(i["flags"] & 1), bool(i["flags"] & 2)),
              (name, base, sealed, final), "class %d" % number)

    for number, (init, classes) in enumerate(SCRIPTS):
        s = raw["scripts"][number]
        equal(s["init"], init, "initializer of script %d" % number)
        traits = b.traits(s["traits"])
        if classes is not None:
            equal([(t["kind"], t["slot_id"], t["class"]) for t in traits], [("class", sid, c) for sid, c in classes],
                  "traits of script %d" % number)
            continue
        slots = {t["slot_id"]: (t["name"], t["kind"]) for t in traits if "slot_id" in t}
        equal(slots, SCRIPT5_SLOTS, "global slots of script 5")
        values = {t["name"]: t["value"] for t in traits if t["kind"] == "const"}
        equal(values["package:::AS3"], ("namespace", "namespace:urn:plumo:as3:builtin"), "the AS3 namespace")
        for n, v in FLAGS:
            equal(values["package:velmora::" + n], ("uint", v) if v else ("default",), "flag " + n)
        equal(sorted(t["method"] for t in traits if t["kind"] == "method"), list(range(19)),
              "the functions of script 5 are methods 0 to 18")

    equal(b.method(671)["name"], "OP_newfunction'd in public::XML$.", "name of XML's prototype functions")
    equal(b.method(846)["name"], "OP_newfunction'd in public::QName$.", "name of QName's prototype function")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--reader", required=True, help="folder of abc_reader.py")
    p.add_argument("--block", required=True, help="the stored builtin block")
    a = p.parse_args()
    sys.path.insert(0, a.reader)
    import abc_reader  # noqa: E402
    check(abc_reader.Block(open(a.block, "rb").read()))
    return report()


if __name__ == "__main__":
    sys.exit(main())
