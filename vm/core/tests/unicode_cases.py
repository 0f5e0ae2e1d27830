# Reference cases for the Unicode tests, from python3's own codecs and
# integers (fixed seed). One case a line:
#   text UTF8HEX UTF16HEX   random valid text in both encodings (UTF-16 as
#                           big-endian 4-digit units)
#   hash UTF16HEX HASH      the intern hash of the units (four 16-bit units a
#                           64-bit block, low unit first), as hex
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


M64 = (1 << 64) - 1


def rotl64(v, r):
    return ((v << r) | (v >> (64 - r))) & M64


def fold_block(state, block):
    block = rotl64(block * 0x87C37B91114253D5 & M64, 31) * 0x4CF5AD432745937F & M64
    return (rotl64(state ^ block, 27) * 5 + 0x52DCE729) & M64


def avalanche(v):
    v ^= v >> 33
    v = v * 0xFF51AFD7ED558CCD & M64
    v ^= v >> 33
    v = v * 0xC4CEB9FE1A85EC53 & M64
    v ^= v >> 33
    return v & 0xFFFFFFFF


def intern_hash(units):
    state = 0x243F6A8885A308D3
    for i in range(0, len(units), 4):
        block = sum(u << (16 * k) for k, u in enumerate(units[i:i + 4]))
        state = fold_block(state, block)
    return avalanche(state ^ len(units))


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
