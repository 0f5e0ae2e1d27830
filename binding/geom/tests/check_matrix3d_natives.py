#!/usr/bin/python3
"""Recomputes with numpy, in float32, the Matrix3D and Utils3D results that
Matrix3DClassesTest prints, one case a line: a tag, then the inputs, then
the natives' results (rawData order, row vectors on the left: p' = p @ M,
and A x B applies A first).

Prints one line per failure and then "N cases, F failures".
"""
import sys

import numpy as np

f32 = np.float32


def mat(values):
    return np.array(values, dtype=f32).reshape(4, 4)


def close(got, want, tol=2e-4):
    got, want = np.asarray(got, float), np.asarray(want, float)
    scale = max(1.0, float(np.abs(want).max(initial=0)))
    return got.shape == want.shape and np.allclose(got, want, rtol=tol, atol=tol * scale)


def translation(x, y, z):
    m = np.eye(4, dtype=f32)
    m[3, :3] = [x, y, z]
    return m


def axis_rotation(degrees, axis):
    """The rotation of row vectors by degrees about the unit axis."""
    a = np.deg2rad(degrees)
    k = np.array(axis, float)
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    column = np.cos(a) * np.eye(3) + np.sin(a) * kx + (1 - np.cos(a)) * np.outer(k, k)
    m = np.eye(4)
    m[:3, :3] = column.T
    return m.astype(f32)


def quaternion(r):
    """The unit quaternion (x, y, z, w) of a row-vector rotation."""
    c = r[:3, :3].T.astype(float)
    w = np.sqrt(max(0.0, 1 + c[0, 0] + c[1, 1] + c[2, 2])) / 2
    x = np.copysign(np.sqrt(max(0.0, 1 + c[0, 0] - c[1, 1] - c[2, 2])) / 2, c[2, 1] - c[1, 2])
    y = np.copysign(np.sqrt(max(0.0, 1 - c[0, 0] + c[1, 1] - c[2, 2])) / 2, c[0, 2] - c[2, 0])
    z = np.copysign(np.sqrt(max(0.0, 1 - c[0, 0] - c[1, 1] + c[2, 2])) / 2, c[1, 0] - c[0, 1])
    q = np.array([x, y, z, w])
    return q / np.linalg.norm(q)


