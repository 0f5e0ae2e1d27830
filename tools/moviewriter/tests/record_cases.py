#!/usr/bin/env python3
"""Reference bit writer for the movie writer's record tests.

Each argument is one case, "kind:v1,v2,..."; the script prints the bytes
that case encodes to, in hex, one line per case. It is written from the
record layouts alone and shares nothing with the C++ writer.
"""
import sys


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = []  # pending bits, most significant first

    def ub(self, v, n):
        assert 0 <= v < (1 << n) or n == 0 and v == 0
        self.acc += [(v >> (n - 1 - i)) & 1 for i in range(n)]

    def sb(self, v, n):
        assert n == 0 and v == 0 or -(1 << (n - 1)) <= v < (1 << (n - 1))
        self.ub(v & ((1 << n) - 1) if n else 0, n)

    def align(self):
        while len(self.acc) % 8:
            self.acc.append(0)
        for i in range(0, len(self.acc), 8):
            self.out.append(int("".join(map(str, self.acc[i:i + 8])), 2))
        self.acc = []

    def byte_field(self, data):
        self.align()
        self.out += data

    def u8(self, v):
        self.byte_field(bytes([v]))

    def u16(self, v):
        self.byte_field(v.to_bytes(2, "little"))

    def u32(self, v):
        self.byte_field(v.to_bytes(4, "little"))

    def string(self, s):
        self.byte_field(s.encode() + b"\0")


def sbits(v):
    # fewest two's-complement bits; zero needs none
    if v == 0:
        return 0
    n = 1
    while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
        n += 1
    return n


def rect(w, a):
    n = max(map(sbits, a))
    w.ub(n, 5)
    for v in a:
        w.sb(v, n)
    w.align()


def matrix(w, a):
    has_scale, sx, sy, has_rot, r0, r1, tx, ty = a
    for flag, x, y in ((has_scale, sx, sy), (has_rot, r0, r1)):
        w.ub(flag, 1)
        if flag:
            n = max(sbits(x), sbits(y))
            w.ub(n, 5)
            w.sb(x, n)
            w.sb(y, n)
    n = max(sbits(tx), sbits(ty))
    w.ub(n, 5)
    w.sb(tx, n)
    w.sb(ty, n)
    w.align()


def cxform(w, a):
    alpha, has_mult, has_add = a[:3]
    terms = 4 if alpha else 3
    mult, add = a[3:3 + terms], a[7:7 + terms]
    n = max([sbits(v) for v in mult] * has_mult + [sbits(v) for v in add] * has_add + [0])
    w.ub(has_add, 1)
    w.ub(has_mult, 1)
    w.ub(n, 4)
    for on, values in ((has_mult, mult), (has_add, add)):
        if on:
            for v in values:
                w.sb(v, n)
    w.align()


def eu32(w, a):
    v = a[0]
    while True:
        b = v & 0x7F
        v >>= 7
        w.u8(b | 0x80 if v else b)
        if not v:
            break


def fields(w, a):
    # triples of (0 ub / 1 sb, bits, value), then alignment
    for i in range(0, len(a), 3):
        (w.sb if a[i] else w.ub)(a[i + 2], a[i + 1])
    w.align()


def tagheader(w, a):
    code, length, force = a
    if length < 63 and not force:
        w.u16(code << 6 | length)
    else:
        w.u16(code << 6 | 0x3F)
        w.u32(length)


def edge_bits(ds):
    return max([2] + [sbits(d) for d in ds])


def shape(w, a):
    # one solid fill (RGB), then absolute points: op 0 move x y, 1 line x y, 2 curve cx cy x y
    w.u8(1)
    w.u8(0)
    w.byte_field(bytes(a[0:3]))
    w.u8(0)  # no line styles
    w.ub(1, 4)
    w.ub(0, 4)
    px = py = 0
    i = 3
    first = True
    while i < len(a):
        op = a[i]
        if op == 0:
            x, y = a[i + 1], a[i + 2]
            w.ub(0, 2)
            w.ub(0, 1)
            w.ub(1 if first else 0, 1)
            w.ub(0, 1)
            w.ub(1, 1)
            n = max(sbits(x), sbits(y))
            w.ub(n, 5)
            w.sb(x, n)
            w.sb(y, n)
            if first:
                w.ub(1, 1)
            first = False
            px, py = x, y
            i += 3
        elif op == 1:
            x, y = a[i + 1], a[i + 2]
            dx, dy = x - px, y - py
            w.ub(1, 1)
            w.ub(1, 1)
            if dx and dy:
                n = edge_bits([dx, dy])
                w.ub(n - 2, 4)
                w.ub(1, 1)
                w.sb(dx, n)
                w.sb(dy, n)
            else:
                d = dx or dy
                n = edge_bits([d])
                w.ub(n - 2, 4)
                w.ub(0, 1)
                w.ub(1 if dx == 0 else 0, 1)
                w.sb(d, n)
            px, py = x, y
            i += 3
        else:
            cx, cy, x, y = a[i + 1:i + 5]
            ds = [cx - px, cy - py, x - cx, y - cy]
            n = edge_bits(ds)
            w.ub(1, 1)
            w.ub(0, 1)
            w.ub(n - 2, 4)
            for d in ds:
                w.sb(d, n)
            px, py = x, y
            i += 5
    w.ub(0, 6)
    w.align()


