# Reference results of the geometry classes' arithmetic (Point, Rectangle,
# Matrix, Vector3D), from python3's IEEE doubles evaluated one operation at a
# time in the order the compiled bodies use; sqrt, sin, cos and acos are the
# C library's. Usage: geometry_cases.py SEED CASES_PER_OPERATION
#
# Each line:  OP IN... = OUT...
# every value the 16 hex digits of a double's bits (a Boolean as 1.0 or 0.0).
# The edge cases the classes are known for come first (their stated results
# are asserted here), then random inputs mixing ordinary values with zeros of
# both signs, NaN, infinities, tiny and huge magnitudes and repeated values.
import math
import random
import struct
import sys

NAN = float("nan")
INF = float("inf")


def bits(x):
    return f"{struct.unpack('<Q', struct.pack('<d', x))[0]:016x}"


def div(a, b):
    try:
        return a / b
    except ZeroDivisionError:
        if math.isnan(a) or a == 0:
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)


def libm(f, x):
    try:
        return f(x)
    except ValueError:
        return NAN


def sqrt(x):
    return libm(math.sqrt, x)


# The global Math's max and min of two Numbers: NaN when either is NaN, and
# +0 above -0.
def as_max(a, b):
    if math.isnan(a) or math.isnan(b):
        return NAN
    if a == 0 and b == 0:
        return b if math.copysign(1.0, a) < 0 else a
    return a if a > b else b


def as_min(a, b):
    if math.isnan(a) or math.isnan(b):
        return NAN
    if a == 0 and b == 0:
        return a if math.copysign(1.0, a) < 0 else b
    return a if a < b else b


def flag(b):
    return 1.0 if b else 0.0


# ---- Point (x, y) ----

def p_length(x, y):
    return [sqrt((x * x) + (y * y))]


def p_offset(x, y, dx, dy):
    return [x + dx, y + dy]


def p_equals(x1, y1, x2, y2):
    return [flag(x2 == x1 and y2 == y1)]


def p_add(x1, y1, x2, y2):
    return [x1 + x2, y1 + y2]


def p_subtract(x1, y1, x2, y2):
    return [x1 - x2, y1 - y2]


def p_normalize(x, y, n):
    l = p_length(x, y)[0]
    if 0 < l:
        f = div(n, l)
        x, y = x * f, y * f
    return [x, y]


def p_interpolate(x1, y1, x2, y2, w):
    return [x2 + ((x1 - x2) * w), y2 + ((y1 - y2) * w)]


def p_distance(x1, y1, x2, y2):
    return p_length(*p_subtract(x1, y1, x2, y2))


def p_polar(length, angle):
    return [libm(math.cos, angle) * length, libm(math.sin, angle) * length]


# ---- Rectangle (x, y, width, height) ----

def r_set_left(x, y, w, h, v):
    return [v, y, w + (x - v), h]


def r_set_top(x, y, w, h, v):
    return [x, v, w, h + (y - v)]


def r_set_right(x, y, w, h, v):
    return [x, y, v - x, h]


def r_set_bottom(x, y, w, h, v):
    return [x, y, w, v - y]


def r_edges(x, y, w, h):
    return [x + w, y + h, x + w, y + h]  # right, bottom, then bottomRight's x and y


def r_set_top_left(x, y, w, h, px, py):
    return [px, py, w + (x - px), h + (y - py)]


def r_set_bottom_right(x, y, w, h, px, py):
    return [x, y, px - x, py - y]


def r_set_size(x, y, w, h, px, py):
    return [x, y, px, py]


def r_is_empty(x, y, w, h):
    return [flag(w <= 0 or h <= 0)]


def r_inflate(x, y, w, h, dx, dy):
    return [x - dx, y - dy, w + (dx + dx), h + (dy + dy)]


def r_offset(x, y, w, h, dx, dy):
    return [x + dx, y + dy, w, h]


def contains(x, y, w, h, px, py):
    return px >= x and px < x + w and py >= y and py < y + h


def r_contains(x, y, w, h, px, py):
    return [flag(contains(x, y, w, h, px, py))]


def r_contains_rect(x, y, w, h, ox, oy, ow, oh):
    b1, r1, b2, r2 = y + h, x + w, oy + oh, ox + ow
    return [flag(ox >= x and ox < r1 and oy >= y and oy < b1 and r2 > x and r2 <= r1 and b2 > y and b2 <= b1)]