def rotation_of(q):
    x, y, z, w = q
    column = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                       [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                       [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    return column.T


def unit_rows(m):
    r = m[:3, :3].astype(float)
    return r / np.linalg.norm(r, axis=1)[:, None]


def slerp(q1, q2, t):
    d = q1 @ q2
    if d < 0:
        q2, d = -q2, -d
    if 1 - d <= 0.01:
        return (1 - t) * q1 + t * q2
    a = np.arccos(d)
    return (np.sin((1 - t) * a) * q1 + np.sin(t * a) * q2) / np.sin(a)


def euler(x, y, z):
    """Rx @ Ry @ Rz for row vectors."""
    def rot(axis, a):
        c, s = np.cos(a), np.sin(a)
        m = np.eye(3)
        p, q = [(1, 2), (0, 2), (0, 1)][axis]
        sp = -s if axis == 1 else s
        m[p, p], m[p, q], m[q, p], m[q, q] = c, sp, -sp, c
        return m
    return rot(0, x) @ rot(1, y) @ rot(2, z)


def check(tag, v, fail):
    if tag in ("append", "prepend"):
        a, b, got = mat(v[0:16]), mat(v[16:32]), mat(v[32:48])
        want = a @ b if tag == "append" else b @ a
        if not close(got, want):
            fail("%s differs" % tag)
    elif tag in ("appendRotation", "prependRotation"):
        degrees, axis, pivot = v[0], v[1:4], v[4:7]
        a, got = mat(v[7:23]), mat(v[23:39])
        r = translation(*(-np.array(pivot))) @ axis_rotation(degrees, axis) @ translation(*pivot)
        want = a @ r if tag == "appendRotation" else r @ a
        if not close(got, want, 5e-4):
            fail("%s about a pivot differs" % tag)
    elif tag == "invert":
        a, ok, got = mat(v[0:16]), v[16], mat(v[17:33])
        singular = np.linalg.cond(a.astype(float)) > 1e6
        if singular:
            return
        if ok != 1 or not close(got, np.linalg.inv(a.astype(float)), 2e-3):
            fail("inverse differs")
    elif tag == "decompose":
        style, m = int(v[0]), mat(v[1:17])
        t, r, s, rebuilt = np.array(v[17:21]), np.array(v[21:25]), np.array(v[25:29]), mat(v[29:45])
        m3 = m[:3, :3].astype(float)
        if not close(t, list(m[3, :3]) + [0], 1e-6):
            fail("translation")
        if not close(s[:3], np.linalg.norm(m3, axis=1), 1e-4):
            fail("scale")
        want = unit_rows(m)
        if style == 1:
            got = euler(*r[:3])
        elif style == 2:
            got = rotation_of(np.concatenate([r[:3] * np.sin(r[3] / 2), [np.cos(r[3] / 2)]]))
        else:
            got = rotation_of(r)
        if not close(got, want, 1e-3):
            fail("rotation of style %d" % style)
        if not close(rebuilt, m, 1e-3):
            fail("recompose of style %d does not rebuild the matrix" % style)
    elif tag == "interpolate":
        p, a, b, got = v[0], mat(v[1:17]), mat(v[17:33]), mat(v[33:49])
        want_t = p * b[3, :3].astype(float) + (1 - p) * a[3, :3].astype(float)
        q = slerp(quaternion(unit_rows(a)), quaternion(unit_rows(b)), p)
        q = q / np.linalg.norm(q)
        if not close(got[3, :3], want_t, 1e-4) or got[3, 3] != 1:
            fail("interpolated translation")
        if not close(got[:3, :3], rotation_of(q), 2e-3):
            fail("interpolated rotation")
    elif tag == "pointAt":
        target, a, got = np.array(v[0:3]), mat(v[3:19]), mat(v[19:35])
        if not close(got[3], a[3], 1e-6):
            fail("pointAt moved the matrix")
        direction = np.array([0, 1, 0], float) @ got[:3, :3].astype(float)
        want = target - a[3, :3].astype(float)
        if not close(direction / np.linalg.norm(direction), want / np.linalg.norm(want), 1e-3):
            fail("pointAt: the at axis does not point at the target")
    elif tag == "projectVectors":
        m, verts = mat(v[0:16]), np.array(v[16:25], dtype=f32).reshape(3, 3)
        projected, uvts = np.array(v[25:31]), np.array(v[31:40])
        p = np.hstack([verts, np.ones((3, 1), f32)]) @ m
        if not close(projected.reshape(3, 2), p[:, :2] / p[:, 3:4], 1e-4):
            fail("projected vertices")
        if not close(uvts.reshape(3, 3)[:, 2], 1 / p[:, 3].astype(float), 1e-4) or any(uvts.reshape(3, 3)[:, 0] != 0):
            fail("uvt values")
    elif tag == "transformVector":
        m, vec, got = mat(v[0:16]), np.array(v[16:19], dtype=f32), np.array(v[19:23])
        if not close(got, np.append(vec, f32(1)) @ m, 1e-5):
            fail("transformVector")
    else:
        fail("unknown case " + tag)


def main():
    cases = failures = 0
    with open(sys.argv[1]) as f:
        for n, line in enumerate(f, 1):
            words = line.split()
            if not words:
                continue
            cases += 1

            def fail(what, n=n, line=line):
                nonlocal failures
                failures += 1
                print("line %d: %s: %s" % (n, what, line[:160].strip()))
            check(words[0], [float(x) for x in words[1:]], fail)
    print("%d cases, %d failures" % (cases, failures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
