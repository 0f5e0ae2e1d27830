#!/usr/bin/env python3
"""Says where a build's time went, from the .ninja_log of a build folder.

Each step of the log is counted once (a command with several outputs has a
line for each) and put in a phase: the compiles of libraries, test binaries,
benchmarks and fuzzers, the precompiled headers, the links of each kind, the
archives and the generating commands (the declaration compiler, the tables,
the application movie). A compile is single-threaded, so on a machine that
is not oversubscribed its step time is its processor time; measure a clean
build with the compiler cache off (CCACHE_DISABLE=1) for figures that mean
anything. The longest steps and the targets with the most compile time
follow the phases.

usage: build_profile.py BUILD_DIR [COUNT]
"""
import collections
import os
import re
import sys


def steps(path):
    seen = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            start, end, _, output, command_hash = line.rstrip("\n").split("\t")
            # A rebuilt output has a newer line; the key keeps one per run.
            seen[(start, end, command_hash)] = (int(end) - int(start), output)
    return list(seen.values())


def target_of(output):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    return m.group(1) if m else None


def kind_of(output, target):
    name = target or os.path.basename(output)
    if "fuzzer" in name:
        return "fuzzer"
    if "/tests/" in output or name.endswith("_tests") or name == "plumo_test_pch":
        return "test"
    if output.startswith("bench/") or name.endswith("_bench"):
        return "benchmark"
    return "library"


def phase_of(output):
    target = target_of(output)
    if output.endswith((".gch", ".pch")):
        return "precompiled headers"
    if output.endswith(".o"):
        return "compile " + kind_of(output, target)
    if output.endswith(".a"):
        return "archive"
    if "." not in os.path.basename(output):
        kind = kind_of(output, target)
        return "link " + ("program" if kind == "library" else kind)
    return "generate"


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    count = int(argv[2]) if len(argv) > 2 else 15
    log = steps(os.path.join(argv[1], ".ninja_log"))
    phases = collections.defaultdict(lambda: [0, 0])
    targets = collections.defaultdict(lambda: [0, 0])
    for ms, output in log:
        phase = phases[phase_of(output)]
        phase[0] += ms
        phase[1] += 1
        target = target_of(output)
        if target and output.endswith(".o"):
            targets[target][0] += ms
            targets[target][1] += 1
    total = sum(ms for ms, _ in log)
    print(f"{total / 1000:.0f} step-seconds in {len(log)} steps")
    for name, (ms, n) in sorted(phases.items(), key=lambda item: -item[1][0]):
        print(f"  {name:22s} {ms / 1000:7.0f} s {100 * ms / total:4.0f} %  {n:4d} steps, {ms / n / 1000:5.1f} s each")
    print("longest steps:")
    for ms, output in sorted(log, reverse=True)[:count]:
        print(f"  {ms / 1000:7.1f} s  {output}")
    print("targets by compile time:")
    for name, (ms, n) in sorted(targets.items(), key=lambda item: -item[1][0])[:count]:
        print(f"  {ms / 1000:7.1f} s  {n:3d} objects  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
