#!/usr/bin/env python3
"""Writes the shipped VP6 format record's values from vp6-format-tables.txt
as C++ initialisers: the preset type statistics [context][set][type][count],
the AC update probabilities in flat index order and the four-tap tables
[selection][fraction][tap]. The file is read with check-vp6-tables.py's
reader and its counts are checked, so a damaged file fails the build.

Usage: make_vp6_format_tables.py tables-file output-file
"""
import importlib.util
import os
import sys


def load_checker():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-vp6-tables.py")
    found = importlib.util.spec_from_file_location("check_vp6_tables", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def values(sections, name, count):
    flat = [v for _, row in sections[name] for v in row]
    if len(flat) != count:
        sys.exit(f"{name}: {len(flat)} values, expected {count}")
    return flat


def braces(flat, dims):
    """Nested brace initialisers of flat over the dimensions dims."""
    if len(dims) == 1:
        return "{" + ", ".join(str(v) for v in flat) + "}"
    step = len(flat) // dims[0]
    inner = [braces(flat[i * step:(i + 1) * step], dims[1:]) for i in range(dims[0])]
    return "{{" + ",\n".join(inner) + "}}"


def main(source, output):
    sections = load_checker().read_sections(source)
    presets = values(sections, "presets", 3 * 16 * 10 * 2)
    ac_update = values(sections, "ac-update", 3 * 2 * 6 * 11)
    four_tap = values(sections, "four-tap", 17 * 8 * 4)
    with open(output, "w", encoding="ascii") as out:
        out.write("// Generated from vp6-format-tables.txt by make_vp6_format_tables.py; included\n")
        out.write("// by Vp6FormatTables.cpp inside its namespace.\n")
        out.write("constexpr Vp6FormatTables kPublishedTables{\n")
        out.write("    " + braces(presets, [3, 16, 10, 2]) + ",\n")
        out.write("    " + braces(ac_update, [396]) + ",\n")
        out.write("    " + braces(four_tap, [17, 8, 4]) + "};\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
