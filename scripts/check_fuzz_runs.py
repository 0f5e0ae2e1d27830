#!/usr/bin/env python3
"""Fails when a fuzz target of the build has no run in the fuzz phase.

Reads the targets that plumo_fuzzers builds (FUZZERS_FILE: a name and the
program's path a line, written by cmake/Plumo.cmake) and the tests that
CTest knows in BUILD_DIR (ctest --show-only=json-v1), and names every target
that no test labelled "fuzz" starts with a bound on its time
(-max_total_time=N): such a target is built and never fuzzed, or fuzzed for
a count of inputs that says nothing of how long it takes.

usage: check_fuzz_runs.py CTEST BUILD_DIR FUZZERS_FILE
"""
import json
import os
import subprocess
import sys


def timed_fuzz_programs(tests):
    """The programs that fuzz-labelled tests start with -max_total_time."""
    programs = set()
    for test in tests:
        labels = set()
        for prop in test.get("properties", []):
            if prop.get("name") == "LABELS":
                labels.update(prop.get("value", []))
        command = test.get("command") or []
        if "fuzz" not in labels or not command:
            continue
        if any(arg.startswith("-max_total_time=") for arg in command[1:]):
            programs.add(os.path.realpath(command[0]))
    return programs


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    ctest, build_dir, fuzzers_file = argv[1:]
    shown = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build_dir],
                           check=True, capture_output=True, text=True).stdout
    programs = timed_fuzz_programs(json.loads(shown).get("tests", []))
    missing = []
    count = 0
    with open(fuzzers_file, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            name, path = line.rstrip("\n").split("\t")
            count += 1
            if os.path.realpath(path) not in programs:
                missing.append(name)
    for name in missing:
        print(f"fuzz target {name} has no timed run: give its plumo_fuzzer call SEEDS (cmake/Plumo.cmake)")
    if count == 0:
        print("no fuzz targets listed in " + fuzzers_file)
        return 1
    print(f"{count - len(missing)} of {count} fuzz targets have a timed run")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
