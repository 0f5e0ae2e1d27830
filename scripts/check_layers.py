#!/usr/bin/env python3
"""Fails when an #include points up the layers or sideways between folders.

Each top-level folder is one floor of the layers; a file may include headers
of its own folder and of the floors below it, never above, and never of
another folder of its own floor, so no two folders can include each other.
Tests and benchmarks sit with the floor of the folder they are in. Generated
headers under the build tree are named by the folder that generates them, so
the same rule covers them. A top-level folder that holds sources but has no
floor fails the check, and so does a row for a sub-folder, a production file
of binding/core that includes a header of another binding/ sub-folder, and a
library outside the tests/, testsupport/ and bench/ folders that links test
support.

With --program-links NINJA BUILD_DIR TARGET it checks instead that the
program's link line (as ninja would run it) names no test support: no
library of a testsupport/ or tests/ folder, no GoogleTest, no benchmark
library.
"""
import os
import re
import shlex
import subprocess
import sys

# (folder, floor): one row per top-level folder, lowest first. Folders of
# one floor do not include each other.
LAYERS = [
    ("base", 0),
    ("gc", 1),  # and its sub-folders (heap, alloc, collector, barriers, roots, ...)
    ("platform", 2),  # threads, clocks, sockets and the ICU wrappers: the VM and every layer above use them
    ("vm", 3),
    # the build tools (the declaration compiler, the movie writer, the sample movie) and the
    # declarations of the byte-code blocks, over the VM
    ("tools", 4),
    ("library", 4),
    ("render", 5),  # knows nothing of the player
    ("media", 6),  # the image decoders, MPEG audio headers and the media messages
    ("text", 6),  # the text engine and the glyph core
    ("player", 7),
    ("net", 8),
    ("classic", 9),
    ("textfields", 10),
    ("services", 11),
    ("binding", 12),  # the player class binding above every native it binds
    ("components", 13),
    ("app", 14),
    # the host layer (shell, display, fonts, the player assembly in assembly/ and the drivers over
    # it): nothing outside it includes it
    ("host", 15),
    ("bench", 16),  # benchmarks measure every layer, the host's loop too
]
RANK = dict(LAYERS)
# Folders that no file outside them includes, whatever its floor, but for the
# parts named: the application is no library, and only its embedded movie and
# its block's descriptor are read from outside it (by the host, above it; the
# host's tests also read the block's generated numbers).
SEALED = [("app", ("app/movie/embedded", "app/AppBlock.h", "app/appAbc.h"))]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")
SKIPPED = {"build"}


def folder_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def table_faults(root):
    faults = []
    for folder, _ in LAYERS:
        if "/" in folder:
            faults.append(f"check_layers.py: the sub-folder {folder} has a row; a floor is a top-level folder")
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top.startswith(".") or top in SKIPPED or not os.path.isdir(path) or top in RANK:
            continue
        if any(name.endswith(SOURCE_ENDINGS) for _, _, files in walk(path) for name in files):
            faults.append(f"{top}/: a folder with sources but no floor in check_layers.py")
    return faults


def walk(path):
    for folder, dirs, files in os.walk(path):
        dirs[:] = [d for d in dirs if d not in SKIPPED]
        yield folder, dirs, files


def include_faults(root):
    faults = []
    for top in sorted(RANK):
        for folder, _, files in walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                own = folder_of(rel)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        target = folder_of(header)
                        if target is None or target == own:
                            pass
                        elif RANK[target] > RANK[own]:
                            faults.append(f"{rel}:{number}: includes {header}, a layer above")
                        elif RANK[target] == RANK[own]:
                            faults.append(f"{rel}:{number}: includes {header}, of {target}/ on its own floor")
                        elif sealed_from(rel, header):
                            faults.append(f"{rel}:{number}: includes {header}, sealed in {sealed_from(rel, header)}/")
    return faults


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


# The sealed folder that keeps the header from the file, or None.
def sealed_from(rel, header):
    for folder, open_parts in SEALED:
        if inside(header, folder) and not inside(rel, folder) and not any(inside(header, p) for p in open_parts):
            return folder
    return None


# Inside a floor, a core sub-folder lies below the package sub-folders beside
# it: a production file of binding/core includes no header of another
# sub-folder of binding/ (its tests/ folders, which set up packages, are not
# checked, nor is bench/, which is a floor of its own). The packages reach
# the core; the core reaches them only through the interfaces it declares.
CORE_FOLDERS = ["binding/core"]


def core_faults(root):
    faults = []
    for core in CORE_FOLDERS:
        parent = core.rsplit("/", 1)[0]
        for folder, dirs, files in walk(os.path.join(root, core)):
            dirs[:] = [d for d in dirs if d not in TEST_FOLDERS]
            for name in files:
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        header = m.group(1) if m else ""
                        if inside(header, parent) and not inside(header, core):
                            faults.append(f"{rel}:{number}: includes {header}, of a package above {core}/")
    return faults


# A library of the program's floors: plumo_library(NAME ... DEPS ...).
LIBRARY = re.compile(r"plumo_library\(\s*(\S+)(.*?)\)", re.S)
TEST_FOLDERS = {"tests", "testsupport", "fuzz"}


# Test support lives in tests/ and testsupport/ folders (and bench/); a
# library anywhere else is production code and names none in its DEPS.
def library_faults(root):
    faults = []
    for folder, _, files in walk(root):
        rel = os.path.relpath(folder, root)
        parts = rel.split("/")
        if "CMakeLists.txt" not in files or parts[0] == "bench" or TEST_FOLDERS & set(parts):
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for m in LIBRARY.finditer(text):
            deps = m.group(2).split("DEPS", 1)[1].split() if "DEPS" in m.group(2) else []
            for dep in deps:
                if TEST_SUPPORT.search(dep):
                    faults.append(f"{rel}/CMakeLists.txt: the library {m.group(1)} links {dep}, test support")
    return faults


def main(root):
    faults = table_faults(root) + include_faults(root) + core_faults(root) + library_faults(root)
    for fault in faults:
        print(fault)
    print(f"layering: {len(faults)} faults")
    return 1 if faults else 0


# What marks a link input as test support.
TEST_SUPPORT = re.compile(r"(^|/)(tests|testsupport)/|testsupport|(^|/|-l)(lib)?(gtest|gmock|benchmark)(_main)?\b")


def program_links(ninja, build_dir, target):
    commands = subprocess.run([ninja, "-C", build_dir, "-t", "commands", target], check=True,
                              capture_output=True, text=True).stdout.splitlines()
    links = [c for c in commands if re.search(r"\s-o\s+" + re.escape(target) + r"(\s|$)", c)]
    if not links:
        print(f"program links: ninja gives no link command for {target}")
        return 1
    words = shlex.split(links[-1])
    found = [w for w in words if not w.startswith("-o") and TEST_SUPPORT.search(w)]
    for word in found:
        print(f"program links: {target} links {word}, test support")
    print(f"program links: {target} links {len(words)} words, {len(found)} of test support")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--program-links":
        sys.exit(program_links(*sys.argv[2:5]))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