def r_intersection(x, y, w, h, ox, oy, ow, oh):
    if r_is_empty(x, y, w, h)[0] or r_is_empty(ox, oy, ow, oh)[0]:
        return [0.0, 0.0, 0.0, 0.0]
    rx = as_max(x, ox)
    ry = as_max(y, oy)
    rw = as_min(x + w, ox + ow) - rx
    rh = as_min(y + h, oy + oh) - ry
    if rw <= 0 or rh <= 0:
        return [0.0, 0.0, 0.0, 0.0]
    return [rx, ry, rw, rh]


def r_intersects(x, y, w, h, ox, oy, ow, oh):
    if r_is_empty(x, y, w, h)[0] or r_is_empty(ox, oy, ow, oh)[0]:
        return [0.0]
    left, top = as_max(x, ox), as_max(y, oy)
    right, bottom = as_min(x + w, ox + ow), as_min(y + h, oy + oh)
    return [flag(not (right - left <= 0) and not (bottom - top <= 0))]


def r_union(x, y, w, h, ox, oy, ow, oh):
    if r_is_empty(x, y, w, h)[0]:
        return [ox, oy, ow, oh]
    if r_is_empty(ox, oy, ow, oh)[0]:
        return [x, y, w, h]
    rx = as_min(x, ox)
    ry = as_min(y, oy)
    return [rx, ry, as_max(x + w, ox + ow) - rx, as_max(y + h, oy + oh) - ry]


def r_equals(x, y, w, h, ox, oy, ow, oh):
    return [flag(ox == x and oy == y and ow == w and oh == h)]


# ---- Matrix (a, b, c, d, tx, ty) ----

def m_concat(a, b, c, d, tx, ty, ma, mb, mc, md, mtx, mty):
    a1, d1 = a * ma, d * md
    tx1, ty1 = (tx * ma) + mtx, (ty * md) + mty
    b1 = c1 = 0.0
    if not (b == 0 and c == 0 and mb == 0 and mc == 0):
        ty1 = ty1 + (tx * mb)
        tx1 = tx1 + (ty * mc)
        d1 = d1 + (c * mb)
        c1 = ((c * ma) + (d * mc)) + 0
        a1 = a1 + (b * mc)
        b1 = ((a * mb) + (b * md)) + 0
    return [a1, b1, c1, d1, tx1, ty1]


def m_concat_self(a, b, c, d, tx, ty):
    return m_concat(a, b, c, d, tx, ty, a, b, c, d, tx, ty)


def m_delta(a, b, c, d, tx, ty, px, py):
    return [(a * px) + (c * py), (d * py) + (b * px)]


def m_transform(a, b, c, d, tx, ty, px, py):
    return [((a * px) + (c * py)) + tx, ((d * py) + (b * px)) + ty]


