# A second statement of how far each filter's output reaches, over random
# parameters. One case a line, numbers as integers or hex floats:
#   blur    unit sx sy  bounds(4) in(4)  blurX blurY quality  out(4)
#   shadow  unit sx sy  bounds(4) in(4)  blurX blurY quality angle distance inner isBevel  out(4)
#   conv    unit sx sy  bounds(4) in(4)  matrixX matrixY  out(4)
#   shader  unit sx sy  bounds(4) in(4)  left right top bottom  out(4)
#   displace unit sx sy bounds(4) in(4)  scaleX scaleY mode maxOffsetX maxOffsetY  out(4)
# Rectangles are xmin xmax ymin ymax.
import math
import random
import struct
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 59)
I32_MIN, I32_MAX = -(1 << 31), (1 << 31) - 1
EMPTY = 0x7ffffff


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def sat(v):
    return max(I32_MIN, min(I32_MAX, v))


def rint(v):
    if math.isnan(v):
        return 0
    return round(max(float(I32_MIN), min(float(I32_MAX), v)))


def trunc(v):
    if math.isnan(v):
        return 0
    return int(max(float(I32_MIN), min(float(I32_MAX), v)))


def div_trunc(a, b):
    q = abs(a) // b
    return q if a >= 0 else -q


def quality_factor(q):
    table = [0, 1.0, 2.1, 2.7, 3.1, 3.5, 3.8, 4.0, 4.2, 4.4, 4.6]
    if 0 <= q <= 10:
        return f32(table[q])
    return f32(float(int(q / 2) if q >= 0 else -int(-q / 2)))


def pixel_blur(b, s):
    v = 1.0 + (b - 1.0) * s
    return v if v > 1.0 else 1.0


def outset(r, left, right, up, down):
    return [sat(r[0] - left), sat(r[1] + right), sat(r[2] - up), sat(r[3] + down)]


def clip(bounds, r):
    out = [max(r[0], bounds[0]), min(r[1], bounds[1]), max(r[2], bounds[2]), min(r[3], bounds[3])]
    return [EMPTY] * 4 if out[1] < out[0] or out[3] < out[2] else out


def units(a, v):
    return sat(a * v)


def blur(a, sx, sy, bounds, r, bx, by, q):
    Q = quality_factor(q)
    rx = units(a, rint(1.0 + Q * pixel_blur(bx, sx)) >> 1)
    ry = units(a, rint(1.0 + Q * pixel_blur(by, sy)) >> 1)
    return outset(r, rx, rx, ry, ry)


def shadow(a, sx, sy, bounds, r, bx, by, q, angle, distance, inner, bevel):
    Q = quality_factor(q)
    rx = units(a, rint((1.0 + Q * pixel_blur(bx, sx)) * 0.5))
    ry = units(a, rint((1.0 + Q * pixel_blur(by, sy)) * 0.5))
    ox = sx * (distance * math.sin(angle + 1.57079632))
    oy = sy * (distance * math.cos(angle + 1.57079632))
    dx = dy = 0
    if math.isfinite(ox) and math.isfinite(oy):
        rho = math.sqrt(oy * oy + ox * ox)
        theta = math.atan2(ox, oy)
        dx = units(a, div_trunc(rint(65536.0 + rho * math.sin(theta) * 256.0), 256) - 256)
        dy = units(a, div_trunc(rint(65536.0 - rho * math.cos(theta) * 256.0), 256) - 256)
    if bevel:
        out = outset(r, rx + abs(dx), rx + abs(dx), ry + abs(dy), ry + abs(dy))
    else:
        out = outset(r, -min(dx - rx, 0), max(dx + rx, 0), -min(dy - ry, 0), max(dy + ry, 0))
    return clip(bounds, out) if inner else out


def conv(a, sx, sy, bounds, r, mx, my):
    return outset(r, units(a, mx >> 1), units(a, mx >> 1), units(a, my >> 1), units(a, my >> 1))


def shader(a, sx, sy, bounds, r, left, right, top, bottom):
    return outset(bounds, units(a, left), units(a, right), units(a, top), units(a, bottom))


def displace(a, sx, sy, bounds, r, scx, scy, mode, mox, moy):
    if mode != 3 and bounds == r:
        return list(r)
    ex = units(a, abs(trunc(scx * sx * mox / 256)))
    ey = units(a, abs(trunc(scy * sy * moy / 256)))
    out = outset(r, ex, ex, ey, ey)
    return clip(bounds, out) if mode != 3 else out


def rect():
    x, y = rng.randint(-5000, 5000), rng.randint(-5000, 5000)
    return [x, x + rng.randint(0, 3000), y, y + rng.randint(0, 3000)]


def length():
    return rng.choice([0.0, 1.0, 2.0, 4.0, 255.0, rng.uniform(0, 300), rng.uniform(0, 8)])


def show(v):
    return v.hex() if isinstance(v, float) else str(v)


def case(kind):
    a = rng.choice([1, 1, 20])
    sx, sy = rng.choice([1.0, 0.5, 2.0, rng.uniform(0.1, 4)]), rng.choice([1.0, rng.uniform(0.1, 4)])
    bounds = rect()
    r = bounds if rng.random() < 0.2 else rect()
    if kind == "blur":
        params = [length(), length(), rng.choice([0, 1, 2, 3, 15, 31, -3, rng.randint(0, 40)])]
        out = blur(a, sx, sy, bounds, r, *params)
    elif kind == "shadow":
        params = [length(), length(), rng.randint(0, 15), rng.uniform(-7, 7), rng.uniform(-300, 300),
                  rng.randint(0, 1), rng.randint(0, 1)]
        out = shadow(a, sx, sy, bounds, r, *params)
    elif kind == "conv":
        params = [rng.randint(0, 255), rng.randint(0, 255)]
        out = conv(a, sx, sy, bounds, r, *params)
    elif kind == "shader":
        params = [rng.randint(0, 200) for _ in range(4)]
        out = shader(a, sx, sy, bounds, r, *params)
    else:
        params = [f32(rng.uniform(-300, 300)), f32(rng.uniform(-300, 300)), rng.randint(0, 3),
                  rng.randint(0, 128), rng.randint(0, 128)]
        out = displace(a, sx, sy, bounds, r, *params)
    fields = [kind, a, sx, sy] + bounds + r + params + out
    return " ".join(show(v) for v in fields)


kinds = ["blur", "shadow", "conv", "shader", "displace"]
print("\n".join(case(k) for k in kinds for _ in range(200)))