def place2(w, a):
    # depth, character (-1 none), move, ratio (-1 none), tx, ty, name (rest, may be empty)
    depth, char, move, ratio, tx, ty = a[:6]
    name = a[6] if len(a) > 6 else None
    flags = (name is not None) << 5 | (ratio >= 0) << 4 | 1 << 2 | (char >= 0) << 1 | move
    w.u8(flags)
    w.u16(depth)
    if char >= 0:
        w.u16(char)
    matrix(w, [0, 0, 0, 0, 0, 0, tx, ty])
    if ratio >= 0:
        w.u16(ratio)
    if name is not None:
        w.string(name)


def tag(w, code, body):
    tagheader(w, [code, len(body), 0])
    w.byte_field(body)


def symbol_list(w, declared, a):
    pairs = list(zip(a[0::2], a[1::2]))
    w.u16(len(pairs) if declared < 0 else declared)
    for char, name in pairs:
        w.u16(char)
        w.string(name)


def symbols(w, a):
    # tag code (SymbolClass or ExportAssets), declared count (-1: the true one), then id, name pairs
    body = Bits()
    symbol_list(body, a[1], a[2:])
    body.align()
    tag(w, a[0], body.out)


def import2(w, a):
    body = Bits()
    body.string(a[0])
    body.u8(1)
    body.u8(0)
    symbol_list(body, a[1], a[2:])
    body.align()
    tag(w, 71, body.out)


def scene(w, a):
    # scene count, (offset, name)..., label count, (frame, name)...
    body = Bits()
    i = 0
    for _ in range(2):
        n = a[i]
        eu32(body, [n])
        for k in range(n):
            eu32(body, [a[i + 1 + 2 * k]])
            body.string(a[i + 2 + 2 * k])
        i += 1 + 2 * n
    body.align()
    tag(w, 86, body.out)


def button2(w, a):
    # id, then (states, character, depth, tx, ty) per record
    body = Bits()
    body.u16(a[0])
    body.u8(0)
    body.u16(0)
    for i in range(1, len(a), 5):
        states, char, depth, tx, ty = a[i:i + 5]
        body.ub(0, 4)
        body.ub(states, 4)
        body.u16(char)
        body.u16(depth)
        matrix(body, [0, 0, 0, 0, 0, 0, tx, ty])
        cxform(body, [1, 0, 0] + [0] * 8)
    body.u8(0)
    body.align()
    tag(w, 34, body.out)


def place3(w, a):
    # depth, character, class name, blend mode, bitmap cache, visible (-1: absent)
    depth, char, name, blend, cache, visible = a
    body = Bits()
    body.u8(0x02)
    body.u8((visible >= 0) << 5 | 1 << 3 | (cache >= 0) << 2 | (blend >= 0) << 1)
    body.u16(depth)
    body.string(name)
    body.u16(char)
    for v in (blend, cache, visible):
        if v >= 0:
            body.u8(v)
    body.align()
    tag(w, 70, body.out)


def grid(w, a):
    body = Bits()
    body.u16(a[0])
    rect(body, a[1:5])
    tag(w, 78, body.out)


KINDS = {"symbols": symbols, "import2": import2, "scene": scene, "button2": button2, "place3": place3,
         "grid": grid, "rect": rect, "matrix": matrix, "cxform": cxform, "eu32": eu32, "fields": fields,
         "tagheader": tagheader, "shape": shape, "place2": place2}

for case in sys.argv[1:]:
    kind, _, rest = case.partition(":")
    parts = rest.split(",") if rest else []
    values = [int(p) if p.lstrip("-").isdigit() else p for p in parts]
    w = Bits()
    KINDS[kind](w, values)
    w.align()
    print(w.out.hex())
