# Writes movie-data records with an independent bit writer, one case a line,
# so the reader's tests compare every field with what was written:
#   rect HEX n xmin xmax ymin ymax
#   matrix HEX a b c d tx ty
#   cxform HEX alpha flags am aa rm ra gm ga bm ba   (multiplier, addition pairs)
#   u32 HEX value
#   color HEX alpha r g b a
#   sound HEX flags in out loops count p0 l0 r0 ... (at most 8 points)
# HEX is the record's bytes; the record ends at its last byte.
#
# With "filters SEED" it writes filter lists instead, one list a line:
#   list HEX; ID FIELDS...; ID FIELDS...
# one ";" part per filter, its fields in the order filter_fields names them
# (colours as ARGB words, FIXED and FLOAT values as hex floats).
import random
import struct
import sys

FILTERS = len(sys.argv) > 1 and sys.argv[1] == "filters"
SEED_ARG = sys.argv[2 if FILTERS else 1] if len(sys.argv) > (2 if FILTERS else 1) else None
rng = random.Random(int(SEED_ARG) if SEED_ARG else 56)


class BitWriter:
    """Most significant bit first, padded with zero bits to a whole byte."""

    def __init__(self):
        self.bits = []

    def ub(self, n, value):
        assert 0 <= value < (1 << n) or n == 0 and value == 0
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]

    def sb(self, n, value):
        if n == 0:
            assert value == 0
            return
        assert -(1 << (n - 1)) <= value < (1 << (n - 1))
        self.ub(n, value & ((1 << n) - 1))

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def signed(n):
    return 0 if n == 0 else rng.randint(-(1 << (n - 1)), (1 << (n - 1)) - 1)


def rect_case(n):
    w = BitWriter()
    w.ub(5, n)
    values = [signed(n) for _ in range(4)]
    for v in values:
        w.sb(n, v)
    return "rect %s %d %d %d %d %d" % (w.data().hex(), n, *values)


def optional_pair(w, present, absent):
    """A flag bit, then when set a 5-bit width and two signed fields of it."""
    w.ub(1, present)
    if not present:
        return absent
    n = rng.randint(1, 31)
    values = signed(n), signed(n)
    w.ub(5, n)
    for v in values:
        w.sb(n, v)
    return values


def matrix_case(has_scale, has_rotate):
    w = BitWriter()
    a, d = optional_pair(w, has_scale, (0x10000, 0x10000))
    b, c = optional_pair(w, has_rotate, (0, 0))
    n = rng.randint(0, 31)
    tx, ty = signed(n), signed(n)
    w.ub(5, n)
    w.sb(n, tx)
    w.sb(n, ty)
    return "matrix %s %d %d %d %d %d %d" % (w.data().hex(), a, b, c, d, tx, ty)


def cxform_case(alpha, flags):
    has_add, has_mult = flags & 2, flags & 1
    n = rng.randint(1, 15) if flags else rng.randint(0, 15)
    w = BitWriter()
    w.ub(1, 1 if has_add else 0)
    w.ub(1, 1 if has_mult else 0)
    w.ub(4, n)
    mult = [256] * 4  # alpha, red, green, blue
    add = [0] * 4
    order = [1, 2, 3, 0] if alpha else [1, 2, 3]
    if has_mult:
        for ch in order:
            mult[ch] = signed(n)
            w.sb(n, mult[ch])
    if has_add:
        for ch in order:
            add[ch] = signed(n)
            w.sb(n, add[ch])
    pairs = " ".join("%d %d" % (mult[ch], add[ch]) for ch in range(4))
    return "cxform %s %d %d %s" % (w.data().hex(), alpha, flags, pairs)


def u32_case(length):
    low = 0 if length == 1 else 1 << (7 * (length - 1))
    value = rng.randint(low, (1 << min(32, 7 * length)) - 1)
    out, v = bytearray(), value
    for i in range(length):
        b = v & 0x7F
        v >>= 7
        out.append(b | (0x80 if i < length - 1 else 0))
    return "u32 %s %d" % (out.hex(), value)


def color_case(alpha):
    channels = [rng.randint(0, 255) for _ in range(4 if alpha else 3)]
    shown = channels + ([] if alpha else [255])
    return "color %s %d %d %d %d %d" % (bytes(channels).hex(), alpha, *shown)


def sound_case():
    flags = rng.randint(0, 0xFF)
    out = bytearray([flags])
    in_point = out_point = loops = count = 0
    points = []
    if flags & 1:
        in_point = rng.getrandbits(32)
        out += in_point.to_bytes(4, "little")
    if flags & 2:
        out_point = rng.getrandbits(32)
        out += out_point.to_bytes(4, "little")
    if flags & 4:
        loops = rng.getrandbits(16)
        out += loops.to_bytes(2, "little")
    if flags & 8:
        count = rng.choice([0, 1, 8, 9, 12, 255])
        out.append(count)
        for _ in range(count):
            p = (rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16))
            points.append(p)
            out += p[0].to_bytes(4, "little") + p[1].to_bytes(2, "little") + p[2].to_bytes(2, "little")
    shown = " ".join("%d %d %d" % p for p in points[:8])
    return ("sound %s %d %d %d %d %d %s" % (out.hex(), flags, in_point, out_point, loops, count, shown)).rstrip()


