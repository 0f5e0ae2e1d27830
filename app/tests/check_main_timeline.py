#!/usr/bin/env python3
"""The document class in the application's stored block, read by the
declaration compiler's independent reader (abc_reader.py), against rules
typed here from the calendar's month table: 418 public typed variables by
name and type, 434 methods by namespace, name and signature, the class
dynamic over MovieClip with no interfaces and no static traits.

Usage: check_main_timeline.py --reader DIR --block app.abc"""
import argparse
import sys

# (button, list handler, days, day prefix, short name), months 1 to 12.
MONTHS = [
    ("farvardin_btn", "farvdaylists", 31, "far", "farv"),
    ("ordibehesht_btn", "orddaylists", 31, "ord", "ord"),
    ("khordad_btn", "khordaylists", 31, "khor", "khor"),
    ("tir_btn", "tirdaylists", 31, "tir", "tir"),
    ("mordad_btn", "mordaylists", 31, "mor", "mor"),
    ("shahrivar_btn", "shahdaylists", 31, "sha", "sha"),
    ("mehr_btn", "mehrdaylists", 30, "meh", "meh"),
    ("aban_btn", "abandaylists", 30, "aba", "aba"),
    ("azar_btn", "azardaylists", 30, "aza", "aza"),
    ("dey_btn", "deydaylists", 30, "dey", "dey"),
    ("bahman_btn", "bahmandaylists", 30, "bah", "bah"),
    ("esfand_btn", "esfanddaylists", 29, "esf", "esf"),
]

PUBLIC = "package:"
INTERNAL = "internal:Tidewell_plm"
BUTTON = "package:plumo.display::SimpleButton"
CLIP = "package:plumo.display::MovieClip"
EVENT = "package:plumo.events::MouseEvent"
HANDLER = ([EVENT], "*")
SCRIPT = ([], "*")


def expected():
    variables = {"month_Lists": "package:pz.controls::Button", "About_Us": "package:pz.controls::Button",
                 "back_btn": BUTTON, "backtomenuD": BUTTON, "__initPropsDict": "package:plumo.utils::Dictionary"}
    methods = {}
    for i in range(1, 16):
        methods[(INTERNAL, "frame%d" % i)] = SCRIPT
    for name in ("__initProps_month_Lists", "__initProps_About_Us"):
        methods[(INTERNAL, name)] = SCRIPT
    for name in ("monthLst", "abtus", "backtomain", "backtomainD"):
        methods[(PUBLIC, name)] = HANDLER
    for n, (button, handler, days, p, s) in enumerate(MONTHS, 1):
        tail = "" if n == 1 else str(n)
        variables[button] = BUTTON
        variables["back%dbtn" % n] = BUTTON
        variables["back_to_" + s] = BUTTON
        variables["days_details_%s_mov" % s] = CLIP
        for k in range(1, days + 1):
            variables["%s_btn%d" % (p, k)] = BUTTON
            methods[(PUBLIC, "%s%d" % (p, k))] = HANDLER
        methods[(PUBLIC, handler)] = HANDLER
        methods[(PUBLIC, "backtomonthlist" + tail)] = HANDLER
        methods[(PUBLIC, "backto%slst" % s)] = HANDLER
        methods[(PUBLIC, "view_moviclp" + tail)] = ([], "package:::void")
    return variables, methods


def check(block):
    problems = []
    raw = block.raw
    found = [i for i, inst in enumerate(raw["instances"])
             if block.mn(inst["name"]) == "package:Tidewell_plm::MainTimeline"]
    if len(found) != 1:
        return ["MainTimeline is declared %d times" % len(found)]
    inst = raw["instances"][found[0]]
    if block.mn(inst["super"]) != CLIP:
        problems.append("base %s" % block.mn(inst["super"]))
    if inst["flags"] & 0x01:
        problems.append("the class is sealed, not dynamic")
    if inst["flags"] & 0x02:
        problems.append("the class is final")
    if inst["interfaces"]:
        problems.append("interfaces %s" % inst["interfaces"])
    if raw["classes"][found[0]]["traits"]:
        problems.append("static traits %s" % block.traits(raw["classes"][found[0]]["traits"]))
    ctor = block.method(inst["iinit"])
    if ctor["params"]:
        problems.append("the constructor takes %s" % ctor["params"])

    variables, methods = expected()
    seen_vars, seen_methods = {}, {}
    for t in block.traits(inst["traits"]):
        ns, _, name = t["name"].rpartition("::")
        if t["kind"] == "slot":
            if ns != PUBLIC:
                problems.append("variable %s in %s" % (name, ns))
            if t["value"] != ("default",):
                problems.append("variable %s has the value %s" % (name, t["value"]))
            seen_vars[name] = t["type"]
        elif t["kind"] == "method":
            m = block.method(t["method"])
            seen_methods[(ns, name)] = (m["params"], m["return"])
        else:
            problems.append("trait %s of kind %s" % (t["name"], t["kind"]))
    for what, want, got in (("variable", variables, seen_vars), ("method", methods, seen_methods)):
        for key in sorted(set(want) | set(got), key=str):
            if want.get(key) != got.get(key):
                problems.append("%s %s: expected %s, declared %s" % (what, key, want.get(key), got.get(key)))
    if len(seen_vars) != 418 or len(seen_methods) != 434:
        problems.append("%d variables and %d methods" % (len(seen_vars), len(seen_methods)))
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--reader", required=True)
    p.add_argument("--block", required=True)
    a = p.parse_args()
    sys.path.insert(0, a.reader)
    import abc_reader  # noqa: E402
    problems = check(abc_reader.Block(open(a.block, "rb").read()))
    for line in problems[:40]:
        print(line)
    print("MainTimeline: %d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
