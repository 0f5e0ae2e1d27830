#!/usr/bin/python3
"""Recomputes the 4x4 results printed by matrix3d_dump with numpy.

Row-vector convention: points are (x, y, z, w) @ M, rotations about x, y, z
are the matrices below, and Euler angles (x, y, z) mean Rx @ Ry @ Rz.
"""
import subprocess
import sys

import numpy as np


def rot(axis, a):
    c, s = np.cos(a), np.sin(a)
    m = np.eye(3)
    p, q = [(1, 2), (0, 2), (0, 1)][axis]
    sp = -s if axis == 1 else s
    m[p, p], m[p, q], m[q, p], m[q, q] = c, sp, -sp, c
    return m


def close(a, b, tol):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.allclose(a, b, rtol=tol, atol=tol * max(1.0, float(np.abs(b).max(initial=0))))


def check_case(fields, fail):
    case = np.array(fields["case"], float).reshape(4, 4)
    inv = fields["inv"]
    singular = np.linalg.cond(case) > 1e7
    if singular:
        if inv[0] != 0:
            fail("singular matrix inverted")
        elif not close(inv[1:], case.ravel(), 0):
            fail("failed inversion changed the matrix")
    else:
        if inv[0] != 1 or not close(np.array(inv[1:]).reshape(4, 4), np.linalg.inv(case), 2e-3):
            fail("inverse differs")
    if not close(fields["det"], np.linalg.det(case), 2e-4):
        fail("determinant %r vs %r" % (fields["det"], np.linalg.det(case)))
    dec = fields["dec"]
    m3 = case[:3, :3]
    if not close(case[:, 3], [0, 0, 0, 1], 0):
        return  # the decomposition is defined on affine matrices: rows are projected in four components
    if abs(np.linalg.det(m3)) == 0:
        if dec[0] != 0:
            fail("singular block decomposed")
        return
    if dec[0] != 1:
        fail("decomposition failed")
        return
    t, r, s = np.array(dec[1:4]), np.array(dec[4:20]).reshape(4, 4), np.array(dec[20:23])
    r3 = r[:3, :3]
    if not close(t, case[3, :3], 1e-6):
        fail("translation")
    if not close(r3 @ r3.T, np.eye(3), 1e-4) or not close(np.linalg.det(r3), 1.0, 1e-4):
        fail("rotation not proper orthonormal")
    if not close(abs(np.prod(s)), abs(np.linalg.det(m3)), 1e-3):
        fail("scales do not give the determinant")
    # The first scale is the first row's length; Gram-Schmidt keeps row 0's direction.
    if not close(abs(s[0]), np.linalg.norm(m3[0]), 1e-3) or not close(r3[0] * np.sign(s[0]), m3[0] / np.linalg.norm(m3[0]), 1e-4):
        fail("first row")
    # For a product of scale and rotation the decomposition rebuilds it.
    if close(m3 @ m3.T, np.diag(np.diag(m3 @ m3.T)), 1e-4) and not close(np.diag(s) @ r3, m3, 1e-3):
        fail("scale x rotation does not rebuild the matrix")
    if np.linalg.det(m3) < 0 and s[2] >= 0:
        fail("mirror not folded into the z scale")
    ex, ey, ez = fields["euler"]
    if not close(rot(0, ex) @ rot(1, ey) @ rot(2, ez), r3, 1e-3):
        fail("Euler angles do not rebuild the rotation")


def check_slerp(v, fail):
    q1, q2, t, out = np.array(v[0:4]), np.array(v[4:8]), v[8], np.array(v[9:13])
    d = q1 @ q2
    if d < 0:
        q2, d = -q2, -d
    if 1 - d > 0.01:
        a = np.arccos(d)
        want = (np.sin((1 - t) * a) * q1 + np.sin(t * a) * q2) / np.sin(a)
    else:
        want = (1 - t) * q1 + t * q2
    if not close(out, want, 1e-4):
        fail("slerp %r vs %r" % (out, want))


def main():
    text = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = []
    cases = 0
    for n, line in enumerate(text.splitlines()):
        def fail(what, n=n, line=line):
            failures.append("line %d: %s\n  %s" % (n + 1, what, line[:200]))
        if line.startswith("slerp"):
            check_slerp([float(x) for x in line.split()[1:]], fail)
        else:
            fields = {}
            for part in line.split("|"):
                words = part.split()
                fields[words[0]] = [float(x) for x in words[1:]]
            if len(fields["det"]) == 1:
                fields["det"] = fields["det"][0]
            check_case(fields, fail)
        cases += 1
    for f in failures:
        print(f)
    print("%d cases, %d failures" % (cases, len(failures)))
    return 1 if failures or cases < 100 else 0


if __name__ == "__main__":
    sys.exit(main())
