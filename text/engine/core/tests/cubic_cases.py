#!/usr/bin/env python3
"""Prints seeded random cubic segments with points of their exact curves.

Each line: the eight 16.16 coordinates of a cubic, then SAMPLES points of the
curve at t = i / (SAMPLES - 1), computed exactly in integers and rounded to
the nearest 16.16 value. Half of the curves are small (under 127
units, flattened in 8.8 at once), half span up to 2000 units.
"""
import random
import sys

SAMPLES = 129


def point(p, k, n):
    """The curve at t = k / n, rounded half up."""
    u = n - k
    numerator = u * u * u * p[0] + 3 * u * u * k * p[1] + 3 * u * k * k * p[2] + k * k * k * p[3]
    return (2 * numerator + n ** 3) // (2 * n ** 3)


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
            fields.append(str(point(xs, k, SAMPLES - 1)))
            fields.append(str(point(ys, k, SAMPLES - 1)))
        print(" ".join(fields))


main()
