#!/usr/bin/env python3
"""An AMF0 encoder written from the published format, the tests' oracle.

Each argument is a Python expression over the constructors below; the
encoding of each is printed as one line of hex. Integers are big-endian;
numbers are IEEE doubles; a property is a u16-length UTF-8 name and a value;
objects end with an empty name and marker 9.
"""
import struct
import sys


class Undef:
    pass


class Null:
    pass


class Ref:
    def __init__(self, index):
        self.index = index


class Obj:
    def __init__(self, props, cls=None):
        self.props = props
        self.cls = cls


class Ecma:
    def __init__(self, length, props):
        self.length = length
        self.props = props


class Strict:
    def __init__(self, values):
        self.values = values


class Date:
    def __init__(self, ms, zone):
        self.ms = ms
        self.zone = zone


class Unsupported:
    pass


def name(text):
    b = text.encode("utf-8")
    return struct.pack(">H", len(b)) + b


def props(items):
    return b"".join(name(k) + enc(v) for k, v in items) + b"\x00\x00\x09"


def enc(v):
    if isinstance(v, bool):
        return b"\x01" + (b"\x01" if v else b"\x00")
    if isinstance(v, (int, float)):
        return b"\x00" + struct.pack(">d", float(v))
    if isinstance(v, str):
        b = v.encode("utf-8")
        if len(b) > 0xFFFF:
            return b"\x0c" + struct.pack(">I", len(b)) + b
        return b"\x02" + struct.pack(">H", len(b)) + b
    if isinstance(v, Null):
        return b"\x05"
    if isinstance(v, Undef):
        return b"\x06"
    if isinstance(v, Unsupported):
        return b"\x0d"
    if isinstance(v, Ref):
        return b"\x07" + struct.pack(">H", v.index)
    if isinstance(v, Obj):
        if v.cls is not None:
            return b"\x10" + name(v.cls) + props(v.props)
        return b"\x03" + props(v.props)
    if isinstance(v, Ecma):
        return b"\x08" + struct.pack(">I", v.length) + props(v.props)
    if isinstance(v, Strict):
        return b"\x0a" + struct.pack(">I", len(v.values)) + b"".join(enc(x) for x in v.values)
    if isinstance(v, Date):
        return b"\x0b" + struct.pack(">dH", float(v.ms), v.zone)
    raise TypeError(repr(v))


if __name__ == "__main__":
    for expression in sys.argv[1:]:
        print(enc(eval(expression)).hex())
