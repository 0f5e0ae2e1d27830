#!/usr/bin/env python3
"""Fails when an #include points up the layers.

Each folder belongs to a layer; a file may include headers of its own layer
and of the layers below it, never above. Tests and benchmarks sit with the
layer of the folder they test. Generated headers under the build tree are
named by the folder that generates them, so the same rule covers them.
"""
import os
import re
import sys

# Lowest first. Folders of one rank may include each other. An entry may name a
# sub-folder: the longest matching entry decides, so a low-level part of a high
# folder (the threads of the platform layer) can sit just above the collector.
LAYERS = [
    ("base", 0),
    ("gc", 1),             # and its sub-folders (heap, alloc, collector, barriers, roots, ...)
    ("platform/threads", 1.5), ("p2p/transport/util", 1.5),
    ("platform/icu", 1.5),  # ICU behind small functions: every layer may use it
    ("vm", 2),             # vm/core's groups and vm/abc/aot's convention and helpers too
    ("tools", 3),          # build tools: the declaration compiler reads the VM's layout rules
    # the movie generator and the embedded movie: build tools under the player, whose loader
    # reads the embedded movie
    ("app/movie/generator", 3), ("app/movie/embedded", 3),
    ("render", 4),         # knows nothing of the player
    ("media/image", 4.5),  # image decoders: write render's bitmaps, read through a byte source
    ("player", 5),
    ("host/display", 5),  # the headless display context: player display only, under the harness
    ("platform/util", 5),  # the platform utilities use PlumoString and sit in the player-core library
    ("net/url", 5), ("net/sockets", 5),  # URL rules, header blocks and the byte buffer: in the player core too
    ("text", 6), ("classic", 6),
    ("net", 7), ("media", 7), ("p2p", 7), ("security", 7), ("services", 7),
    ("platform", 8), ("host", 8),
    ("library", 9),
    ("components", 10),
    ("app", 11),
    ("bench", 12),
]
RANK = dict(LAYERS)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")


def layer_of(path):
    parts = path.split("/")
    for length in range(len(parts), 0, -1):
        rank = RANK.get("/".join(parts[:length]))
        if rank is not None:
            return rank
    return None


def main(root):
    faults = []
    for top in sorted({name.split("/", 1)[0] for name, _ in LAYERS}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != "build"]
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
                        target = layer_of(m.group(1))
                        if target is not None and target > own:
                            faults.append(f"{rel}:{number}: includes {m.group(1)}, a layer above")
    for fault in faults:
        print(fault)
    print(f"layering: {len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
