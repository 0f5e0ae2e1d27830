#!/usr/bin/env python3
"""Prints seeded random cubic segments with points of their exact curves.

Each line: the eight 16.16 coordinates of a cubic, then SAMPLES points of the
curve at t = i / (SAMPLES - 1), computed in exact rational arithmetic and
rounded to the nearest 16.16 value. Half of the curves are small (under 127
units, flattened in 8.8 at once), half span up to 2000 units.
"""
import random
import sys
from fractions import Fraction

SAMPLES = 257


def point(p, t):
    u = 1 - t
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3]


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for i in range(count):
        span = (100 if i % 2 == 0 else 2000) << 16
        base_x = rng.randint(-3000 << 16, 3000 << 16)
        base_y = rng.randint(-3000 << 16, 3000 << 16)
        xs = [base_x + rng.randint(0, span) for _ in range(4)]
        ys = [base_y + rng.randint(0, span) for _ in range(4)]
        fields = [str(v) for pair in zip(xs, ys) for v in pair]
        for k in range(SAMPLES):
            t = Fraction(k, SAMPLES - 1)
            fields.append(str(round(point(xs, t))))
            fields.append(str(round(point(ys, t))))
        print(" ".join(fields))


main()
