# Reference cases for the Unicode tests, from python3's own codecs and
# integers (fixed seed). One case a line:
#   text UTF8HEX UTF16HEX   random valid text in both encodings (UTF-16 as
#                           big-endian 4-digit units)
#   hash UTF16HEX HASH      the intern hash of the units (eight to a 64-bit
#                           block when all fit a byte, else four; low unit
#                           first), as hex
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


def folded_multiply(a, b):
    p = a * b
    return (p ^ (p >> 64)) & M64


# Units that all fit a byte go eight to a block, others four (16 bits each).
def intern_hash(units):
    bits = 8 if max(units, default=0) < 256 else 16
    per_block = 64 // bits
    state = 0x243F6A8885A308D3
    for i in range(0, len(units), per_block):
        block = sum(u << (bits * k) for k, u in enumerate(units[i:i + per_block]))
        state = folded_multiply(state ^ block, 0x9E3779B97F4A7C15)
    return folded_multiply(state ^ len(units), 0xD6E8FEB86659FD93) & 0xFFFFFFFF


out = []
for _ in range(400):
    text = "".join(chr(code_point()) for _ in range(rng.randint(1, 40)))
    out.append(f"text {text.encode('utf-8').hex()} {utf16_hex(text)}")
# Half the hash cases are Latin-1 only, of every tail length.
for n in range(100):
    if n % 2:
        text = "".join(chr(rng.randint(0x01, 0xFF)) for _ in range(rng.randint(1, 30)))
    else:
        text = "".join(chr(code_point()) for _ in range(rng.randint(1, 30)))
    data = text.encode("utf-16-be", "surrogatepass")
    units = [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]
    out.append(f"hash {data.hex()} {intern_hash(units):x}")
print("\n".join(out))
