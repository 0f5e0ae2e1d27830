#!/usr/bin/env python3
"""Reference results of ColorTransform's packed colour and concatenation.

Prints one line per case: an operation, its inputs and its results, every
value the hex of its IEEE double bits. The packed colour converts each offset
by ToInt32 written here from its definition (truncate toward zero, wrap
modulo 2**32, NaN and infinities 0) and masks nothing; the setter keeps the
alpha pair and drops bits 24 to 31; concat computes, channel by channel in the
order alpha, red, green, blue, offset + multiplier * second offset and
multiplier * second multiplier from the values before the channel changes.

Fields are in slot order: four multipliers (red, green, blue, alpha), then
four offsets. Usage: colortransform_cases.py SEED COUNT (COUNT random cases
per operation after the stated edge cases, each checked here first).
"""
import math
import random
import struct
import sys

NAN = float("nan")
INF = float("inf")
RM, GM, BM, AM, RO, GO, BO, AO = range(8)


def bits(x):
    return format(struct.unpack("<Q", struct.pack("<d", float(x)))[0], "x")


def to_int32(x):
    if math.isnan(x) or math.isinf(x):
        return 0
    n = math.trunc(x) & 0xFFFFFFFF
    return n - (1 << 32) if n >= 1 << 31 else n


def get_color(fields):
    packed = (to_int32(fields[RO]) << 16) | (to_int32(fields[GO]) << 8) | to_int32(fields[BO])
    return [float(packed & 0xFFFFFFFF)]


def set_color(fields, value):
    out = list(fields)
    value = int(value)
    out[RM] = out[GM] = out[BM] = 0.0
    out[RO] = float((value >> 16) & 0xFF)
    out[GO] = float((value >> 8) & 0xFF)
    out[BO] = float(value & 0xFF)
    return out


def concat(fields, second):
    out = list(fields)
    for m, o in ((AM, AO), (RM, RO), (GM, GO), (BM, BO)):
        out[o] = fields[o] + fields[m] * second[o]
        out[m] = fields[m] * second[m]
    return out


def concat_self(fields):
    return concat(fields, fields)


# Name, the inputs' count, the reference over the inputs.
OPERATIONS = {
    "color.get": (8, get_color),
    "color.set": (9, lambda v: set_color(v[:8], v[8])),
    "concat": (16, lambda v: concat(v[:8], v[8:])),
    "concat.self": (8, concat_self),
}

DEFAULT = [1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0]


def offsets(r, g, b):
    return [1.0, 1.0, 1.0, 1.0, r, g, b, 0.0]


PACKED = 255 * 65536 + 128 * 256 + 64
EDGE_CASES = [
    ("color.set", [0.5, 2, 3, 0.25, 9, 9, 9, -7, PACKED],
     lambda r: r == [0.0, 0.0, 0.0, 0.25, 255.0, 128.0, 64.0, -7.0]),
    ("color.get", [0, 0, 0, 0.25, 255, 128, 64, -7], lambda r: r == [float(PACKED)]),
    ("color.set", DEFAULT + [0xAB000000 | PACKED], lambda r: r[4:7] == [255.0, 128.0, 64.0] and r[7] == 0),
    ("color.get", offsets(1.9, 0, 0), lambda r: r == [65536.0]),
    ("color.get", offsets(0, 0, -1), lambda r: r == [4294967295.0]),
    ("color.get", offsets(256, 0, 0), lambda r: r == [16777216.0]),
    ("color.get", offsets(NAN, NAN, NAN), lambda r: r == [0.0]),
    ("color.get", offsets(INF, -INF, 2.0 ** 32 + 1), lambda r: r == [1.0]),
    ("color.get", offsets(-1.9, 0.9, 255.99), lambda r: r == [float((-1 << 16) & 0xFFFFFFFF | 255)]),
    ("color.get", offsets(0, 2.0 ** 31, 0), lambda r: r == [0.0]),
    ("color.get", offsets(0, 256, 0), lambda r: r == [65536.0]),
    ("concat", [2, 3, 4, 5, 10, 20, 30, 40] + DEFAULT, lambda r: r == [2.0, 3.0, 4.0, 5.0, 10.0, 20.0, 30.0, 40.0]),
    ("concat", DEFAULT + [2, 3, 4, 5, 10, 20, 30, 40], lambda r: r == [2.0, 3.0, 4.0, 5.0, 10.0, 20.0, 30.0, 40.0]),
    ("concat.self", [2, 2, 2, 2, 10, 10, 10, 10], lambda r: r == [4.0] * 4 + [30.0] * 4),
    ("concat", [0.5, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 100, 0, 0, 0], lambda r: r[0] == 0.5 and r[4] == 51.0),
]

SPECIAL = [0.0, -0.0, NAN, INF, -INF, 1.0, -1.0, 0.5, 1.9, -1.9, 255.0, 256.0, 2.0 ** 31, -2.0 ** 31,
           2.0 ** 32 + 1, 4294967295.0, 1e300, -1e300, 5e-324, 0.1]


def random_value(rng):
    kind = rng.random()
    if kind < 0.25:
        return rng.choice(SPECIAL)
    if kind < 0.55:
        return float(rng.randint(-300, 600))
    if kind < 0.85:
        return rng.uniform(-1000.0, 1000.0)
    return rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-20, 20)


def line(name, values):
    values = [float(v) for v in values]
    out = OPERATIONS[name][1](values)
    return f"{name} {' '.join(bits(v) for v in values)} = {' '.join(bits(v) for v in out)}"


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    for name, values, holds in EDGE_CASES:
        result = OPERATIONS[name][1]([float(v) for v in values])
        if not holds(result):
            sys.exit(f"edge case {name} {values} gives {result}")
        print(line(name, values))
    rng = random.Random(seed)
    for name, (inputs, _) in OPERATIONS.items():
        for _ in range(count):
            values = [random_value(rng) for _ in range(inputs)]
            if name == "color.set":
                values[8] = float(rng.getrandbits(32))
            print(line(name, values))


if __name__ == "__main__":
    main()
