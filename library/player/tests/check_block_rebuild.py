#!/usr/bin/env python3
"""Runs the declaration compiler a second time over the player block's
declarations and checks that it writes the same block, header (with every
part of a split header) and source as the build did: two builds of the same
files give the same bytes, so the same parse and the same digest in every
movie stub."""

import argparse
import filecmp
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--abcdecl", required=True)
    p.add_argument("--name", required=True)
    p.add_argument("--built", required=True, help="build folder holding the block's outputs")
    p.add_argument("--natives", action="store_true", help="the native tables have a source of their own")
    p.add_argument("--natives-parts", type=int, default=0,
                   help="the member handlers' entries are in this many sources under <name>Natives/")
    p.add_argument("--parts", action="store_true", help="the header is split into parts under <name>Abc/")
    p.add_argument("inputs", nargs=argparse.REMAINDER, help="the compiler's other arguments, after --")
    a = p.parse_args()
    inputs = a.inputs[1:] if a.inputs[:1] == ["--"] else a.inputs
    built = Path(a.built)
    names = {"--header": a.name + "Abc.h", "--source": a.name + "Abc.cpp", "--abc": a.name + ".abc"}
    if a.natives:
        names["--natives-source"] = a.name + "Natives.cpp"
    with tempfile.TemporaryDirectory() as tmp:
        outputs = []
        for flag, file in names.items():
            outputs += [flag, str(Path(tmp) / file)]
        files = list(names.values())
        for index in range(a.natives_parts):
            part = "%sNatives/Part%d.cpp" % (a.name, index)
            (Path(tmp) / part).parent.mkdir(exist_ok=True)
            outputs += ["--natives-part", str(Path(tmp) / part)]
            files.append(part)
        if a.parts:
            parts = a.name + "Abc"
            outputs += ["--parts-dir", str(Path(tmp) / parts)]
        subprocess.run([a.abcdecl, "--name", a.name, *outputs, *inputs], check=True)
        if a.parts:
            files += sorted(f.relative_to(tmp).as_posix() for f in (Path(tmp) / parts).rglob("*.h"))
        differ = [f for f in files if not (built / f).exists()
                  or not filecmp.cmp(Path(tmp) / f, built / f, shallow=False)]
    for f in differ:
        print("FAIL %s differs from the build's" % f)
    print("%d of %d outputs equal" % (len(files) - len(differ), len(files)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
