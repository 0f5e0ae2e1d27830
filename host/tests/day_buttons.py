#!/usr/bin/env python3
"""A day list's day buttons in their up state, as the player drew them,
against ImageMagick's composition of the movie's own bitmaps: the day
list's background (its JPEG, decoded by ImageMagick), the grid of
hairlines one pixel wide on the pixels its lines round to, and each day
button's up-state bitmap (zlib-compressed in the movie, decoded here) at
the placement the frame table gives, on the whole pixel the player draws
a bitmap of scale 1 on. Each button's rectangle must match within 1 per
channel away from edges (pixels whose 3 x 3 neighbourhood in the
composition lies within 2).

check(swf, table, frame, actual, workdir, convert, frames_to_svg.py) returns the failures."""
import functools
import os
import struct
import subprocess
import sys
import zlib

import numpy as np
from PIL import Image

DEFINE_BITS_JPEG3, DEFINE_BITS_LOSSLESS2 = 35, 36


@functools.lru_cache(maxsize=None)
def bitmap_tags(path):
    """The movie's bitmap tags by character id: (tag code, body), read once a path."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:3] != b"FWS":
        raise ValueError("%s is not an uncompressed movie" % path)
    bits = data[8] >> 3
    pos = 8 + (5 + 4 * bits + 7) // 8 + 4
    tags = {}
    while pos + 2 <= len(data):
        (word,) = struct.unpack_from("<H", data, pos)
        pos += 2
        code, length = word >> 6, word & 0x3F
        if length == 0x3F:
            (length,) = struct.unpack_from("<I", data, pos)
            pos += 4
        if code in (DEFINE_BITS_JPEG3, DEFINE_BITS_LOSSLESS2):
            tags[struct.unpack_from("<H", data, pos)[0]] = (code, data[pos:pos + length])
        if code == 0:
            break
        pos += length
    return tags


def premultiplied_argb(body):
    """A 32-bit lossless bitmap's pixels as the tag holds them: premultiplied ARGB, as floats."""
    _, form, width, height = struct.unpack_from("<HBHH", body, 0)
    if form != 5:
        raise ValueError("bitmap format %d" % form)
    return np.frombuffer(zlib.decompress(body[7:]), np.uint8).reshape(height, width, 4).astype(np.float64)


def lossless_rgba(body):
    """A 32-bit lossless bitmap's pixels as straight RGBA."""
    argb = premultiplied_argb(body)
    alpha = argb[:, :, 0]
    scale = np.where(alpha > 0, 255.0 / np.maximum(alpha, 1), 0)
    rgb = np.clip(np.rint(argb[:, :, 1:4] * scale[:, :, None]), 0, 255)
    return np.dstack([rgb, alpha]).astype(np.uint8)


def jpeg_bytes(body):
    """The JPEG stream of a JPEG bitmap with an alpha plane."""
    (size,) = struct.unpack_from("<I", body, 2)
    return body[6:6 + size]


def is_day_button(obj):
    """Day K's button stands at depth 2K + 1 (the detail clip's back button lies deeper than day 31's)."""
    return obj["kind"] == "button" and obj["depth"] % 2 == 1 and 3 <= obj["depth"] <= 2 * 31 + 1


def fill_bitmap(obj):
    """The bitmap and the twips offset of a shape object's one bitmap fill."""
    fill = obj["shape"]["fills"][0]
    return fill["bitmap"], fill["matrix"][4], fill["matrix"][5]


def check(swf, table, frame, actual_path, workdir, convert, helper):
    sys.path.insert(0, os.path.dirname(os.path.abspath(helper)))
    import frames_to_svg
    os.makedirs(workdir, exist_ok=True)
    tags = bitmap_tags(swf)
    objects = table["frames"][frame - 1]["objects"]
    background = next(o for o in objects if o["depth"] == 1)
    grid = next(o for o in objects if o["depth"] == 2)
    stem = os.path.join(workdir, "day-buttons-%d" % frame)
    bitmap, _, _ = fill_bitmap(background)
    with open(stem + "-background.jpg", "wb") as f:
        f.write(jpeg_bytes(tags[bitmap][1]))
    command = [convert, stem + "-background.jpg", "+antialias", "-fill", "none", "-stroke",
               "rgb(%d,%d,%d)" % tuple(grid["shape"]["lines"][0]["color"][:3]), "-strokewidth", "1"]
    for path in grid["shape"]["paths"]:
        words = path["d"].replace("M", " ").replace("L", " ").split()
        x0, y0, x1, y1 = (round(float(v) / 20) for v in words)
        command += ["-draw", "line %d,%d %d,%d" % (x0, y0, x1, y1)]
    buttons = []
    for obj in objects:
        if not is_day_button(obj):
            continue
        up = obj["objects"][0]
        bitmap, fx, fy = fill_bitmap(up)
        if tags[bitmap][0] != DEFINE_BITS_LOSSLESS2:
            continue
        x, y = round((obj["matrix"][4] + fx) / 20), round((obj["matrix"][5] + fy) / 20)
        png = "%s-up-%d.png" % (stem, bitmap)
        Image.fromarray(lossless_rgba(tags[bitmap][1]), "RGBA").save(png)
        command += [png, "-geometry", "%+d%+d" % (x, y), "-composite"]
        buttons.append((x, y) + Image.open(png).size)
    command.append(stem + "-expected.png")
    # What the list places over its day buttons (the month's title) is not
    # composed: its bounds, a pixel wider, are left out.
    actual = np.asarray(Image.open(actual_path).convert("RGB")).astype(int)
    covered = np.zeros(actual.shape[:2], bool)
    for obj in objects:
        if obj["depth"] > 2 and not is_day_button(obj):
            box = frames_to_svg.objects_bounds([obj])
            if box:
                x0, y0, x1, y1 = (int(v // 20) for v in box)
                covered[max(y0 - 1, 0):max(y1 + 2, 0), max(x0 - 1, 0):max(x1 + 2, 0)] = True
    subprocess.run(command, check=True)
    expected = np.asarray(Image.open(stem + "-expected.png").convert("RGB")).astype(int)
    failures = []
    for x, y, w, h in buttons:
        e, a = expected[y:y + h, x:x + w], actual[y:y + h, x:x + w]
        padded = np.pad(e, ((1, 1), (1, 1), (0, 0)), mode="edge")
        low, high = padded[1:-1, 1:-1].copy(), padded[1:-1, 1:-1].copy()
        for dy in (0, 1, 2):
            for dx in (0, 1, 2):
                window = padded[dy:dy + h, dx:dx + w]
                low, high = np.minimum(low, window), np.maximum(high, window)
        flat = (high - low).max(axis=2) <= 2
        apart = np.abs(e - a).max(axis=2)
        bad = np.argwhere(flat & (apart > 1) & ~covered[y:y + h, x:x + w])
        if len(bad):
            py, px = bad[0]
            failures.append("frame %d: the button at %d, %d: %d interior pixels apart, the first at %d, %d by %d"
                            % (frame, x, y, len(bad), x + px, y + py, apart[py, px]))
    if len(buttons) not in (29, 30, 31):
        failures.append("frame %d: %d day buttons composed" % (frame, len(buttons)))
    return failures
