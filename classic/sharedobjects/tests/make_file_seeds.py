#!/usr/bin/env python3
"""Writes the seeds of the shared-object file fuzzer into the folder given:
files of a shared object named "so" in each format version (record 2 with
its data entries and sync bytes, record 3 with a long name), their values
encoded by the AMF0 oracle beside this script."""
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from amf0_oracle import Date, Ecma, Null, Obj, Ref, Strict, Undef, enc, name  # noqa: E402


def record(code, body):
    return struct.pack(">HI", code * 64 + 63, len(body)) + body


def so_file(version, entries, long_name=None, data_version=0):
    body = b"TCSO" + struct.pack(">H", version)
    if version >= 4:
        body += struct.pack(">I", 0)
    body += name("so") + struct.pack(">I", data_version)
    for key, value, sync in entries:
        body += name(key) + enc(value) + bytes([sync])
    out = record(2, body)
    if long_name is not None:
        out += record(3, name(long_name))
    return out


SEEDS = {
    "numbers-v4": so_file(4, [("a", 1, 0), ("b", -0.5, 1), ("flag", True, 2)]),
    "strings-v3": so_file(3, [("title", "Farvardin", 0), ("empty", "", 0), ("wide", "\u062a\u06cc\u0631", 1)]),
    "objects-v4": so_file(4, [("o", Obj([("x", 1), ("y", "t"), ("n", Null())]), 0),
                              ("typed", Obj([("k", 2)], cls="Registered"), 0)], long_name="dir/so"),
    "arrays-v4": so_file(4, [("list", Ecma(3, [("0", 1), ("1", "x"), ("2", Undef())]), 0),
                             ("strict", Strict([1, "two", False]), 1)]),
    "refs-v4": so_file(4, [("self", Obj([("inner", Obj([("v", 3)])), ("again", Ref(1))]), 0),
                           ("when", Date(1262304000000, 0), 0)], data_version=7),
    "v2": so_file(2, [("a", 1, 0)]),
}

if __name__ == "__main__":
    folder = sys.argv[1]
    for seed, data in SEEDS.items():
        with open(os.path.join(folder, seed), "wb") as f:
            f.write(data)
