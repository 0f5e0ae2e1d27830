# The independent model of the 256-bit ring integers: python3's integers
# modulo 2^256. Prints one case a line, numbers in 64 hexadecimal digits:
#   a b c a+b a-b -a distance(a,b) a>>1 compare(a,b) isBetween(a,b,c)
#   toFraction(a) x setFraction(x)
# with the fraction as float.hex of the word-by-word sum (most significant
# word last) that the ring's code computes, and x a random double in (0, 1).
import random
import sys

MOD = 1 << 256
TOP = 1 << 255


def number(rng):
    # Values near the carries and the ends of the ring as well as anywhere.
    kind = rng.randrange(5)
    if kind == 0:
        return rng.randrange(1 << 40)
    if kind == 1:
        return MOD - 1 - rng.randrange(1 << 40)
    if kind == 2:
        return (TOP + rng.randrange(-(1 << 40), 1 << 40)) % MOD
    if kind == 3:
        word = rng.randrange(8)
        return ((1 << (32 * word)) - rng.randrange(2)) % MOD
    return rng.randrange(MOD)


def fraction(a):
    r = 0.0
    for i in range(8):
        r = ((a >> (32 * i)) & 0xFFFFFFFF) + r
        r = r * 2.0 ** -32
    return r if r < 1 else 1 - 2.0 ** -53


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    h = lambda v: format(v % MOD, "064x")
    for _ in range(count):
        a, b, c = number(rng), number(rng), number(rng)
        d = (a - b) % MOD
        if d >= TOP:
            d = MOD - d
        cmp = (a > b) - (a < b)
        between = (c - a) % MOD <= (b - a) % MOD
        x = rng.random()
        print(h(a), h(b), h(c), h(a + b), h(a - b), h(-a), h(d), h(a >> 1), cmp, int(between),
              fraction(a).hex(), x.hex(), h(int(x * MOD)))


main()
