#!/usr/bin/env python3
"""The census of the stored player block, read back with the declaration
compiler's independent reader (abc_reader.py): the numbers of methods,
native methods, classes, scripts and stored bodies; the native methods
whose thunk is their own (the direct family) and the two listener
registrations; and every other native method grouped by the shape its
shared thunk serves (result, argument categories, declared defaults),
against the table of shapes the native binding is built for."""

import argparse
import os
import sys
from collections import Counter

METHODS, NATIVES, CLASSES, SCRIPTS, STORED_BODIES = 4644, 1811, 418, 400, 19
# Fourteen class numbers (20, 31, 56 to 62, 109, 366, 369, 398, 404) belong
# to classes no description of the block names; they stand as placeholders
# with a static initializer and a constructor each, and the members of those
# classes, 73 methods of the block, are not declared.
UNDESCRIBED_METHODS = 73

# Methods with a thunk of their own: (class, member); "" for a package-level
# function ("ctor" is the private native that a class's compiled
# constructor hands its arguments to). Static and instance members are
# looked up alike (no class has both under one name).
DIRECT = [("", n) for n in ("trace", "getTimer", "getAliasName", "navigateToURL", "registerClassAlias",
                            "OWEndCommand", "showRedrawRegions", "isGetterSetter", "_getInvocationCount",
                            "getSampleCount", "getSamples", "getMemberNames", "getSize")]
DIRECT += [("Proxy", "isAttribute"), ("Accessibility", "sendEvent"), ("Event", "ctor"),
           ("Font", "enumerateFonts"),
           ("Security", "duplicateSandboxBridgeInputArguments"),
           ("Security", "duplicateSandboxBridgeOutputArgument"), ("Security", "showSettings"),
           ("SoundMixer", "computeSpectrum")]
DIRECT += [("TextSnapshot", n) for n in ("findText", "getSelected", "getSelectedText", "getText",
                                         "setSelectColor", "setSelected", "hitTestTextNearPos")]
DIRECT += [("Trace", "setLevel"), ("Trace", "getLevel")]
DIRECT += [("Matrix3D", n) for n in ("pointAt", "recompose", "decompose", "interpolateTo", "interpolate")]
DIRECT += [("Utils3D", "pointTowards"), ("Collator", "compare"), ("DateTimeFormatter", "ctor"),
           ("DateTimeFormatter", "formatImplementation"), ("CurrencyParseResult", "ctor"),
           ("NumberParseResult", "ctor"), ("CurrencyFormatter", "formatImplementation"),
           ("NumberFormatter", "formatNumber"), ("LocaleID", "determinePreferredLocales"),
           ("FilePromiseWrapper", "nativeInitMethodClosures")]
DIRECT += [("BitmapData", n) for n in ("ctor", "copyChannel", "copyPixels", "draw", "fillRect",
                                       "getColorBoundsRect", "hitTest", "merge", "noise", "paletteMap",
                                       "pixelDissolve", "threshold", "unlock", "histogram", "perlinNoise")]
DIRECT += [("Graphics", n) for n in ("drawTriangles", "drawPath", "beginFill", "lineStyle", "drawRoundRect",
                                     "drawRoundRectComplex")]
DIRECT += [("GroupElement", "replaceElements"), ("TextBlock", "DoCreateTextLine"),
           ("TextLine", "getAtomCenter"), ("TextLine", "getAtomWordBoundaryOnLeft"),
           ("FileReference", "download"), ("FileReference", "upload"), ("NetConnection", "connect"),
           ("ProductManager", "launch"), ("SystemUpdater", "_update"), ("SystemUpdater", "_cancel"),
           ("SharedObject", "getLocal"), ("SharedObject", "getRemote"),
           ("Socket", "internalGetSecurityErrorMessage"), ("StyleSheet", "_parseColor"),
           ("NativeWindow", "_init"), ("NativeApplication", "_menuPerformKeyEquivalent"),
           ("NativeApplication", "exit")]
DIRECT += [("SQLConnection", n) for n in ("internalAttach", "internalLoadSchema", "internalOpen",
                                          "internalOpenAsync")]
