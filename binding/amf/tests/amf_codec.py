#!/usr/bin/env python3
"""An independent AMF0 and AMF3 codec, written from the formats' tables, as
the oracle of the C++ readers and writers. No AMF package is used.

Reads commands from stdin, one a line, and answers each with one line:
  decode amf0|amf3 HEX  -> the text of the graph the bytes hold
  encode amf0|amf3 SEED -> HEX and the text of a random graph of that seed

The text numbers objects by first visit and lists members sorted by the
UTF-8 bytes of their names: "u" "n" "t" "f", "d" and the 16 hex digits of a
double, "s" and the hex of a string's UTF-8, "D" and a date's double, "[...]"
for arrays and "{...}" for objects with "name=value," members, "r" and the
visit number of an object met before.
"""
import random
import struct
import sys


class Obj:
    def __init__(self, members=None, alias="", sealed=()):
        self.members = dict(members or {})
        self.alias = alias
        self.sealed = list(sealed)


class Arr:
    def __init__(self, items=None):
        self.items = list(items or [])
        self.members = {}  # the names that are not indexes


def index_of(name):
    """The element a member name stands for, or None: only a canonical
    decimal text ("0", or digits without a leading zero) up to 2^32 - 2 is
    an index, so "01" and "00" stay names."""
    if not name.isascii() or not name.isdigit() or (len(name) > 1 and name[0] == "0"):
        return None
    i = int(name)
    return i if i <= 4294967294 else None


def put_member(value, name, member):
    i = index_of(name) if isinstance(value, Arr) else None
    if i is None:
        value.members[name] = member
        return
    value.items.extend([UNDEFINED] * (i + 1 - len(value.items)))
    value.items[i] = member


class Date:
    def __init__(self, time):
        self.time = time


UNDEFINED = object()


def dbits(value):
    return "%016x" % struct.unpack(">Q", struct.pack(">d", float(value)))[0]


def describe(value, seen):
    if value is UNDEFINED:
        return "u"
    if value is None:
        return "n"
    if value is True:
        return "t"
    if value is False:
        return "f"
    if isinstance(value, (int, float)):
        return "d" + dbits(value)
    if isinstance(value, str):
        return "s" + value.encode("utf-8").hex()
    for i, s in enumerate(seen):
        if s is value:
            return "r%d" % i
    seen.append(value)
    if isinstance(value, Date):
        return "D" + dbits(value.time)
    if isinstance(value, Arr):
        members = {str(i): v for i, v in enumerate(value.items)}
        members.update(value.members)
        open_, close = "[", "]"
    else:
        members = value.members
        open_, close = "{", "}"
    out = open_
    for name in sorted(members, key=lambda n: n.encode("utf-8")):
        out += "s" + name.encode("utf-8").hex() + "=" + describe(members[name], seen) + ","
    return out + close


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0
        self.strings, self.objects, self.traits = [], [], []

    def take(self, n):
        if self.pos + n > len(self.data):
            raise EOFError
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def double(self):
        return struct.unpack(">d", self.take(8))[0]

    # ---- AMF0 ----
    def value0(self):
        m = self.u8()
        if m == 0x00:
            return self.double()
        if m == 0x01:
            return self.u8() != 0
        if m == 0x02:
            return self.take(self.u16()).decode("utf-8")
        if m == 0x0C:
            return self.take(self.u32()).decode("utf-8")
        if m == 0x05:
            return None
        if m == 0x07:
            return self.objects[self.u16()]
        if m in (0x03, 0x08, 0x10):
            count = self.u32() if m == 0x08 else 0
            if m == 0x10:
                self.take(self.u16())
            value = Arr([UNDEFINED] * count) if m == 0x08 else Obj()
            self.objects.append(value)
            while True:
                name = self.take(self.u16()).decode("utf-8")
                if self.data[self.pos] == 0x09:
                    self.pos += 1
                    return value
                put_member(value, name, self.value0())
        if m == 0x0A:
            value = Arr()
            self.objects.append(value)
            for _ in range(self.u32()):
                value.items.append(self.value0())
            return value
        if m == 0x0B:
            value = Date(self.double())
            self.u16()
            self.objects.append(value)
            return value
        return UNDEFINED

    # ---- AMF3 ----
    def u29(self):
        value = 0
        for i in range(3):
            b = self.u8()
            if b < 0x80:
                return value | b
            value = (value | (b & 0x7F)) << (7 if i < 2 else 8)
        return value | self.u8()

    def string3(self):
        h = self.u29()
        if not h & 1:
            return self.strings[h >> 1]
        text = self.take(h >> 1).decode("utf-8")
        if text:
            self.strings.append(text)
        return text

    def value3(self):
        m = self.u8()
        if m == 0x00:
            return UNDEFINED
        if m == 0x01:
            return None
        if m in (0x02, 0x03):
            return m == 0x03
        if m == 0x04:
            v = self.u29()
            return v - (1 << 29) if v & (1 << 28) else v
        if m == 0x05:
            return self.double()
        if m == 0x06:
            return self.string3()
        h = self.u29()
        if not h & 1:
            return self.objects[h >> 1]
        if m == 0x08:
            value = Date(self.double())
            self.objects.append(value)
            return value
        if m == 0x09:
            value = Arr()
            self.objects.append(value)
            assoc = {}
            while True:
                name = self.string3()
                if not name:
                    break
                assoc[name] = self.value3()
            value.items = [self.value3() for _ in range(h >> 1)]
            for name, v in assoc.items():
                put_member(value, name, v)
            return value
        if m == 0x0A:
            if h & 2:
                traits = (self.string3(), bool(h & 8), [self.string3() for _ in range(h >> 4)])
                self.traits.append(traits)
            else:
                traits = self.traits[h >> 2]
            value = Obj()
            self.objects.append(value)
            for name in traits[2]:
                value.members[name] = self.value3()
            if traits[1]:
                while True:
                    name = self.string3()
                    if not name:
                        break
                    value.members[name] = self.value3()
            return value
        raise ValueError("marker %d" % m)


