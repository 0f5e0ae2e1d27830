"""The case mappings of every code point that SpecialCasing.txt names, read
straight from the installed character database, the reference of the case
tables' plain and full entries. Prints one line per such code point:

  cp simpleUpper simpleLower fullUpper fullLower

the simple mappings from UnicodeData.txt (the code point itself where the
field is empty), the full ones from SpecialCasing.txt's unconditional rows
(the simple mapping where it has none), comma-separated, all in hex.

Usage: ucd_casing.py UCD_DIR"""
import os
import sys


def rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [p.strip() for p in line.split(";")]


def main(folder):
    simple = {}
    for fields in rows(os.path.join(folder, "UnicodeData.txt")):
        c = int(fields[0], 16)
        simple[c] = (int(fields[12] or fields[0], 16), int(fields[13] or fields[0], 16))
    named, full = set(), {}
    for fields in rows(os.path.join(folder, "SpecialCasing.txt")):
        c = int(fields[0], 16)
        named.add(c)
        if len(fields) < 5 or not fields[4]:
            full[c] = (fields[3], fields[1])
    for c in sorted(named):
        upper, lower = simple.get(c, (c, c))
        full_upper, full_lower = full.get(c, ("%x" % upper, "%x" % lower))
        print("%x %x %x %s %s" % (c, upper, lower, ",".join(full_upper.lower().split()),
                                  ",".join(full_lower.lower().split())))


main(sys.argv[1])
