# Reference cases for the Unicode tests, from python3's own codecs and
# integers (fixed seed). One case a line:
#   text UTF8HEX UTF16HEX   random valid text in both encodings (UTF-16 as
#                           big-endian 4-digit units)
#   hash UTF16HEX HASH      the intern hash of the units, with 32-bit signed
#                           arithmetic (arithmetic shift right), as hex
import random
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 20241215)

# Code point ranges with their weights: ASCII, Latin-1, the rest of the
# basic plane around the surrogates, and the supplementary planes.
RANGES = [(0x01, 0x7F, 4), (0x80, 0xFF, 2), (0x100, 0x7FF, 2), (0x800, 0xD7FF, 2),
          (0xE000, 0xFFFF, 1), (0x10000, 0x10FFFF, 2)]


def code_point():
    lo, hi, _ = rng.choices(RANGES, weights=[w for _, _, w in RANGES])[0]
    return rng.randint(lo, hi)


def utf16_hex(text):
    data = text.encode("utf-16-be", "surrogatepass")
    return data.hex()


def to_s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def intern_hash(units):
    h = 0
    for u in units:
        h = to_s32((h >> 28) ^ to_s32(h << 4) ^ u)
    return h & 0xFFFFFFFF


out = []
for _ in range(400):
    text = "".join(chr(code_point()) for _ in range(rng.randint(1, 40)))
    out.append(f"text {text.encode('utf-8').hex()} {utf16_hex(text)}")
for _ in range(100):
    text = "".join(chr(code_point()) for _ in range(rng.randint(1, 30)))
    data = text.encode("utf-16-be", "surrogatepass")
    units = [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]
    out.append(f"hash {data.hex()} {intern_hash(units):x}")
print("\n".join(out))
