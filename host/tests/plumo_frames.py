#!/usr/bin/env python3
"""plumo's frames against independent renderings.

Usage: plumo_frames.py PLUMO SAMPLE.swf FRAMES.json frames_to_svg.py RSVG_CONVERT DJPEG FFMPEG WORKDIR

The sample: every frame plumo writes against rsvg-convert's rendering of the
SVG drawn from the generator's frame table. Interior pixels (a 3x3 block of
the reference within 2 of each other) may differ by INTERIOR; edge pixels by
EDGE, the bound of the player's 4x4 sampling at its high quality: a straight
edge through a pixel is placed to a quarter pixel in each direction, so the
covered area is off by at most a quarter of the pixel, plus the interior
difference. At most STRAYS pixels a frame may lie outside these bounds: a
one-pixel stroke on a pixel boundary is drawn on one whole pixel where the
reference splits it over two, and the gradient stroke's round end cap takes
its colour at the end of the ramp.

The mjpeg movie: each frame against djpeg's decoding of that frame's JPEG
bitmap, within 1 per channel.
"""
import json
import os
import struct
import subprocess
import sys

import numpy as np
from PIL import Image

INTERIOR = 4  # gradient ramps step in 256 colours, rsvg interpolates exactly
EDGE = 64 + INTERIOR  # a quarter of the pixel's coverage
STRAYS = 600  # 0.4 % of the 320 x 480 frame
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def channels_apart(a, b):
    """The largest channel difference of two images, pixel by pixel."""
    apart = np.abs(a.astype(np.int16) - b.astype(np.int16))
    return np.maximum(np.maximum(apart[..., 0], apart[..., 1]), apart[..., 2])


def interior_mask(e):
    """Pixels whose 3x3 block of the reference (cut at the image's border)
    lies within 2 of the pixel itself in every channel."""
    height, width, _ = e.shape
    widest = np.zeros((height, width), dtype=np.int16)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ys, yd = slice(max(0, dy), height + min(0, dy)), slice(max(0, -dy), height + min(0, -dy))
            xs, xd = slice(max(0, dx), width + min(0, dx)), slice(max(0, -dx), width + min(0, -dx))
            apart = channels_apart(e[ys, xs], e[yd, xd])
            widest[yd, xd] = np.maximum(widest[yd, xd], apart)
    return widest <= 2


def sample_bounds(expected):
    """Each pixel's bound of the channel difference against the reference image."""
    return np.where(interior_mask(np.asarray(expected)), INTERIOR, EDGE)


def compare_sample(actual, expected, name, bounds=None):
    """Holds the frame against the reference within its bounds (sample_bounds
    of the reference, made here when not given: a caller that holds many
    frames against one reference makes them once)."""
    check(actual.size == expected.size, "%s: size %s, not %s" % (name, actual.size, expected.size))
    if actual.size != expected.size:
        return
    a, e = np.asarray(actual), np.asarray(expected)
    difference = channels_apart(a, e)
    bound = sample_bounds(expected) if bounds is None else bounds
    ys, xs = np.nonzero(difference > bound)
    first = [(int(x), int(y), int(difference[y, x])) for y, x in zip(ys[:5], xs[:5])]
    check(len(ys) <= STRAYS, "%s: %d pixels outside the bounds, the first %s" % (name, len(ys), first))


def check_sample(plumo, movie, frames_path, helper_path, rsvg, workdir):
    out = os.path.join(workdir, "sample")
    check(subprocess.run([plumo, "--headless", "--out", out, movie]).returncode == 0, "plumo plays the sample")
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    svg = os.path.join(workdir, "svg")
    check(subprocess.run([sys.executable, helper_path, frames_path, svg]).returncode == 0, "the helper writes the frames")
    for n in range(1, len(table["frames"]) + 1):
        name = "frame-%04d" % n
        reference = os.path.join(svg, name + ".png")
        subprocess.run([rsvg, os.path.join(svg, name + ".svg"), "-o", reference], check=True)
        compare_sample(Image.open(os.path.join(out, name + ".png")).convert("RGB"),
                       Image.open(reference).convert("RGB"), name)


def jpeg_bitmaps(movie):
    """The JPEG data of the movie's DefineBitsJPEG2 tags, in file order."""
    with open(movie, "rb") as f:
        data = f.read()
    check(data[:3] == b"FWS", "ffmpeg writes an uncompressed movie")
    rect_bits = data[8] >> 3
    at = 8 + (5 + rect_bits * 4 + 7) // 8 + 4
    jpegs = []
    while at + 2 <= len(data):
        head = struct.unpack_from("<H", data, at)[0]
        code, length = head >> 6, head & 0x3F
        at += 2
        if length == 0x3F:
            length = struct.unpack_from("<I", data, at)[0]
            at += 4
        if code == 0:
            break
        if code == 21:
            body = data[at + 2:at + length]
            if body[:4] in (b"\xff\xd8\xff\xd9", b"\xff\xd9\xff\xd8"):  # an empty block before the image
                body = body[4:]
            jpegs.append(body)
        at += length
    return jpegs


def check_mjpeg(plumo, djpeg, ffmpeg, workdir):
    movie = os.path.join(workdir, "mj.swf")
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1",
                    "-c:v", "mjpeg", "-f", "swf", movie], check=True)
    out = os.path.join(workdir, "mjpeg")
    check(subprocess.run([plumo, "--headless", "--out", out, movie]).returncode == 0, "plumo plays the mjpeg movie")
    jpegs = jpeg_bitmaps(movie)
    check(len(jpegs) == 10, "ten video frames: %d" % len(jpegs))
    for n, jpeg in enumerate(jpegs, 1):
        name = "frame-%04d" % n
        source = os.path.join(workdir, name + ".jpg")
        with open(source, "wb") as f:
            f.write(jpeg)
        decoded = os.path.join(workdir, name + ".ppm")
        subprocess.run([djpeg, "-outfile", decoded, source], check=True)
        expected = Image.open(decoded).convert("RGB")
        actual = Image.open(os.path.join(out, name + ".png")).convert("RGB")
        check(actual.size == expected.size, "%s: size %s" % (name, actual.size))
        if actual.size == expected.size:
            worst = int(channels_apart(np.asarray(actual), np.asarray(expected)).max())
            check(worst <= 1, "%s: %d apart from djpeg" % (name, worst))


def main(plumo, movie, frames_path, helper_path, rsvg, djpeg, ffmpeg, workdir):
    os.makedirs(workdir, exist_ok=True)
    check_sample(plumo, movie, frames_path, helper_path, rsvg, workdir)
    check_mjpeg(plumo, djpeg, ffmpeg, workdir)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:9]))
