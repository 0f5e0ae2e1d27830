# Second statements of the convolution and colour matrix filters in double
# precision over random straight images. One case a line:
#   conv W H MX MY clamp divisor bias color / matrix... / pixels... / expected...
#     each channel of the image correlated (scipy.ndimage) with the matrix,
#     outside pixels the nearest edge pixel (clamp 1) or the colour; the
#     output covers the centres -MX/2 .. W-1+MX/2 (likewise in y) and is
#     rint((bias - 0.499) + sum / divisor) held in 0..255, ARGB words.
#   matrix N / matrix(20)... / pixels... / expected...
#     every pixel's (r, g, b, a, 1) through the 4 x 5 matrix, rounded and
#     held in 0..255.
import random
import sys

import numpy as np
from scipy.ndimage import correlate

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 103)


def words(channels):  # (..., 4) as b, g, r, a -> ARGB words
    c = channels.astype(np.uint32)
    return (c[..., 3] << 24) | (c[..., 2] << 16) | (c[..., 1] << 8) | c[..., 0]


def image(w, h):
    img = np.array([[[rng.randrange(256) for _ in range(4)] for _ in range(w)] for _ in range(h)], dtype=np.float64)
    return img


def hexes(a):
    return " ".join("%08x" % int(v) for v in np.asarray(a).ravel())


def conv_case():
    w, h = rng.randint(1, 9), rng.randint(1, 9)
    mx, my = rng.randint(1, 5), rng.randint(1, 5)
    clamp = rng.randrange(2)
    m = np.array([[rng.choice([0.0, rng.uniform(-2, 3)]) for _ in range(mx)] for _ in range(my)])
    m = np.float32(m).astype(np.float64)
    divisor = float(np.float32(rng.choice([1.0, m.sum() or 1.0, rng.uniform(0.5, 4)])))
    bias = float(np.float32(rng.choice([0.0, rng.uniform(-40, 40)])))
    color = rng.randrange(1 << 32)
    img = image(w, h)
    hx, hy = mx // 2, my // 2
    cval = [(color >> (8 * c)) & 0xFF for c in range(4)]
    padded = np.zeros((h + 2 * my, w + 2 * mx, 4))
    for c in range(4):
        if clamp:
            padded[..., c] = np.pad(img[..., c], ((my, my), (mx, mx)), mode="edge")
        else:
            padded[..., c] = np.pad(img[..., c], ((my, my), (mx, mx)), constant_values=cval[c])
    out = np.zeros((h + 2 * hy, w + 2 * hx, 4))
    for c in range(4):
        full = correlate(padded[..., c], m, mode="constant")
        out[..., c] = full[my - hy : my - hy + h + 2 * hy, mx - hx : mx - hx + w + 2 * hx]
    out = np.clip(np.rint((bias - 0.499) + out / divisor), 0, 255)
    print("conv %d %d %d %d %d %r %r %08x / %s / %s / %s" % (
        w, h, mx, my, clamp, divisor, bias, color, " ".join(repr(v) for v in m.ravel()), hexes(words(img)),
        hexes(words(out))))


def matrix_case():
    n = rng.randint(1, 40)
    m = np.float32([rng.uniform(-1.5, 1.5) if k % 5 != 4 else rng.uniform(-100, 100) for k in range(20)])
    m = m.astype(np.float64).reshape(4, 5)
    px = np.array([[rng.randrange(256) for _ in range(3)] + [255] for _ in range(n)], dtype=np.float64)
    rgba1 = np.stack([px[:, 2], px[:, 1], px[:, 0], px[:, 3], np.ones(n)], axis=1)
    res = np.clip(np.rint(rgba1 @ m.T), 0, 255)  # r, g, b, a
    out = np.stack([res[:, 2], res[:, 1], res[:, 0], res[:, 3]], axis=1)
    print("matrix %d / %s / %s / %s" % (n, " ".join(repr(v) for v in m.ravel()), hexes(words(px)), hexes(words(out))))


for _ in range(60):
    conv_case()
for _ in range(40):
    matrix_case()