DIRECT += [("SQLStatement", "internalExecute"), ("DatagramSocket", "internalSend"), ("DNSResolver", "doLookup"),
           ("File", "_setFileInfo"), ("Bitmap", "ctor"), ("DisplayObjectContainer", "addChildAt"),
           ("DisplayObjectContainer", "setChildIndex"), ("DisplayObject", "_hitTest"),
           ("TextField", "getTextFormat"), ("TextField", "getTextRuns"), ("TextField", "setTextFormat"),
           ("Sprite", "startDrag"), ("Sprite", "startTouchDrag")]
DIRECT += [("Loader", n) for n in ("_getJPEGLoaderContextdeblockingfilter", "_unload", "_load", "_loadBytes")]
DIRECT += [("Sound", "extract"), ("Sound", "_load"), ("Sound", "play"), ("Timer", "_start"),
           ("Stage", "codecCapability"), ("DockIcon", "bounce")]

LISTENERS = [("EventDispatcher", "addEventListener"), ("EventDispatcher", "removeEventListener")]

# Shapes of the shared family with the number of methods each serves.
SHAPES = {
    "String()": 193, "object()": 189, "Boolean()": 187, "Number()": 139, "void(String)": 116,
    "void(object)": 104, "void(Number)": 98, "void(Boolean)": 89, "int()": 84, "void()": 72, "uint()": 70,
    "void(uint)": 39, "void(int)": 38, "void(atom)": 30, "object(object)": 19, "String(String)": 13,
    "int(int)": 13, "object(int)": 10, "void(String, String)": 10, "void(String, object)": 10,
    "void(object, uint, uint) [0, 0]": 9, "object(String)": 8, "Boolean(String)": 8,
    "void(object, object)": 7, "String(uint)": 7, "void(object, String)": 6, "void(int, int)": 6,
    "String(uint, String)": 5,
}
# The other shapes serve two to four methods each.
SMALL_SHAPES = [
    "void(...rest)", "object(uint, ...rest)", "object(uint, object)",
    "void(object, object, Boolean, Boolean) [null, true, false]", "object(object, object)",
    "void(String, int, object)", "void(object, object, object, object)", "void(String, atom)",
    "void(String, Boolean)", "void(String, int)", "void(object, int, int, int, int)",
    "void(String, object) [null]", "void(Boolean) [false]", "Boolean(String, String)",
    "void(object, Boolean) [false]", "object(int, int)", "object(atom)", "uint(int, int)",
    'object(String, String) ["full", "standalone"]', "Boolean(object)", "void(String, String, String, object)",
    "Number(String)", "Boolean(object) [null]", "Boolean(String, String, String)", "void(atom, String) [null]",
    "int(String)", "void(object, object) [null]", "String(int)", "int(object)", "String(object)",
    "uint(object)", "void(int, int, String)", "void(int, String)", "void(int, int, uint)", "void(int, object)",
    "void(Number, object, object) [null]",
    'void(String, object, object, object, object, String, String, Number) [null, "pad", "rgb", 0]',
    "int(Number, Number)", "void(Number, Number, Number, Number)", "void(Number, Number)",
    "void(Number, Number, Number)",
]
# Six shared thunks serve package-level functions (the receiver is the
# script's global object, passed first), with these shapes and counts.
PACKAGE_SHAPES = {"String(String)": 3, "void(object)": 2, "void(Boolean)": 2, "void()": 5, "object(object)": 2,
                  "object(String)": 2}
SHARED_METHODS = 1699

NATIVE_FLAG, REST_FLAG = 0x20, 0x04
SCALARS = {"package:::Boolean": "Boolean", "package:::int": "int", "package:::uint": "uint",
           "package:::Number": "Number", "package:::String": "String"}

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "abcdecl",
                                "tests"))
from block_checks import equal, report  # noqa: E402


def category(type_name, result):
    if result and type_name == "package:::void":
        return "void"
    if type_name in SCALARS:
        return SCALARS[type_name]
    if type_name in ("*", "package:::Object"):
        return "object" if result else "atom"
    return "object"


