# The reference texts of the classic number format's sweep: seeded random
# integers up to 2**53 and short decimals (up to six digits after the point,
# scaled by powers of ten from 1e-12 to 1e12), each printed as
# "repr TAB text", the text being C's "%.15g" of the value. Values whose
# exact decimal lies halfway between two 15-digit results are left out:
# "%.15g" rounds them to even, and the classic format's scaled digits fall
# on either side of the half by the float error of the scaling.
import random
from decimal import Decimal

rng = random.Random(89)


def is_tie(x):
    digits = Decimal(x).normalize().as_tuple().digits
    return len(digits) == 16 and digits[-1] == 5


values = []
for bits in range(1, 54):
    for _ in range(40):
        values.append(float(rng.randrange(1 << (bits - 1), 1 << bits)))
for _ in range(3000):
    mantissa = rng.randrange(1, 10 ** rng.randrange(1, 7))
    places = rng.randrange(0, 7)
    scale = rng.randrange(-12, 13)
    values.append(float(Decimal(mantissa).scaleb(scale - places)))
values += [-v for v in values[::7]]
for v in values:
    if not is_tie(v):
        print('%r\t%s' % (v, '%.15g' % v))
