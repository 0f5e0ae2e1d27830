# Reference cases for the number conversion tests, from python3 (fixed seed).
#   short BITS REPR     repr() of the double with that 64-bit pattern (finite)
#   parse TEXT BITS     the double python's float() reads from TEXT
# Short lines are given only where the formatter's shortest form is repr's:
# not for subnormals (the formatter takes their rounding interval as narrow
# as a normal double's) nor where repr chose the even one of two equally near
# shortest candidates that both read back and the formatter takes the upper.
# Parse texts cover short and long significands, extreme exponents and texts
# right at, just above and just below the halfway point between two doubles.
import decimal
import fractions
import math
import random
import struct
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 4117)
count = int(sys.argv[2]) if len(sys.argv) > 2 else 40000
decimal.getcontext().prec = 2000


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def random_double():
    kind = rng.random()
    if kind < 0.6:  # any finite bit pattern
        while True:
            x = double_of(rng.getrandbits(64))
            if math.isfinite(x):
                return x
    if kind < 0.7:  # subnormals
        return double_of(rng.getrandbits(52) | (rng.getrandbits(1) << 63))
    if kind < 0.8:  # the binades where two shortest forms can tie
        return double_of((rng.randint(1071, 1075) << 52) | rng.getrandbits(52))
    if kind < 0.9:  # ordinary magnitudes
        return rng.uniform(-1e6, 1e6) * 10.0 ** rng.randint(-30, 30)
    return float(rng.randint(-(10**17), 10**17))


def repr_takes_lower_of_tie(x):
    """repr's digits are the lower of two equally near shortest candidates."""
    mantissa, _, power = repr(abs(x)).partition("e")
    whole, _, fraction = mantissa.partition(".")
    digits = int(whole + fraction)
    unit = fractions.Fraction(10) ** (int(power or 0) - len(fraction))
    while digits and digits % 10 == 0:  # the ".0" of a whole number is no digit
        digits //= 10
        unit *= 10
    scaled = fractions.Fraction(abs(x)) / unit
    if scaled.denominator != 2 or digits != math.floor(scaled):
        return False
    return float((digits + 1) * unit) == abs(x)  # the upper one reads back too


def formatter_agrees_with_repr(x):
    return (x == 0.0 or abs(x) >= 2.0**-1022) and not repr_takes_lower_of_tie(x)


out = []
values = [random_double() for _ in range(count)]
values += [0.0, 5e-324, 2.0**-1022, 2.0**-1022 - 5e-324, 1.7976931348623157e308, 2.0**53,
           2.0**50 + 0.25, 2.0**50 + 0.75, 0.1 + 0.2, 1e21, 1e-7, 9007199254740993.0]
for x in values:
    if formatter_agrees_with_repr(x):
        out.append(f"short {bits_of(x):x} {x!r}")


def random_decimal_text():
    digits = rng.choice([1, 2, 5, 15, 16, 17, 18, 19, 20, 25, 40, 100, 800, 1500])
    digits = rng.randint(1, digits)
    body = "".join(rng.choice("0123456789") for _ in range(digits))
    point = rng.randint(0, digits)
    text = body[:point] + "." + body[point:] if rng.random() < 0.7 else body
    if text == ".":
        text = "0"
    if rng.random() < 0.8:
        text += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 400))
    return rng.choice(["", "-", "+"]) + text


def halfway_texts():
    x = abs(random_double())
    if x == 0.0 or x >= 1.7976931348623157e308:
        return []
    up = math.nextafter(x, math.inf)
    mid = (decimal.Decimal(x) + decimal.Decimal(up)) / 2  # exact, up to 767 digits
    nudge = decimal.Decimal(10) ** (mid.adjusted() - 790)
    return [format(v, "e") for v in (mid, mid + nudge, mid - nudge)]


for _ in range(count // 4):
    out.append(random_decimal_text())
for _ in range(count // 40):
    out.extend(halfway_texts())
for x in values[:count // 4]:
    out.append(repr(x))

lines = []
for text in out:
    if text.startswith("short "):
        lines.append(text)
        continue
    lines.append(f"parse {text} {bits_of(float(text)):x}")
print("\n".join(lines))