def default_text(value):
    kind = value[0]
    if kind == "utf8":
        return '"%s"' % value[1]
    if kind in ("int", "uint"):
        return str(value[1])
    if kind == "double":
        return ("%d" % value[1]) if value[1] == int(value[1]) else repr(value[1])
    return kind  # true, false, null, undefined


def shape(b, index):
    m = b.method(index)
    args = [category(p, False) for p in m["params"]]
    if m["flags"] & REST_FLAG:
        args.append("...rest")
    text = "%s(%s)" % (category(m["return"], True), ", ".join(args))
    if m.get("options"):
        text += " [%s]" % ", ".join(default_text(v) for v in m["options"])
    return text


def owners(b):
    """Method number to (class, member) for every method a trait or class names."""
    raw = b.raw
    out = {}

    def local(name):
        return name.rsplit("::", 1)[-1]

    for n, (inst, cls) in enumerate(zip(raw["instances"], raw["classes"])):
        name = local(b.mn(inst["name"]))
        out[inst["iinit"]] = (name, "constructor")
        out[cls["cinit"]] = (name, "initializer")
        for traits in (inst["traits"], cls["traits"]):
            for t in b.traits(traits):
                if t["kind"] in ("method", "getter", "setter"):
                    kind = "" if t["kind"] == "method" else t["kind"][:3] + " "
                    out[t["method"]] = (name, kind + local(t["name"]))
    for s in raw["scripts"]:
        for t in b.traits(s["traits"]):
            if t["kind"] == "method":
                out[t["method"]] = ("", local(t["name"]))
    return out


def check(b):
    raw = b.raw
    methods = raw["methods"]
    natives = [i for i, m in enumerate(methods) if m["flags"] & NATIVE_FLAG]
    equal((len(methods) + UNDESCRIBED_METHODS, len(natives), len(raw["instances"]), len(raw["scripts"]),
           len(raw["bodies"])),
          (METHODS, NATIVES, CLASSES, SCRIPTS, STORED_BODIES),
          "methods, native methods, classes, scripts, stored bodies")

    equal(len(DIRECT), 110, "the direct family names 110 methods")
    by_owner = {}
    for i, who in owners(b).items():
        by_owner.setdefault(who, []).append(i)
    native_set = set(natives)
    special = set()
    for who in DIRECT + LISTENERS:
        found = [i for i in by_owner.get(who, []) if i in native_set]
        equal(len(found), 1, "one native method %s %s" % who)
        special.update(found)

    who = owners(b)
    shared = [i for i in natives if i not in special]
    functions = Counter(shape(b, i) for i in shared if who.get(i, ("?",))[0] == "")
    shapes = Counter(shape(b, i) for i in shared if who.get(i, ("?",))[0] != "")
    equal(len(shared), SHARED_METHODS, "methods of the shared family")
    equal(dict(functions), PACKAGE_SHAPES, "package functions of the shared family by shape")
    for text, count in SHAPES.items():
        equal(shapes.get(text, 0), count, "methods of shape %s" % text)
    for text in SMALL_SHAPES:
        equal(2 <= shapes.get(text, 0) <= 4, True, "%s serves two to four methods (%d)" % (text, shapes.get(text, 0)))
    unknown = sorted(t for t in shapes if t not in SHAPES and t not in SMALL_SHAPES)
    equal(unknown, [], "shapes outside the table")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--reader", required=True, help="folder of abc_reader.py")
    p.add_argument("--block", required=True, help="the stored player block")
    p.add_argument("--list-shape", help="print the methods of one shape and stop")
    a = p.parse_args()
    sys.path.insert(0, a.reader)
    import abc_reader  # noqa: E402
    b = abc_reader.Block(open(a.block, "rb").read())
    if a.list_shape:
        who = owners(b)
        for i, m in enumerate(b.raw["methods"]):
            if m["flags"] & NATIVE_FLAG and shape(b, i) == a.list_shape:
                print(i, *who.get(i, ("?", "?")))
        return 0
    check(b)
    return report()


if __name__ == "__main__":
    sys.exit(main())
