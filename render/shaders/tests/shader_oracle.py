# A second statement of the per-lane shader operations, in numpy's float32
# and int32, over seeded random lanes. One case a line, 32-bit values in hex:
#   mnemonic ulps  L(4) R(4) F(4)  expected(4)
# ulps is how far a result may be from the expected one (0: bit-exact up to
# the sign of zero and the payload of NaN). F is the third operand of select
# and the prior destination of clearz.
import sys

import numpy as np

rng = np.random.default_rng(int(sys.argv[1]) if len(sys.argv) > 1 else 102)
CASES = 6
LANES = 4 * CASES
I32 = np.int32
F32 = np.float32

SPECIAL_FLOATS = F32([0.0, -0.0, 1.0, -1.0, 0.5, -2.5, np.inf, -np.inf, np.nan, 3e38, 1e-40])


def floats(low=-100.0, high=100.0, special=0.2):
    v = rng.uniform(low, high, LANES).astype(F32)
    pick = rng.random(LANES) < special
    v[pick] = rng.choice(SPECIAL_FLOATS, pick.sum())
    return v


def ints():
    v = rng.integers(-(1 << 31), 1 << 31, LANES, dtype=np.int64).astype(I32)
    pick = rng.random(LANES) < 0.3
    v[pick] = rng.choice(I32([0, 1, -1, 2, -(1 << 31), (1 << 31) - 1, 7]), pick.sum())
    return v


def bits(a):
    return a.view(np.uint32)


def via_double(fn):
    return lambda l, r: fn(r.astype(np.float64)).astype(F32)


def wrap(v):
    return (np.asarray(v, dtype=np.int64) & 0xFFFFFFFF).astype(np.uint32).view(I32)


def idiv(l, r):
    out = np.zeros(LANES, dtype=np.int64)
    for i in range(LANES):
        a, b = int(l[i]), int(r[i])
        if b == 0:
            out[i] = 0
        elif a == -(1 << 31) and b == -1:
            out[i] = a
        else:
            q = abs(a) // abs(b)
            out[i] = q if (a < 0) == (b < 0) else -q
    return wrap(out)


def ftoi(l, r):
    v = np.rint(r.astype(np.float64))
    v = np.where(np.isnan(v), 0, v)
    return np.clip(v, -(1 << 31), (1 << 31) - 1).astype(np.int64).astype(I32)


def truth(a):
    return a.astype(I32)


def fract(l, r):
    d = r.astype(np.float64)
    return (d - np.floor(d)).astype(F32)


def sign(l, r):
    return np.where(r < 0, F32(-1), np.where(r > 0, F32(1), F32(0))).astype(F32)


