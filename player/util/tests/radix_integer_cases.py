# Reference values of the radix integer reader: seeded random digit strings
# in random radixes, each printed as "radix TAB text TAB value", the value
# accumulated as value * radix + digit in IEEE doubles (Python floats), the
# reader's own rule, and written with repr (exact round trip). Some texts
# carry leading blanks, a sign, mixed-case letters and a trailing
# non-digit; a few are long enough to round or to reach infinity.
import random

rng = random.Random(107)
DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def accumulate(digits, radix):
    value = 0.0
    for ch in digits:
        value = value * radix + DIGITS.index(ch.lower())
    return value


for _ in range(4000):
    radix = rng.randrange(2, 37)
    length = rng.choice([1, 2, 5, 9, 14, 20, 40]) if rng.random() < 0.98 else rng.randrange(300, 1200)
    digits = "".join(rng.choice(DIGITS[:radix]) for _ in range(length))
    digits = "".join(c.upper() if rng.random() < 0.3 else c for c in digits)
    sign = rng.choice(["", "", "-", "+"])
    text = rng.choice(["", "", " ", "   "]) + sign + digits + rng.choice(["", "", "!", "z" if radix < 36 else "."])
    value = accumulate(digits, radix)
    if sign == "-":
        value = -value
    print("%d\t%s\t%r" % (radix, text, value))
