# Reference cases for the byte codecs: random inputs (fixed seed) and what an
# independent model of each codec gives. One case a line:
#   hash HEX H          hashBytes of the bytes
#   sum HEX S           checksum16 of the bytes
#   enc V HEX           vluEncode of V (decimal)
#   dec HEX V USED      vluDecode of the bytes, limit at their end (V -1: all
#                       64 bits set; USED 0: truncated)
# An empty byte string is written as "-".
import random
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 53)
count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
M32 = (1 << 32) - 1


def hexof(b):
    return b.hex() if b else "-"


def random_bytes(limit):
    n = rng.choice([0, 1, 2, 3, 7, 8, 9, 15, 16, 17, rng.randint(0, limit)])
    if rng.random() < 0.2:
        return bytes(rng.choice([0, 0xFF, 0x80, 0x7F]) for _ in range(n))
    return bytes(rng.getrandbits(8) for _ in range(n))


def hash_bytes(b):
    h = 0
    for x in b:
        h = (h * 65587 + (x - 256 if x >= 128 else x)) & M32
    return h


def checksum(b):
    # Pairs big-endian; an odd last byte as the low-order byte.
    s = 0
    for i in range(0, len(b) - 1, 2):
        s += b[i] << 8 | b[i + 1]
    if len(b) % 2:
        s += b[-1]
    s &= M32
    s = (s & 0xFFFF) + (s >> 16)
    s += s >> 16
    return ~s & 0xFFFF


def encode(v):
    groups = []
    while True:
        groups.append(v & 0x7F)
        v >>= 7
        if not v:
            break
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


def decode(b):
    # Arbitrary precision: the value overflows when it needs more than 64 bits.
    v = 0
    for i, x in enumerate(b):
        v = v << 7 | (x & 0x7F)
        if not x & 0x80:
            return (v if v < 1 << 64 else -1), i + 1
    return 0, 0


def random_value():
    bits = rng.choice([1, 7, 8, 14, 15, 21, 28, 32, 35, 49, 56, 57, 63, 64])
    v = rng.getrandbits(bits)
    return v | (1 << (bits - 1)) if rng.random() < 0.5 else v


def random_vlu_bytes():
    # Mostly well-formed with long runs of continuation bytes, sometimes cut.
    n = rng.randint(1, 14)
    b = [rng.getrandbits(7) | 0x80 for _ in range(n - 1)] + [rng.getrandbits(7)]
    if rng.random() < 0.3:
        b[0] = 0x80 | rng.choice([0, 1, 2])
    if rng.random() < 0.2:
        b = b[: rng.randint(0, len(b) - 1)]
    if rng.random() < 0.2:
        b += [rng.getrandbits(8) for _ in range(rng.randint(1, 3))]
    return bytes(b)


out = []
for _ in range(count):
    b = random_bytes(300)
    out.append(f"hash {hexof(b)} {hash_bytes(b)}")
    out.append(f"sum {hexof(b)} {checksum(b)}")
    v = random_value()
    out.append(f"enc {v} {encode(v).hex()}")
    b = random_vlu_bytes()
    value, used = decode(b)
    out.append(f"dec {hexof(b)} {value} {used}")
print("\n".join(out))
