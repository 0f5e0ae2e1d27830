# Reference cases for the BigInteger test: random operands (fixed seed) and
# the results python3's integers give. One case a line:
#   mul|add|sub A B R, shl|shr A n R, div A B Q R, dbl A DECIMAL, fromdouble BITS R
# with A, B, R, Q in hexadecimal and BITS the 64-bit pattern of a double.
import random
import struct
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 20240611)
WORD_PATTERNS = [0, 1, 0xFFFFFFFF, 0x80000000]


def value(max_words, nonzero=False):
    while True:
        words = rng.randint(1, max_words)
        v = 0
        for _ in range(words):
            w = rng.choice(WORD_PATTERNS) if rng.random() < 0.3 else rng.getrandbits(32)
            v = (v << 32) | w
        if v or not nonzero:
            return v


def words_of(v):
    return max(1, (v.bit_length() + 31) // 32)


out = []
for _ in range(300):
    a, b = value(64), value(64)
    out.append(f"mul {a:x} {b:x} {a * b:x}")
    a, b = value(129), value(129)
    out.append(f"add {a:x} {b:x} {a + b:x}")
    out.append(f"sub {a:x} {b:x} {abs(a - b):x}")
    a = value(100)
    n = rng.randint(0, (129 - words_of(a)) * 32)
    out.append(f"shl {a:x} {n} {a << n:x}")
    a = value(130)
    n = rng.randint(0, 140 * 32)
    out.append(f"shr {a:x} {n} {a >> n:x}")
    b = value(100, nonzero=True)
    q = rng.randint(0, 9) if rng.random() < 0.7 else rng.getrandbits(32)
    r = rng.randrange(b)
    a = b * q + r
    if words_of(a) <= 130:
        out.append(f"div {a:x} {b:x} {q:x} {r:x}")
    a = value(40)
    out.append(f"dbl {a:x} {a}")
    bits = rng.getrandbits(63) % 0x7FF0000000000000  # finite, non-negative
    x = struct.unpack("<d", struct.pack("<Q", bits))[0]
    out.append(f"fromdouble {bits:x} {int(x):x}")

# Rounding right at and just beside halfway points, with the deciding bits
# far below the top words, and carries into the next binade and to Infinity.
for k in [11, 12, 31, 32, 33, 64, 100, 200, 500, 969, 970, 971, 1000]:
    for m in [(1 << 53) + 1, (1 << 53) + 3, (1 << 54) - 1, (1 << 53) - 1]:
        for extra in [0, 1, -1]:
            v = (m << k) + extra
            out.append(f"dbl {v:x} {v}")
print("\n".join(out))
