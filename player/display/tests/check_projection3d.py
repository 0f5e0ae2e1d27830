#!/usr/bin/python3
"""Recomputes the projected polygons and unprojected points printed by
projection3d_dump with numpy.

A rectangle's corners (z 0, w 1) times the eye-space matrix (row vectors on
the left), cut to z >= 0, times the viewport's projection, divided by w,
cut to |x|, |y| <= 16382; bounds rounded to nearest and outward to the
factor. Every printed polygon must match the recomputed one vertex by
vertex within float tolerance, and the bounds must match exactly away from
ties of the rounding. A stage point carried back onto a plane is the eye ray
(factor x - centre x, factor y - centre y, focal) met with the plane through
the image of the origin spanned by the images of 20 twips along x and y,
mapped back through the inverse transform, in pixels: it must match within
float tolerance of the plane's size.
"""
import subprocess
import sys

import numpy as np

GUARD = 16382.0


def clip(poly, axis, limit, keep_above):
    inside = (lambda c: c >= limit) if keep_above else (lambda c: c <= limit)
    out = []
    n = len(poly)
    for j in range(n):
        a, b = poly[j], poly[(j + 1) % n]
        if not inside(a[axis]):
            if inside(b[axis]):
                t = abs((limit - a[axis]) / (b[axis] - a[axis]))
                c = a + t * (b - a)
                c[axis] = limit
                out.append(c)
            continue
        out.append(a)
        if not inside(b[axis]):
            t = abs((limit - a[axis]) / (b[axis] - a[axis]))
            c = a + t * (b - a)
            c[axis] = limit
            out.append(c)
    return out


def bounds(poly, f):
    xs = np.clip([p[0] for p in poly], -GUARD, GUARD)
    ys = np.clip([p[1] for p in poly], -GUARD, GUARD)
    lo = lambda v: int(np.rint(v)) & -f
    hi = lambda v: (int(np.rint(v)) + f - 1) & -f
    return [lo(xs.min()), hi(xs.max()), lo(ys.min()), hi(ys.max())]


def floats(words, at, name, n):
    return np.array(words[at[name] + 1:at[name] + 1 + n], float)


def check_unprojection(words, at):
    factor, cx, cy, focal = floats(words, at, "view", 4)
    m = floats(words, at, "matrix", 16).reshape(4, 4)
    x, y = floats(words, at, "stage", 2)
    found = int(words[at["found"] + 1])
    got = floats(words, at, "local", 2)
    ray = np.array([factor * x - cx, factor * y - cy, focal])
    ray /= np.linalg.norm(ray)
    o = (np.array([0, 0, 0, 1.0]) @ m)[:3]
    ex = (np.array([20, 0, 0, 1.0]) @ m)[:3] - o
    ey = (np.array([0, 20, 0, 1.0]) @ m)[:3] - o
    n = np.cross(ex, ey)
    n /= np.linalg.norm(n)
    facing = ray @ n
    if abs(facing) < 1e-6:
        return None  # seen edge on: either answer is fair
    p = ray * (o @ n) / facing
    local = np.append(p, 1.0) @ np.linalg.inv(m)
    want = local[:2] / 20
    if not found:
        return "no point found, numpy %r" % (want,)
    tol = 1e-3 * max(1.0, float(np.abs(want).max())) / min(1.0, abs(facing) * 10)
    if not np.all(np.abs(got - want) <= tol):
        return "local %r, numpy %r" % (got, want)
    return None


def check(line):
    words = line.split()
    at = {w: i for i, w in enumerate(words) if w.isalpha()}
    if words[0] == "unproject":
        return check_unprojection(words, at)
    factor = int(float(words[at["factor"] + 1]))
    proj = np.array(words[at["projection"] + 1:at["projection"] + 17], float).reshape(4, 4)
    m = np.array(words[at["matrix"] + 1:at["matrix"] + 17], float).reshape(4, 4)
    xmin, xmax, ymin, ymax = (int(v) for v in words[at["rect"] + 1:at["rect"] + 5])
    shown = int(words[at["shown"] + 1])
    got_bounds = [int(v) for v in words[at["bounds"] + 1:at["bounds"] + 5]]
    count = int(words[at["polygon"] + 1])
    got = np.array(words[at["polygon"] + 2:], float).reshape(count, 2) if count else np.zeros((0, 2))

    corners = [np.array([x, y, 0, 1.0]) @ m for x, y in ((xmin, ymax), (xmax, ymax), (xmax, ymin), (xmin, ymin))]
    poly = clip(corners, 2, 0.0, True)
    projected = []
    for v in poly:
        p = v @ proj
        if abs(p[3]) >= 1.0 / 65536:
            p[0] /= p[3]
            p[1] /= p[3]
        p[0] = np.clip(p[0], -1048576, 1048576)
        p[1] = np.clip(p[1], -1048576, 1048576)
        projected.append(p)
    poly = projected
    for axis in (0, 1):
        if poly and min(p[axis] for p in poly) < -GUARD:
            poly = clip(poly, axis, -GUARD, True)
        if poly and max(p[axis] for p in poly) > GUARD:
            poly = clip(poly, axis, GUARD, False)
    if len(poly) != count:
        # A vertex that float rounding puts on the other side of a plane.
        near = any(abs(v[2]) < 1e-2 for v in corners) or any(abs(abs(p[a]) - GUARD) < 0.5 for p in projected for a in (0, 1))
        return None if near else "vertex count %d, numpy %d" % (count, len(poly))
    want = np.array([p[:2] for p in poly]) if poly else np.zeros((0, 2))
    tol = 2e-3 * np.maximum(1.0, np.abs(want))
    if count and not np.all(np.abs(got - want) <= tol):
        return "vertices differ by %g" % np.abs(got - want).max()
    if not count:
        return None if not shown else "shown without a polygon"
    wb = bounds(poly, factor)
    edges = [p[0] for p in poly] + [p[1] for p in poly]
    tie = any(abs(abs(v - np.floor(v)) - 0.5) < 1e-2 for v in edges)
    if not tie and shown and wb != got_bounds:
        return "bounds %r, numpy %r" % (got_bounds, wb)
    return None


def main():
    out = subprocess.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    faults = [(i, f) for i, f in ((i, check(l)) for i, l in enumerate(lines)) if f]
    shown = sum(1 for l in lines if " shown 1 " in l)
    carried = sum(1 for l in lines if " found 1 " in l)
    for i, f in faults[:10]:
        print("case %d: %s" % (i, f))
    print("%d cases, %d shown, %d carried back, %d faults" % (len(lines), shown, carried, len(faults)))
    if len(lines) < 500 or shown < 100 or carried < 150 or faults:
        sys.exit(1)


main()