class ByteWriter:
    """Little-endian numbers and the filter records' own formats."""

    def __init__(self):
        self.out = bytearray()

    def u8(self, v):
        self.out.append(v)

    def u16(self, v):
        self.out += v.to_bytes(2, "little")

    def u32(self, v):
        self.out += v.to_bytes(4, "little")

    def rgba(self):
        """A random colour; returns its ARGB word."""
        r, g, b, a = (rng.randint(0, 255) for _ in range(4))
        self.out += bytes([r, g, b, a])
        return a << 24 | r << 16 | g << 8 | b

    def fixed(self, signed):
        raw = rng.choice([0, 0x10000, 0x40000, rng.getrandbits(32)])
        self.u32(raw)
        value = raw - (1 << 32) if signed and raw >= 1 << 31 else raw
        return float(value) / 65536

    def fixed8(self):
        v = rng.choice([0, 256, rng.getrandbits(16)])
        self.u16(v)
        return v

    def single(self):
        bits = rng.choice([0, 0x3F800000, 0x7FC00000, 0xFF800000, rng.getrandbits(32) & 0x7F7FFFFF, rng.getrandbits(32) & 0x807FFFFF])
        self.u32(bits)
        return struct.unpack("<f", struct.pack("<I", bits))[0]

    def flags(self, widths):
        """One flag byte of random fields, most significant first."""
        w = BitWriter()
        values = [rng.randint(0, (1 << n) - 1) for n in widths]
        for n, v in zip(widths, values):
            w.ub(n, v)
        self.out += w.data()
        return values


def shadow_tail(w, with_offset, with_full):
    fields = [w.fixed(False), w.fixed(False)]
    if with_offset:
        fields += [w.fixed(True), w.fixed(True)]
    fields.append(w.fixed8())
    inner, knockout, composite, *rest = w.flags([1, 1, 1, 1, 4] if with_full else [1, 1, 1, 5])
    return fields + [inner, knockout, composite] + rest


def filter_fields(w, filter_id):
    """Writes one record and returns the fields the reader must give."""
    if filter_id == 0:
        return [w.rgba()] + shadow_tail(w, True, False)
    if filter_id == 1:
        fields = [w.fixed(False), w.fixed(False)]
        quality, _ = w.flags([5, 3])
        return fields + [quality]
    if filter_id == 2:
        return [w.rgba()] + shadow_tail(w, False, False)
    if filter_id == 3:
        return [w.rgba(), w.rgba()] + shadow_tail(w, True, True)
    if filter_id in (4, 7):
        count = rng.choice([0, 1, 3, 16, 17, 20, 255])
        w.u8(count)
        colors = [w.rgba() for _ in range(count)]
        ratios = [rng.randint(0, 255) for _ in range(count)]
        w.out += bytes(ratios)
        kept = min(count, 16)
        return [kept] + colors[:kept] + ratios[:kept] + shadow_tail(w, True, True)
    if filter_id == 5:
        mx, my = rng.choice([(0, 0), (1, 1), (3, 3), (5, 2), (30, 30)])
        w.u8(mx)
        w.u8(my)
        fields = [mx, my, w.single(), w.single()] + [w.single() for _ in range(mx * my)]
        fields.append(w.rgba())
        _, clamp, preserve = w.flags([6, 1, 1])
        return fields + [clamp, preserve]
    return [w.single() for _ in range(20)]


def show(v):
    return v.hex() if isinstance(v, float) else str(v)


def filter_list_case(count):
    w = ByteWriter()
    w.u8(count)
    parts = []
    for _ in range(count):
        filter_id = rng.randint(0, 7)
        w.u8(filter_id)
        parts.append(" ".join(show(v) for v in [filter_id] + filter_fields(w, filter_id)))
    return "; ".join(["list " + w.out.hex()] + parts)


if FILTERS:
    print("\n".join(filter_list_case(count) for count in [0, 1, 1, 2, 3, 8] * 20 + [255]))
    sys.exit(0)

cases = [rect_case(n) for n in range(32) for _ in range(3)]
cases += [matrix_case(s, r) for s in (0, 1) for r in (0, 1) for _ in range(20)]
cases += [cxform_case(alpha, flags) for alpha in (0, 1) for flags in range(4) for _ in range(10)]
cases += [u32_case(length) for length in range(1, 6) for _ in range(8)]
cases += [color_case(alpha) for alpha in (0, 1) for _ in range(4)]
cases += [sound_case() for _ in range(40)]
print("\n".join(cases))