def m_invert(a, b, c, d, tx, ty):
    if b == 0 and c == 0:
        a1, d1 = div(1.0, a), div(1.0, d)
        return [a1, 0.0, 0.0, d1, tx * -a1, ty * -d1]
    det = (a * d) - (b * c)
    if det == 0:
        return [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    f = div(1.0, det)
    na, nb, nc, nd = d * f, f * -b, f * -c, a * f
    px, py = m_delta(na, nb, nc, nd, 0.0, 0.0, tx, ty)
    return [na, nb, nc, nd, -px, -py]


def m_rotate(a, b, c, d, tx, ty, angle):
    s = libm(math.sin, angle)
    k = libm(math.cos, angle)
    return m_concat(a, b, c, d, tx, ty, k, s, -s, k, 0.0, 0.0)


def m_translate(a, b, c, d, tx, ty, dx, dy):
    return [a, b, c, d, tx + dx, ty + dy]


def m_scale(a, b, c, d, tx, ty, sx, sy):
    return m_concat(a, b, c, d, tx, ty, sx, 0.0, 0.0, sy, 0.0, 0.0)


def m_create_box(sx, sy, rotation, tx, ty):
    m = m_rotate(1.0, 0.0, 0.0, 1.0, 0.0, 0.0, rotation)
    m = m_scale(*m, sx, sy)
    return m[:4] + [tx, ty]


def m_create_gradient_box(w, h, rotation, tx, ty):
    return m_create_box(div(w, 1638.4), div(h, 1638.4), rotation, div(w, 2.0) + tx, div(h, 2.0) + ty)


# ---- Vector3D (x, y, z, w) ----

def v_dot(x, y, z, w, ox, oy, oz, ow):
    return [((x * ox) + (y * oy)) + (z * oz)]


def v_cross(x, y, z, w, ox, oy, oz, ow):
    nz = (x * oy) - (y * ox)
    nx = (y * oz) - (z * oy)
    ny = (z * ox) - (x * oz)
    return [nx, ny, nz, 1.0]


def v_length_squared(x, y, z, w):
    return [((x * x) + (y * y)) + (z * z)]


def v_length(x, y, z, w):
    s = v_length_squared(x, y, z, w)[0]
    return [0.0 if s <= 0 else sqrt(s)]


def v_normalize(x, y, z, w):
    l = v_length(x, y, z, w)[0]
    f = 0.0 if l == 0 else div(1.0, l)
    return [l, x * f, y * f, z * f, w]


def v_scale_by(x, y, z, w, s):
    return [x * s, y * s, z * s, w]


def v_increment_by(x, y, z, w, ox, oy, oz, ow):
    return [x + ox, y + oy, z + oz, w]


def v_decrement_by(x, y, z, w, ox, oy, oz, ow):
    return [x - ox, y - oy, z - oz, w]


def v_add(x, y, z, w, ox, oy, oz, ow):
    return [x + ox, y + oy, z + oz, 0.0]


def v_subtract(x, y, z, w, ox, oy, oz, ow):
    return [x - ox, y - oy, z - oz, 0.0]


def v_negate(x, y, z, w):
    return [-x, -y, -z, w]


def v_equals(x, y, z, w, ox, oy, oz, ow, all_four):
    if not (x == ox and y == oy and z == oz):
        return [0.0]
    return [flag(w == ow) if all_four else 1.0]


def absolute_difference(own, other):
    d = own - other
    return 0 - d if d < 0 else d


def v_near_equals(x, y, z, w, ox, oy, oz, ow, tolerance, all_four):
    for own, other in ((x, ox), (y, oy), (z, oz)):
        if not (absolute_difference(own, other) < tolerance):
            return [0.0]
    if not all_four:
        return [1.0]
    return [flag(absolute_difference(w, ow) < tolerance)]


def v_project(x, y, z, w):
    f = div(1.0, w)
    return [x * f, y * f, z * f, w]


def v_angle_between(x, y, z, w, ox, oy, oz, ow):
    d = v_dot(x, y, z, w, ox, oy, oz, ow)[0]
    la = v_length(x, y, z, w)[0]
    lb = v_length(ox, oy, oz, ow)[0]
    return [libm(math.acos, div(d, la * lb))]


def v_distance(x, y, z, w, ox, oy, oz, ow):
    return v_length(*v_subtract(x, y, z, w, ox, oy, oz, ow))


# Operation name, the counts of its two operands' values (the second 0 for
# a single operand), the extra arguments, the reference. Boolean arguments are
# given as 1.0 or 0.0.
OPERATIONS = [
    ("Point.length", 2, 0, 0, p_length),
    ("Point.offset", 2, 0, 2, p_offset),
    ("Point.equals", 2, 2, 0, p_equals),
    ("Point.add", 2, 2, 0, p_add),
    ("Point.subtract", 2, 2, 0, p_subtract),
    ("Point.normalize", 2, 0, 1, p_normalize),
    ("Point.interpolate", 2, 2, 1, p_interpolate),
    ("Point.distance", 2, 2, 0, p_distance),
    ("Point.polar", 0, 0, 2, p_polar),
    ("Rectangle.setLeft", 4, 0, 1, r_set_left),
    ("Rectangle.setTop", 4, 0, 1, r_set_top),
    ("Rectangle.setRight", 4, 0, 1, r_set_right),
    ("Rectangle.setBottom", 4, 0, 1, r_set_bottom),
    ("Rectangle.edges", 4, 0, 0, r_edges),
    ("Rectangle.setTopLeft", 4, 0, 2, r_set_top_left),
    ("Rectangle.setBottomRight", 4, 0, 2, r_set_bottom_right),
    ("Rectangle.setSize", 4, 0, 2, r_set_size),
    ("Rectangle.isEmpty", 4, 0, 0, r_is_empty),
    ("Rectangle.inflate", 4, 0, 2, r_inflate),
    ("Rectangle.inflatePoint", 4, 0, 2, r_inflate),
    ("Rectangle.offset", 4, 0, 2, r_offset),
    ("Rectangle.offsetPoint", 4, 0, 2, r_offset),
    ("Rectangle.contains", 4, 0, 2, r_contains),
    ("Rectangle.containsPoint", 4, 0, 2, r_contains),
    ("Rectangle.containsRect", 4, 4, 0, r_contains_rect),
    ("Rectangle.intersection", 4, 4, 0, r_intersection),
    ("Rectangle.intersects", 4, 4, 0, r_intersects),
    ("Rectangle.union", 4, 4, 0, r_union),
    ("Rectangle.equals", 4, 4, 0, r_equals),
    ("Matrix.concat", 6, 6, 0, m_concat),
    ("Matrix.concatSelf", 6, 0, 0, m_concat_self),
    ("Matrix.invert", 6, 0, 0, m_invert),
    ("Matrix.createBox", 0, 0, 5, m_create_box),
    ("Matrix.createGradientBox", 0, 0, 5, m_create_gradient_box),
    ("Matrix.rotate", 6, 0, 1, m_rotate),
    ("Matrix.translate", 6, 0, 2, m_translate),
    ("Matrix.scale", 6, 0, 2, m_scale),
    ("Matrix.deltaTransformPoint", 6, 0, 2, m_delta),
    ("Matrix.transformPoint", 6, 0, 2, m_transform),
    ("Vector3D.dotProduct", 4, 4, 0, v_dot),
    ("Vector3D.crossProduct", 4, 4, 0, v_cross),
    ("Vector3D.length", 4, 0, 0, v_length),
    ("Vector3D.lengthSquared", 4, 0, 0, v_length_squared),
    ("Vector3D.normalize", 4, 0, 0, v_normalize),
    ("Vector3D.scaleBy", 4, 0, 1, v_scale_by),
    ("Vector3D.incrementBy", 4, 4, 0, v_increment_by),
    ("Vector3D.decrementBy", 4, 4, 0, v_decrement_by),
    ("Vector3D.add", 4, 4, 0, v_add),
    ("Vector3D.subtract", 4, 4, 0, v_subtract),
    ("Vector3D.negate", 4, 0, 0, v_negate),
    ("Vector3D.equals", 4, 4, 1, v_equals),
    ("Vector3D.nearEquals", 4, 4, 2, v_near_equals),
    ("Vector3D.project", 4, 0, 0, v_project),
    ("Vector3D.angleBetween", 4, 4, 0, v_angle_between),
    ("Vector3D.distance", 4, 4, 0, v_distance),
]
REFERENCES = {name: ref for name, _, _, _, ref in OPERATIONS}
BOOLEAN_LAST = {"Vector3D.equals": 1, "Vector3D.nearEquals": 1}

PI = math.pi
# The cases the classes are known for, with what is stated about each result
# (checked here against the reference, so the C++ comparison rests on it).
EDGE_CASES = [
    ("Point.length", [3, 4], lambda r: r == [5.0]),
    ("Point.normalize", [0, 0, 1], lambda r: r == [0.0, 0.0]),
    ("Point.normalize", [NAN, 1, 1], lambda r: math.isnan(r[0]) and r[1] == 1),
    ("Point.normalize", [3, 4, -2], lambda r: abs(r[0] + 1.2) < 1e-15 and abs(r[1] + 1.6) < 1e-15),
    ("Point.equals", [NAN, 0, NAN, 0], lambda r: r == [0.0]),
    ("Point.equals", [0, 0, -0.0, 0], lambda r: r == [1.0]),
    ("Point.interpolate", [1, 3, 0.1, 0.7, 0.5], lambda r: r == [0.1 + (1 - 0.1) * 0.5, 0.7 + (3 - 0.7) * 0.5]),
    ("Point.interpolate", [1, 2, 5, 7, 0], lambda r: r == [5.0, 7.0]),
    ("Point.polar", [2, 0], lambda r: r == [2.0, 0.0]),
    ("Point.polar", [1, PI], lambda r: r[0] == -1 and r[1] != 0 and abs(r[1]) < 1e-15),
    ("Rectangle.setRight", [5, 0, 10, 10, 2], lambda r: r[2] == -3),
    ("Rectangle.setLeft", [0, 0, 10, 10, 12], lambda r: r[2] == -2),
    ("Rectangle.setTopLeft", [0, 0, 10, 10, 2, 3], lambda r: r == [2.0, 3.0, 8.0, 7.0]),
    ("Rectangle.contains", [0, 0, 10, 10, 0, 0], lambda r: r == [1.0]),
    ("Rectangle.contains", [0, 0, 10, 10, 10, 0], lambda r: r == [0.0]),
    ("Rectangle.intersects", [0, 0, 10, 10, 10, 0, 5, 5], lambda r: r == [0.0]),
    ("Rectangle.intersection", [0, 0, 10, 10, 10, 0, 5, 5], lambda r: r == [0.0] * 4),
    ("Rectangle.intersection", [0, 0, 10, 10, 20, 20, 5, 5], lambda r: r == [0.0] * 4),
    ("Rectangle.intersection", [0, 0, 10, 10, 5, 5, 10, 10], lambda r: r == [5.0, 5.0, 5.0, 5.0]),
    ("Rectangle.union", [3, 4, 0, 0, 1, 2, 5, 6], lambda r: r == [1.0, 2.0, 5.0, 6.0]),
    ("Rectangle.union", [3, 4, 0, 0, 1, 2, -5, 6], lambda r: r == [1.0, 2.0, -5.0, 6.0]),
    ("Rectangle.union", [0, 0, 10, 10, 20, 5, 5, 20], lambda r: r == [0.0, 0.0, 25.0, 25.0]),
    ("Rectangle.containsRect", [0, 0, 10, 10, 0, 0, 10, 10], lambda r: r == [1.0]),
    ("Rectangle.containsRect", [0, 0, 0, 10, 0, 0, 0, 10], lambda r: r == [0.0]),
    ("Rectangle.containsRect", [0, 0, 10, 10, 5, 5, 0, 5], lambda r: r == [1.0]),
    ("Rectangle.containsRect", [0, 0, 10, 10, 0, 5, 0, 5], lambda r: r == [0.0]),
    ("Rectangle.inflate", [0, 0, 4, 4, -5, -5], lambda r: r == [5.0, 5.0, -6.0, -6.0]),
    ("Matrix.invert", [2, 0, 0, 4, 10, 20], lambda r: r == [0.5, 0.0, 0.0, 0.25, -5.0, -5.0]),
    ("Matrix.invert", [1, 2, 2, 4, 5, 6], lambda r: r == [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]),
    ("Matrix.invert", [0, 0, 0, 0, 0, 0],
     lambda r: r[0] == INF and r[3] == INF and r[1] == r[2] == 0 and math.isnan(r[4]) and math.isnan(r[5])),
    ("Matrix.invert", [0, 1, 1, 0, 3, 4],
     lambda r: r == [0.0, 1.0, 1.0, 0.0, -4.0, -3.0] and math.copysign(1, r[0]) < 0 and math.copysign(1, r[3]) < 0),
    ("Matrix.invert", [2, 1, 1, 3, 7, -4], lambda r: all(math.isfinite(v) for v in r)),
    ("Matrix.concatSelf", [2, 0, 0, 2, 1, 1], lambda r: r == [4.0, 0.0, 0.0, 4.0, 3.0, 3.0]),
    ("Matrix.concat", [1, -0.0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0], lambda r: math.copysign(1, r[1]) > 0),
    ("Matrix.concat", [1, -0.0, 0.5, 1, 0, 0, 1, 0, -0.0, 1, 0, 0], lambda r: math.copysign(1, r[1]) > 0),
    ("Matrix.rotate", [1, 0, 0, 1, 0, 0, PI / 2],
     lambda r: r[1] == 1 and r[2] == -1 and r[0] == r[3] != 0 and abs(r[0]) < 1e-16),
    ("Matrix.createGradientBox", [1638.4, 1638.4, 0, 0, 0], lambda r: r == [1.0, 0.0, 0.0, 1.0, 819.2, 819.2]),
    ("Matrix.createBox", [2, 3, PI / 6, 5, 6], lambda r: r[4:] == [5.0, 6.0]),
    ("Matrix.transformPoint", [1, 0, 0, 1, 5, 6, 1, 2], lambda r: r == [6.0, 8.0]),
    ("Matrix.deltaTransformPoint", [1, 0, 0, 1, 5, 6, 1, 2], lambda r: r == [1.0, 2.0]),
    ("Vector3D.normalize", [3, 0, 4, 7], lambda r: r == [5.0, 0.6000000000000001, 0.0, 0.8, 7.0]),
    ("Vector3D.normalize", [0, 0, 0, 0], lambda r: r == [0.0] * 5),
    ("Vector3D.normalize", [1e-200, 0, 0, 0], lambda r: r == [0.0] * 5),
    ("Vector3D.length", [1e-200, 0, 0, 0], lambda r: r == [0.0]),
    ("Vector3D.angleBetween", [1, 1, 1, 0, 1, 1, 1, 0], lambda r: math.isnan(r[0])),
    ("Vector3D.angleBetween", [1, 0, 0, 0, 0, 1, 0, 0], lambda r: r == [PI / 2]),
    ("Vector3D.angleBetween", [0, 0, 0, 0, 0, 1, 0, 0], lambda r: math.isnan(r[0])),
    ("Vector3D.nearEquals", [1, 2, 3, 4, 1, 2, 3, 4, 0, 0], lambda r: r == [0.0]),
    ("Vector3D.nearEquals", [1, 2, 3, 4, 1, 2, 3, 4.5, 1, 1], lambda r: r == [1.0]),
    ("Vector3D.nearEquals", [1, 2, 3, 4, 1, 2, 3, 6, 1, 1], lambda r: r == [0.0]),
    ("Vector3D.nearEquals", [1, 2, 3, 4, 1, 2, 3, 6, 1, 0], lambda r: r == [1.0]),
    ("Vector3D.equals", [1, 2, 3, NAN, 1, 2, 3, NAN, 0], lambda r: r == [1.0]),
    ("Vector3D.equals", [1, 2, 3, NAN, 1, 2, 3, NAN, 1], lambda r: r == [0.0]),
    ("Vector3D.equals", [NAN, 2, 3, 4, NAN, 2, 3, 4, 0], lambda r: r == [0.0]),
    ("Vector3D.crossProduct", [1, 0, 0, 0, 0, 1, 0, 0], lambda r: r == [0.0, 0.0, 1.0, 1.0]),
    ("Vector3D.add", [1, 2, 3, 4, 1, 2, 3, 4], lambda r: r[3] == 0),
    ("Vector3D.negate", [0, 1, 2, 5], lambda r: r == [0.0, -1.0, -2.0, 5.0] and math.copysign(1, r[0]) < 0),
    ("Vector3D.project", [2, 4, 6, 0], lambda r: r[0] == INF and r[3] == 0),
]

SPECIAL = [0.0, -0.0, NAN, INF, -INF, 1.0, -1.0, 0.5, 2.0, 10.0, 1e-200, -1e-200, 5e-324, 1e300, -1e300,
           PI, PI / 2, 1638.4, 0.1, 3.0]


def random_value(rng, earlier):
    kind = rng.random()
    if kind < 0.2:
        return rng.choice(SPECIAL)
    if kind < 0.3 and earlier:
        return rng.choice(earlier)
    if kind < 0.5:
        return float(rng.randint(-20, 20))
    if kind < 0.9:
        return rng.uniform(-1000.0, 1000.0)
    return rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-300, 300)


def random_inputs(rng, first, second, extra, name):
    values = []
    for _ in range(first):
        values.append(random_value(rng, values))
    if second and rng.random() < 0.3:  # the same operand again, a zero's sign flipped at times
        values += [(-v if v == 0 and rng.random() < 0.5 else v) for v in values]
    else:
        for _ in range(second):
            values.append(random_value(rng, values))
    for _ in range(extra):
        values.append(random_value(rng, values))
    for _ in range(BOOLEAN_LAST.get(name, 0)):
        values[-1] = flag(rng.random() < 0.5)
    return values


def line(name, values):
    values = [float(v) for v in values]
    out = REFERENCES[name](*values)
    return f"{name} {' '.join(bits(v) for v in values)} = {' '.join(bits(v) for v in out)}"


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 139
    per_operation = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    rng = random.Random(seed)
    lines = []
    for name, values, stated in EDGE_CASES:
        result = REFERENCES[name](*[float(v) for v in values])
        if not stated(result):
            sys.exit(f"the reference of {name}{values} gives {result}")
        lines.append(line(name, values))
    for name, first, second, extra, _ in OPERATIONS:
        for _ in range(per_operation):
            lines.append(line(name, random_inputs(rng, first, second, extra, name)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
