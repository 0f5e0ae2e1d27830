#!/usr/bin/env python3
"""Fails when a C++ source differs from what clang-format makes of it.

The style is the one in .clang-format at the top of the tree; the fix for a
failure is `clang-format -i` on the files it names.

With --cache DIR, the digests of the files that passed are kept in DIR
(the tests' shared cache, PLUMO_TEST_CACHE, outside the checkout), under a key
of clang-format's version and the style file: what clang-format makes of a
file depends on nothing else, so a file whose content passed under the same
key passes again without a run, and only new and changed files are checked.
A file that differs is never kept, so it fails on every run until mended.

usage: check_format.py [--cache DIR] [ROOT]
"""
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_FOLDERS = {"build", ".git"}
CACHE_NAME = "format_passed.txt"


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(folder, name)


def digest_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def cache_key(tool, root):
    version = subprocess.run([tool, "--version"], capture_output=True, text=True).stdout.strip()
    with open(os.path.join(root, ".clang-format"), "rb") as f:
        style = hashlib.sha256(f.read()).hexdigest()
    return f"{version} style {style}"


def read_passed(cache, key):
    """The digests that passed under the key (none when the cache is missing or was kept under another)."""
    try:
        with open(os.path.join(cache, CACHE_NAME), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return set()
    return set(lines[1:]) if lines and lines[0] == key else set()


def write_passed(cache, key, digests):
    """Written under a name of its own and renamed, so a tree that reads it meanwhile sees all or none.

    A cache that cannot be written only costs the check of every file again next time."""
    path = os.path.join(cache, CACHE_NAME)
    staged = f"{path}.{os.getpid()}"
    try:
        os.makedirs(cache, exist_ok=True)
        with open(staged, "w", encoding="utf-8") as f:
            f.write(key + "\n" + "".join(d + "\n" for d in sorted(digests)))
        os.replace(staged, path)
    except OSError as error:
        print(f"format: the cache is not kept: {error}", file=sys.stderr)


def main(argv):
    cache = None
    if argv[:1] == ["--cache"]:
        cache, argv = argv[1], argv[2:]
    root = argv[0] if argv else os.path.join(os.path.dirname(__file__), "..")
    tool = shutil.which("clang-format")
    if tool is None:
        print("format: clang-format is not installed (scripts/install-deps.sh installs it)")
        return 1
    paths = list(sources(root))
    digests = {path: digest_of(path) for path in paths}
    key = cache_key(tool, root) if cache else ""
    passed = read_passed(cache, key) if cache else set()
    unchecked = [path for path in paths if digests[path] not in passed]

    def drifted_in(batch):
        result = subprocess.run([tool, "--dry-run", "--Werror", "--style=file", *batch],
                                capture_output=True, text=True)
        return {line.split(":", 1)[0] for line in result.stderr.splitlines() if ": error:" in line}

    # Batches run side by side: the check is one of the longest tests otherwise.
    batches = [unchecked[start:start + 50] for start in range(0, len(unchecked), 50)]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        drifted = sorted(set().union(*pool.map(drifted_in, batches)))
    if cache:
        write_passed(cache, key, {digests[path] for path in paths if path not in drifted})
    for path in drifted:
        print(f"{os.path.relpath(path, root)}: differs from clang-format")
    print(f"format: {len(paths)} files ({len(unchecked)} checked, the rest passed before as they are), "
          f"{len(drifted)} differ")
    return 1 if drifted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