# mnemonic: (ulps, L maker, R maker, result of (L, R, F))
def cases():
    f, i = floats, ints
    pos = lambda: floats(0.001, 50.0, 0.0)
    unit = lambda: floats(-1.0, 1.0, 0.1)
    small = lambda: floats(-20.0, 20.0, 0.1)
    cond = lambda: rng.choice(I32([0, 1, 2, -1, 0x3F800000]), LANES)
    d64 = lambda a: a.astype(np.float64)
    return {
        "mov": (0, f, f, lambda l, r, x: r),
        "add": (0, f, f, lambda l, r, x: l + r),
        "sub": (0, f, f, lambda l, r, x: l - r),
        "mul": (0, f, f, lambda l, r, x: l * r),
        "div": (0, f, f, lambda l, r, x: l / r),
        "min": (0, f, f, lambda l, r, x: np.fmin(l, r)),
        "max": (0, f, f, lambda l, r, x: np.fmax(l, r)),
        "mod": (0, f, f, lambda l, r, x: l - r * np.floor(l / r)),
        "pow": (1, pos, small, lambda l, r, x: np.power(d64(l), d64(r)).astype(F32)),
        "step": (0, f, f, lambda l, r, x: np.where(l < r, F32(0), F32(1)).astype(F32)),
        "atan2": (1, f, f, lambda l, r, x: np.arctan2(d64(l), d64(r)).astype(F32)),
        "abs": (0, f, f, lambda l, r, x: np.abs(r)),
        "rcp": (0, f, f, lambda l, r, x: F32(1) / r),
        "sin": (1, f, f, lambda l, r, x: via_double(np.sin)(l, r)),
        "cos": (1, f, f, lambda l, r, x: via_double(np.cos)(l, r)),
        "tan": (1, f, f, lambda l, r, x: via_double(np.tan)(l, r)),
        "asin": (1, f, unit, lambda l, r, x: via_double(np.arcsin)(l, r)),
        "acos": (1, f, unit, lambda l, r, x: via_double(np.arccos)(l, r)),
        "atan": (1, f, f, lambda l, r, x: via_double(np.arctan)(l, r)),
        "sign": (0, f, f, lambda l, r, x: sign(l, r)),
        "sqrt": (0, f, f, lambda l, r, x: via_double(np.sqrt)(l, r)),
        "rsqrt": (1, f, pos, lambda l, r, x: (1.0 / np.sqrt(d64(r))).astype(F32)),
        "exp": (1, f, small, lambda l, r, x: via_double(np.exp)(l, r)),
        "exp2": (1, f, small, lambda l, r, x: np.power(2.0, d64(r)).astype(F32)),
        "log": (1, f, pos, lambda l, r, x: via_double(np.log)(l, r)),
        "log2": (1, f, pos, lambda l, r, x: (np.log(d64(r)) / np.log(2.0)).astype(F32)),
        "floor": (0, f, f, lambda l, r, x: np.floor(r)),
        "ceil": (0, f, f, lambda l, r, x: np.ceil(r)),
        "fract": (0, f, f, lambda l, r, x: fract(l, r)),
        "feq": (0, f, f, lambda l, r, x: truth(l == r)),
        "fne": (0, f, f, lambda l, r, x: truth(l != r)),
        "flt": (0, f, f, lambda l, r, x: truth(l < r)),
        "fle": (0, f, f, lambda l, r, x: truth(l <= r)),
        "ftoi": (0, f, lambda: floats(-3e9, 3e9, 0.5), lambda l, r, x: ftoi(l, r)),
        "iadd": (0, i, i, lambda l, r, x: wrap(l.astype(np.int64) + r)),
        "isub": (0, i, i, lambda l, r, x: wrap(l.astype(np.int64) - r)),
        "imul": (0, i, i, lambda l, r, x: wrap(l.astype(np.int64) * r)),
        "idiv": (0, i, i, lambda l, r, x: idiv(l, r)),
        "inot": (0, i, i, lambda l, r, x: ~r),
        "ior": (0, i, i, lambda l, r, x: l | r),
        "iand": (0, i, i, lambda l, r, x: l & r),
        "ixor": (0, i, i, lambda l, r, x: l ^ r),
        "ieq": (0, i, i, lambda l, r, x: truth(l == r)),
        "ine": (0, i, i, lambda l, r, x: truth(l != r)),
        "ilt": (0, i, i, lambda l, r, x: truth(l < r)),
        "ile": (0, i, i, lambda l, r, x: truth(l <= r)),
        "itof": (0, i, i, lambda l, r, x: r.astype(F32)),
        "clearz": (0, i, cond, lambda l, r, x: np.where(r == 0, I32(0), x.view(I32))),
        "select": (0, i, cond, lambda l, r, x: np.where(r == 1, l, x.view(I32))),
    }


def main():
    np.seterr(all="ignore")
    for name, (ulps, make_l, make_r, result) in cases().items():
        l, r = make_l(), make_r()
        if name.startswith("i"):
            # The edges of integer division and wrapping, in the first case.
            l[:4] = I32([-(1 << 31), 5, -7, (1 << 31) - 1])
            r[:4] = I32([-1, 0, 2, 1])
        l = l.view(F32) if l.dtype == F32 else l
        x = rng.integers(0, 1 << 32, LANES, dtype=np.uint64).astype(np.uint32).view(F32)
        out = result(l, r, x)
        for c in range(CASES):
            lanes = slice(4 * c, 4 * c + 4)
            fields = [bits(np.ascontiguousarray(a[lanes])) for a in (l, r, x, out)]
            print(name, ulps, " ".join("%08x" % v for field in fields for v in field))


main()
