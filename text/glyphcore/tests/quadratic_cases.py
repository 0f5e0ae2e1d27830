#!/usr/bin/env python3
"""Prints seeded random quadratic curves with points of their exact curves.

Each line: the six 16.16 coordinates x0 y0 cx cy x1 y1 (all below 250.0, so
that single floats hold them exactly), the exact segment count
floor(sqrt(5 |deviation|)) + 1 of the squared deviation D in 24.8 as the
preparation computes it (D = floor(dx^2 / 2^24) + floor(dy^2 / 2^24)), and
SAMPLES points of the curve at t = i / (SAMPLES - 1) in grid units, as
doubles. A third of the curves deviate by under a tenth of a unit, a third
by under 6 units, the rest by up to 100.
"""
import random
import sys

SAMPLES = 257


def segments(d):
    # 1 + the largest k with k^4 <= 25 d / 256 (exact in integers).
    k = 0
    while 256 * (k + 1) ** 4 <= 25 * d:
        k += 1
    return k + 1


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for i in range(count):
        reach = [0.1, 6.0, 100.0][i % 3]
        x0, y0 = rng.randint(10 << 16, 240 << 16), rng.randint(10 << 16, 240 << 16)
        x1 = min(max(x0 + rng.randint(-60 << 16, 60 << 16), 0), 249 << 16)
        y1 = min(max(y0 + rng.randint(-60 << 16, 60 << 16), 0), 249 << 16)
        mx, my = (x0 + x1) >> 1, (y0 + y1) >> 1
        r = int(reach * 65536)
        cx = min(max(mx + rng.randint(-r, r), 0), 249 << 16)
        cy = min(max(my + rng.randint(-r, r), 0), 249 << 16)
        dx, dy = cx - mx, cy - my
        d = (dx * dx >> 24) + (dy * dy >> 24)
        fields = [str(v) for v in (x0, y0, cx, cy, x1, y1, segments(d))]
        for k in range(SAMPLES):
            t = k / (SAMPLES - 1)
            u = 1 - t
            fields.append(repr((u * u * x0 + 2 * u * t * cx + t * t * x1) / 65536))
            fields.append(repr((u * u * y0 + 2 * u * t * cy + t * t * y1) / 65536))
        print(" ".join(fields))


main()
