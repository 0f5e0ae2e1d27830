# A second statement of the box-blur pass over random lines: each channel is
# the line correlated (numpy/scipy, ends repeated: mode "nearest") with the
# window [l, e, ..., e, l] of 2h + 3 taps and divided by its weight m,
# rounded down, pass after pass. One case a line:
#   kind count lines passes width(hex float)  input... / output...
# kind "pixel": 32-bit premultiplied words (an output whose alpha sum is 0
# is 0); kind "byte": one byte a pixel. Lines are listed one after another,
# the output in the same (untransposed) order.
import random
import sys

import numpy as np
from scipy.ndimage import correlate1d

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 98)


def window(b, count, scale_bits):
    b = min(b, 254.0)
    b = min(b, count * 0.5)
    if not b > 1.0:
        return None
    e = 1
    for i in range(1, 8):
        if b < 2.0 ** i:
            e = 2 ** (scale_bits - i)
            break
    r = b * 0.5 - 0.5
    h = int(r)
    l = int(r * e - h * e)
    return e, h, l, e * (2 * h + 1) + 2 * l


def blur_channels(channels, b, passes, scale_bits, zero_alpha):
    # channels: array (4 or 1, count) of int64
    w = window(b, channels.shape[1], scale_bits)
    if w is None:
        return channels
    e, h, l, m = w
    kernel = np.array([l] + [e] * (2 * h + 1) + [l], dtype=np.int64)
    for _ in range(passes):
        sums = np.stack([correlate1d(c, kernel, mode="nearest") for c in channels])
        out = sums // m
        if zero_alpha:
            out[:, sums[3] == 0] = 0
        channels = out
    return channels


def pixel_line(count):
    words = []
    for _ in range(count):
        a = rng.choice([0, 255, rng.randrange(256)])
        c = [rng.randrange(a + 1) for _ in range(3)]
        words.append(a << 24 | c[2] << 16 | c[1] << 8 | c[0])
    return words


widths = [3.0, 2.5, 1.0, 0.5, 300.0, 80.0, 1.5]
for i in range(1, 8):
    widths.append(2.0 ** i - 1e-9)
    widths.append(2.0 ** i)
for _ in range(20):
    widths.append(rng.uniform(1.0, 260.0))

for kind in ("pixel", "byte"):
    for b in widths:
        count = rng.choice([1, 2, 7, 100, rng.randrange(1, 600)])
        if b == 300.0:
            count = 600  # cut to 254
        if b == 80.0:
            count = 100  # cut to 50, half the line
        lines = rng.randrange(1, 4)
        passes = rng.randrange(1, 4)
        values, expected = [], []
        for _ in range(lines):
            if kind == "pixel":
                line = pixel_line(count)
                ch = np.array([[(p >> s) & 0xFF for p in line] for s in (0, 8, 16, 24)], dtype=np.int64)
                out = blur_channels(ch, b, passes, 7, True)
                expected += [int(out[0][k] | out[1][k] << 8 | out[2][k] << 16 | out[3][k] << 24) for k in range(count)]
            else:
                line = [rng.choice([0, 255, rng.randrange(256)]) for _ in range(count)]
                out = blur_channels(np.array([line], dtype=np.int64), b, passes, 8, False)
                expected += [int(v) for v in out[0]]
            values += line
        print(kind, count, lines, passes, float(b).hex(), " ".join(map(str, values)), "/",
              " ".join(map(str, expected)))
