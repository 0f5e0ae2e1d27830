#!/usr/bin/env python3
"""Prints the headers that define the C++ types a block's [native] metadata names.

    native_headers.py [--by-type] ROOT FOLDER DECLS...

Every cls="..." and instance="..." of the declarations (but a pending class's)
and every type a [Handler(member="Type::name")] names is looked up among the
headers under ROOT/FOLDER; each is defined in exactly one, and the headers
are printed one a line, relative to ROOT and sorted, for the native tables to
include. With --by-type each line is "TYPE=HEADER", sorted by type, so that
each natives source includes only the headers of the types it names. A type
defined in none, or in two, fails.
"""
import os
import re
import sys

NATIVE = re.compile(r"\[native\(([^]]*)\)\]")
TYPE = re.compile(r'\b(?:cls|instance)="(\w+)"')
# A method's handler names its type: [Handler(member="Type::name")].
HANDLER = re.compile(r'\[Handler\(member="(\w+)::')
# A definition, not a declaration: "class Name" followed by a base list, a brace or the line's end; an
# alias; or a macro that defines the type named first.
DEFINITION = re.compile(r"^\s*(?:(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::|\{|$)|using\s+(\w+)\s*=|"
                        r"[A-Z][A-Z0-9_]+\((\w+)[,)])", re.M)


def main(root, folder, decls, by_type=False):
    wanted = set()
    for path in decls:
        with open(path, encoding="utf-8") as f:
            text = f.read()
            wanted.update(HANDLER.findall(text))
            for m in NATIVE.finditer(text):
                # a pending class has no native type yet
                if not re.search(r"\bpending\b", m.group(1)):
                    wanted.update(TYPE.findall(m.group(1)))
    found = {}
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "testsupport", "fuzz"))
        for name in sorted(files):
            if not name.endswith(".h"):
                continue
            path = os.path.join(base, name)
            with open(path, encoding="utf-8") as f:
                for m in DEFINITION.finditer(f.read()):
                    name = m.group(1) or m.group(2) or m.group(3)
                    if name in wanted:
                        found.setdefault(name, set()).add(os.path.relpath(path, root))
    faults = [f"native_headers: {t} is defined in no header under {folder}/" for t in sorted(wanted - set(found))]
    faults += [f"native_headers: {t} is defined in {', '.join(sorted(h))}" for t, h in sorted(found.items()) if len(h) > 1]
    if faults:
        print("\n".join(faults), file=sys.stderr)
        return 1
    if by_type:
        print("\n".join(f"{t}={h}" for t, headers in sorted(found.items()) for h in headers))
    else:
        print("\n".join(sorted({h for headers in found.values() for h in headers})))
    return 0


if __name__ == "__main__":
    by_type = sys.argv[1:2] == ["--by-type"]
    args = sys.argv[2:] if by_type else sys.argv[1:]
    sys.exit(main(args[0], args[1], args[2:], by_type))
