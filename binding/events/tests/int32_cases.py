# Reference of the language's ToInt32 for random doubles, from python3's
# exact integers: truncation toward zero, then modulo 2^32 into the signed
# range; NaN and the infinities give 0. Usage: int32_cases.py SEED COUNT
#
# Each line: the 16 hex digits of the double's bits, then the int.
import math
import random
import struct
import sys


def to_int32(x):
    if math.isnan(x) or math.isinf(x):
        return 0
    n = int(x) % (1 << 32)  # int() truncates toward zero, exactly
    return n - (1 << 32) if n >= (1 << 31) else n


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for _ in range(count):
        kind = rng.randrange(5)
        if kind == 0:
            x = rng.uniform(-4.0, 4.0)
        elif kind == 1:
            x = rng.uniform(-2.0 ** 33, 2.0 ** 33)
        elif kind == 2:
            x = math.ldexp(rng.uniform(-1.0, 1.0), rng.randrange(30, 80))
        elif kind == 3:
            x = float(rng.randrange(-(1 << 40), 1 << 40)) + rng.choice((0.0, 0.5, -0.5, 0.999))
        else:
            x = rng.choice((0.0, -0.0, 2.0 ** 31, -(2.0 ** 31), 2.0 ** 32 - 1, 2.0 ** 63, float("inf")))
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        print(f"{bits:016x} {to_int32(x)}")


if __name__ == "__main__":
    main()