class Writer:
    def __init__(self):
        self.out = bytearray()
        self.strings, self.objects, self.traits = {}, [], {}

    def ref(self, value):
        for i, o in enumerate(self.objects):
            if o is value:
                return i
        self.objects.append(value)
        return -1

    # ---- AMF0 ----
    def text0(self, text):
        b = text.encode("utf-8")
        self.out += struct.pack(">H", len(b)) + b

    def value0(self, v):
        if v is UNDEFINED:
            self.out.append(0x06)
        elif v is None:
            self.out.append(0x05)
        elif isinstance(v, bool):
            self.out += bytes([0x01, 1 if v else 0])
        elif isinstance(v, (int, float)):
            self.out += b"\x00" + struct.pack(">d", float(v))
        elif isinstance(v, str):
            b = v.encode("utf-8")
            self.out += (b"\x0c" + struct.pack(">I", len(b)) if len(b) > 0xFFFF else b"\x02" + struct.pack(">H", len(b))) + b
        else:
            i = self.ref(v)
            if i >= 0:
                self.out += b"\x07" + struct.pack(">H", i)
            elif isinstance(v, Date):
                self.out += b"\x0b" + struct.pack(">d", v.time) + b"\x00\x00"
            elif isinstance(v, Arr) and len(v.items) % 2:
                self.out += b"\x0a" + struct.pack(">I", len(v.items))
                for item in v.items:
                    self.value0(item)
            else:
                members = {str(i): x for i, x in enumerate(v.items)} if isinstance(v, Arr) else v.members
                self.out += b"\x08" + struct.pack(">I", len(members)) if isinstance(v, Arr) else b"\x03"
                for name, member in members.items():
                    self.text0(name)
                    self.value0(member)
                self.out += b"\x00\x00\x09"

    # ---- AMF3 ----
    def u29(self, v):
        assert 0 <= v <= 0x1FFFFFFF
        if v < 0x80:
            self.out.append(v)
        elif v < 0x4000:
            self.out += bytes([(v >> 7) | 0x80, v & 0x7F])
        elif v < 0x200000:
            self.out += bytes([(v >> 14) | 0x80, ((v >> 7) & 0x7F) | 0x80, v & 0x7F])
        else:
            self.out += bytes([(v >> 22) | 0x80, ((v >> 15) & 0x7F) | 0x80, ((v >> 8) & 0x7F) | 0x80, v & 0xFF])

    def string3(self, text):
        if not text:
            return self.u29(1)
        if text in self.strings:
            return self.u29(self.strings[text] << 1)
        self.strings[text] = len(self.strings)
        b = text.encode("utf-8")
        self.u29(len(b) << 1 | 1)
        self.out += b

    def value3(self, v):
        if v is UNDEFINED:
            self.out.append(0x00)
        elif v is None:
            self.out.append(0x01)
        elif isinstance(v, bool):
            self.out.append(0x03 if v else 0x02)
        elif isinstance(v, int) and -(1 << 28) <= v < (1 << 28):
            self.out.append(0x04)
            self.u29(v & 0x1FFFFFFF)
        elif isinstance(v, (int, float)):
            self.out += b"\x05" + struct.pack(">d", float(v))
        elif isinstance(v, str):
            self.out.append(0x06)
            self.string3(v)
        else:
            self.out.append(0x08 if isinstance(v, Date) else 0x09 if isinstance(v, Arr) else 0x0A)
            i = self.ref(v)
            if i >= 0:
                return self.u29(i << 1)
            if isinstance(v, Date):
                self.u29(1)
                self.out += struct.pack(">d", v.time)
            elif isinstance(v, Arr):
                self.u29(len(v.items) << 1 | 1)
                self.string3("")
                for item in v.items:
                    self.value3(item)
            else:
                key = (v.alias, tuple(v.sealed))
                if key in self.traits:
                    self.u29(self.traits[key] << 2 | 1)
                else:
                    self.traits[key] = len(self.traits)
                    self.u29(0x0B | len(v.sealed) << 4)
                    self.string3(v.alias)
                    for name in v.sealed:
                        self.string3(name)
                for name in v.sealed:
                    self.value3(v.members[name])
                for name, member in v.members.items():
                    if name not in v.sealed:
                        self.string3(name)
                        self.value3(member)
                self.string3("")


