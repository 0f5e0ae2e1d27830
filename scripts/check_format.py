#!/usr/bin/env python3
"""Fails when a C++ source differs from what clang-format makes of it.

The style is the one in .clang-format at the top of the tree; the fix for a
failure is `clang-format -i` on the files it names.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_FOLDERS = {"build", ".git"}


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(folder, name)


def main(root):
    tool = shutil.which("clang-format")
    if tool is None:
        print("format: clang-format is not installed (scripts/install-deps.sh installs it)")
        return 1
    paths = list(sources(root))

    def drifted_in(batch):
        result = subprocess.run([tool, "--dry-run", "--Werror", "--style=file", *batch],
                                capture_output=True, text=True)
        return {line.split(":", 1)[0] for line in result.stderr.splitlines() if ": error:" in line}

    # Batches run side by side: the check is one of the longest tests otherwise.
    batches = [paths[start:start + 50] for start in range(0, len(paths), 50)]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        drifted = sorted(set().union(*pool.map(drifted_in, batches)))
    for path in drifted:
        print(f"{os.path.relpath(path, root)}: differs from clang-format")
    print(f"format: {len(paths)} files, {len(drifted)} differ")
    return 1 if drifted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
