#!/usr/bin/env python3
"""Reference of plain restriction patterns: python's own character classes.

Usage: restrict_classes.py HEX...

Each argument is a pattern as UTF-16 code units in hex, four digits a unit.
A plain pattern (ranges and single characters, one leading circumflex, no
backslash, no hyphen at either end) reads as the class "[" + pattern + "]".
For each pattern one line: the runs of code units 0..0xFFFF the class
matches, as "first-last" in hex joined by ',' ("none" when it matches none).
"""
import re
import sys


def runs(pattern):
    cls = re.compile("[" + pattern + "]")
    out, start = [], None
    for code in range(0x10000):
        if cls.fullmatch(chr(code)):
            if start is None:
                start = code
        elif start is not None:
            out.append("%x-%x" % (start, code - 1))
            start = None
    if start is not None:
        out.append("%x-%x" % (start, 0xFFFF))
    return ",".join(out) if out else "none"


for arg in sys.argv[1:]:
    units = [int(arg[i:i + 4], 16) for i in range(0, len(arg), 4)]
    print(runs("".join(chr(u) for u in units)))