TEXTS = ["", "a", "b", "\u00e9t\u00e9", "\u65e5\u672c", "\U0001F600", "long" * 40]


def random_graph(rng, depth=0, made=None):
    made = [] if made is None else made
    kind = rng.randrange(12 if depth < 4 else 7)
    if kind == 0:
        return rng.choice([UNDEFINED, None, True, False])
    if kind == 1:
        return rng.randrange(-(1 << 28), 1 << 28)
    if kind == 2:
        return rng.choice([0.5, -0.0, 1e300, -2.25, float(1 << 40), 3.0])
    if kind in (3, 4):
        return rng.choice(TEXTS) + rng.choice(TEXTS)
    if kind == 5:
        return Date(float(rng.randrange(-10**12, 10**13)))
    if kind == 6 and made:
        return rng.choice(made)
    if kind in (7, 8):
        value = Arr()
        made.append(value)
        value.items = [random_graph(rng, depth + 1, made) for _ in range(rng.randrange(4))]
        return value
    sealed = rng.choice([(), ("x",), ("x", "y")])
    value = Obj(alias=rng.choice(["", "plumo.unregistered"]) if sealed else "", sealed=sealed)
    made.append(value)
    for name in list(sealed) + rng.sample(["p", "q", "\u00e9", "r2"], rng.randrange(3)):
        value.members[name] = random_graph(rng, depth + 1, made)
    return value


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command, encoding, argument = words[0], words[1], words[2] if len(words) > 2 else ""
        if command == "decode":
            reader = Reader(bytes.fromhex(argument))
            value = reader.value3() if encoding == "amf3" else reader.value0()
            print(describe(value, []), flush=True)
        else:
            rng = random.Random(int(argument))
            value = random_graph(rng)
            writer = Writer()
            writer.value3(value) if encoding == "amf3" else writer.value0(value)
            print(writer.out.hex(), describe(value, []), flush=True)


if __name__ == "__main__":
    main()
