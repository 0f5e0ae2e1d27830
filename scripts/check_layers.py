#!/usr/bin/env python3
"""Fails when an #include points up the layers.

Each top-level folder is one floor of the layers; a file may include headers
of its own floor and of the floors below it, never above. Tests and
benchmarks sit with the floor of the folder they are in. Generated headers
under the build tree are named by the folder that generates them, so the same
rule covers them. A top-level folder that holds sources but has no floor
fails the check, and so does a sub-folder entry without its reason, and a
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

# (folder, floor, reason). One entry per top-level folder, lowest first;
# folders of one floor may include each other. A sub-folder is listed only
# where it sits on another floor than its folder, and it says why; the
# longest matching entry decides.
LAYERS = [
    ("base", 0, ""),
    ("gc", 1, ""),  # and its sub-folders (heap, alloc, collector, barriers, roots, ...)
    ("platform", 1.5, ""),  # threads, clocks and the ICU wrappers: the VM and every layer above use them
    ("platform/util", 5,
     "the platform utilities are compiled into the player-core library: they use PlumoString and the "
     "text helpers of player/util, whose text hooks call their code pages in turn"),
    ("vm", 2, ""),  # vm/core's groups and vm/abc/aot's convention and helpers too
    # build tools: the declaration compiler reads the VM's layout rules; the movie writer (which the
    # player's tests write fixture movies with) and the sample movie include base/ only
    ("tools", 3, ""),
    ("render", 4, ""),  # knows nothing of the player
    ("player", 5, ""),
    ("classic", 6, ""), ("text", 6, ""),
    ("text/engine", 1.2,
     "the layout core and the font engine of the text engine are plain records and free functions over "
     "base/ and the collector's allocator, so every layer that lays out or measures text may call them"),
    ("text/engine/services", 1.6,
     "the layout core's services join it to the heap's allocators and memory callbacks and guard it "
     "with a platform monitor; every layer that lays out text holds them"),
    ("text/fields/glyphcore", 4.5,
     "the glyph core turns outlines into coverage images on render's fixed-point helpers and knows "
     "nothing of the player, whose glyph renderer calls it"),
    ("classic/xml/XMLTokenizer.h", 5,
     "the 8-bit tokenizer's declarations are plain records over the standard types, and its body is in the "
     "player-core library; the player's policy-file reader tokenizes with it"),
    ("net", 7, ""),
    ("net/url", 5, "the URL rules and header blocks are in the player-core library: the movie reader resolves with them"),
    ("net/sockets", 5, "the chained byte buffer is in the player-core library beside the URL rules"),
    ("net/media/messages", 5,
     "the media messages and the big-endian byte buffer are in the player-core library: the classic "
     "layer's AMF0 codec and shared-object files write and read through the buffer"),
    ("media", 7, ""),
    ("media/image", 4.5,
     "the image decoders write render's bitmaps through a byte source and know nothing of the player, "
     "which decodes the movie's bitmaps with them"),
    ("media/sound", 4.5,
     "the MPEG audio frame headers know nothing of the player, which recognises and converts MP3 files with them"),
    ("p2p", 7, ""), ("security", 7, ""), ("services", 7, ""),
    ("library", 9, ""),
    ("player/classes", 9.5,
     "the player class binding binds the player library's block (library/) to the natives of the "
     "player, the classic layer, text, networking and media, so it lies above all of them"),
    ("net/media/data", 9.5,
     "the script byte streams and the ByteArray class are native types of the player block: they derive "
     "from the player class binding's bases and are compiled into it beside the tables that name them"),
    ("net/media/amf", 9.5,
     "the AMF object readers and writers construct and test the player library's classes through the "
     "player's top level and hand the script views of net/media/data to externalizable objects"),
    ("components", 10, ""),
    ("app", 11, ""),
    ("app/movie/embedded", 3,
     "the application movie's bytes in read-only data behind a header that includes nothing of the "
     "project: the host plays the movie and the player's fixtures read it"),
    ("host", 12, ""),  # the host layer: nothing outside it includes it
    ("bench", 13, ""),  # benchmarks measure every layer, the host's loop too
]
RANK = {folder: rank for folder, rank, _ in LAYERS}
# Folders that no file outside them includes, whatever its floor, but for the
# parts named: the application is no library, and only its embedded movie is
# read from outside it.
SEALED = [("app", ("app/movie/embedded",))]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")
SKIPPED = {"build"}


def layer_of(path):
    parts = path.split("/")
    for length in range(len(parts), 0, -1):
        rank = RANK.get("/".join(parts[:length]))
        if rank is not None:
            return rank
    return None


def table_faults(root):
    faults = []
    for folder, _, reason in LAYERS:
        if "/" in folder and not reason.strip():
            faults.append(f"check_layers.py: the sub-folder {folder} has a floor of its own but no reason")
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
    for top in sorted({folder.split("/", 1)[0] for folder, _, _ in LAYERS}):
        for folder, _, files in walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                own = layer_of(rel)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        target = layer_of(header)
                        if target is not None and target > own:
                            faults.append(f"{rel}:{number}: includes {header}, a layer above")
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
    faults = table_faults(root) + include_faults(root) + library_faults(root)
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
