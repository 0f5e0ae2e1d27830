#!/usr/bin/env python3
"""Writes host/CodeOrder.txt: the functions of plumo that the journey runs.

The program's code is about 6.8 MB, of which the calendar's journey runs
about 1.2 MB, spread over nearly all of it; the kernel maps the 64 KB around each
page fault of a file, so nearly all of the code became resident. plumo is
linked with the listed functions first and side by side (host/CMakeLists.txt
turns the list into a linker script), so the code that runs takes about the
pages it needs. The list is a layout hint only: a function missing from it
(new code, a renamed one) is linked after the listed ones as before, and a
listed name that no longer exists matches nothing.

It runs the journey once under callgrind (valgrind), which sees every
function that runs, and keeps those of the program itself, by their linker
names, sorted. Run it on an optimised build when the code has moved a lot:

usage: code_order.py [BUILD_DIR]   (default build/default)
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def executed_functions(callgrind_out, program):
    """The functions of `program` that have a cost in a callgrind profile."""
    objects, functions = {}, {}
    current_object = None
    names = set()
    entry = re.compile(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$")
    with open(callgrind_out, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = entry.match(line.rstrip("\n"))
            if not match:
                continue
            called, kind, number, name = match.groups()
            table = objects if kind == "ob" else functions
            if name:
                table[number] = name
            if called:
                continue
            if kind == "ob":
                current_object = objects.get(number)
            elif current_object and os.path.realpath(current_object) == program:
                names.add(functions.get(number, ""))
    # A recursion cycle shows a function again as NAME'2; addresses have no
    # name, and valgrind's own entries have spaces.
    return {re.sub(r"'\d+$", "", n) for n in names if n and not n.startswith("0x") and " " not in n}


def with_aliases(names, program):
    """The names and every other name of the same code: a constructor's or
    destructor's variants are one function, whose section bears one of them."""
    symbols = subprocess.run(["nm", "--defined-only", program], check=True, capture_output=True,
                             text=True).stdout
    at = {}
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWi":
            at.setdefault(fields[2], fields[0])
    by_address = {}
    for name, address in at.items():
        by_address.setdefault(address, []).append(name)
    # A local alias (.localalias) is another name of a section already named.
    return sorted({alias for name in names for alias in by_address.get(at.get(name), [name])
                   if not alias.endswith(".localalias")})


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "default")
    program = os.path.realpath(os.path.join(build, "host", "plumo"))
    if not os.path.exists(program):
        sys.exit(f"{program}: build the plumo target first")
    with tempfile.TemporaryDirectory() as scratch:
        profile = os.path.join(scratch, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={profile}",
                   program, "--headless", "--out", os.path.join(scratch, "frames"),
                   "--input", os.path.join(ROOT, "app", "journey.input")]
        try:
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            sys.exit("valgrind is not installed (apt-get install valgrind)")
        names = with_aliases(executed_functions(profile, program), program)
    out = os.path.join(ROOT, "host", "CodeOrder.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(name + "\n" for name in names))
    print(f"{out}: {len(names)} functions")


if __name__ == "__main__":
    main()
