#!/usr/bin/env python3
"""An open day page as the player drew it against the page's own bitmaps,
decoded here from the movie's bytes (zlib for the page's lossless bitmap,
PIL for the page background's JPEG): the day's picture composed over the
background in premultiplied form, as the detail clip stacks them, and
sampled as the stage sees the clip at x 159.5, y 239.5: half a pixel off
the grid both ways, so each stage pixel is the mean of the 2 x 2 bitmap
pixels around it. The stage but its outer pixel ring and the open back
button's bounds must lie within 1 per channel, but for at most STRAYS
pixels within 2 (the two bilinear stages round apart).

check(swf, table, manifest roles, frame, day, actual) returns the failures.

Usage: day_pages.py FRAMES.json LISTING (lines "FRAME DAY ACTUAL.png")"""
import functools
import io
import zlib

import numpy as np
from PIL import Image

import day_buttons

CLIP_X, CLIP_Y = 3190, 4790  # twips: the open clip's origin
BACK_BOUNDS = (196, 413)  # the open back button (197 to 320 across, 414 down), a pixel wider
STRAYS = 100


@functools.lru_cache(maxsize=None)
def jpeg_opaque(body):
    """A JPEG bitmap's pixels, and whether its alpha plane is all opaque."""
    jpeg = day_buttons.jpeg_bytes(body)
    rgb = np.asarray(Image.open(io.BytesIO(jpeg)).convert("RGB")).astype(np.float32)
    alpha = np.frombuffer(zlib.decompress(body[6 + len(jpeg):]), np.uint8)
    return rgb, bool((alpha == 255).all())


@functools.lru_cache(maxsize=None)
def background_means(body, bx, by, height, width):
    """The page background on a stage one pixel larger, and its 2 x 2 means; whether it is opaque."""
    rgb, opaque = jpeg_opaque(body)
    stage_bg = np.zeros((height + 1, width + 1, 3), np.float32)
    h, w = rgb.shape[:2]
    stage_bg[by:by + h, bx:bx + w] = rgb[:height + 1 - by, :width + 1 - bx]
    return stage_bg, mean4(stage_bg), opaque


def mean4(x):
    out = x.copy()
    out[:-1, :-1] = (x[:-1, :-1] + x[1:, :-1] + x[:-1, 1:] + x[1:, 1:]) / 4
    return out


def check(swf, table, roles, frame, day, actual_path):
    tags = day_buttons.bitmap_tags(swf)
    month = frame - 2
    objects = table["frames"][frame - 1]["objects"]
    clip = next(o for o in objects if o["kind"] == "sprite")
    background = next(o for o in clip["objects"] if o["depth"] == 1)
    page = table["characters"][str(roles["month-%d-page-%d" % (month, day)])]
    name = "frame %d, day %d" % (frame, day)
    actual = np.asarray(Image.open(actual_path).convert("RGB")).astype(np.int16)
    height, width = actual.shape[:2]

    def placed(fill_owner):
        fill = fill_owner["shape"]["fills"][0]
        # The composed pixel of a bitmap's first: its left edge falls half into the stage pixel before.
        return fill["bitmap"], int((CLIP_X + fill["matrix"][4]) // 20) + 1, int((CLIP_Y + fill["matrix"][5]) // 20) + 1

    bitmap, bx, by = placed(background)
    stage_bg, background_mean, opaque = background_means(tags[bitmap][1], bx, by, height, width)
    if not opaque:
        return ["%s: the page background is not opaque" % name]
    # The page changes the pixels whose 2 x 2 means reach it: rows py - 1 to
    # py + h - 1, columns px - 1 to px + w - 1.
    bitmap, px, py = placed(page)
    argb = day_buttons.premultiplied_argb(tags[bitmap][1])
    h, w = argb.shape[:2]
    colour, alpha = np.zeros((h + 2, w + 2, 3), np.float32), np.zeros((h + 2, w + 2), np.float32)
    colour[1:h + 1, 1:w + 1], alpha[1:h + 1, 1:w + 1] = argb[:, :, 1:4], argb[:, :, 0]
    under = stage_bg[py - 1:py + h + 1, px - 1:px + w + 1]
    local = mean4(colour) + mean4(under) * (255 - mean4(alpha))[:, :, None] / 255
    expected = background_mean.copy()
    expected[py - 1:py + h, px - 1:px + w] = local[:h + 1, :w + 1]
    # Stage pixel i is the mean of the composed pixels i and i + 1.
    expected = np.rint(expected[:height, :width]).astype(np.int16)
    apart = np.abs(actual - expected).max(axis=2)
    keep = np.zeros(apart.shape, bool)
    keep[1:-1, 1:-1] = True
    keep[BACK_BOUNDS[1]:, BACK_BOUNDS[0]:] = False
    failures = []
    if apart[keep].max() > 2 or (apart[keep] > 1).sum() > STRAYS:
        ys, xs = np.nonzero(keep & (apart > 1))
        failures.append("%s: %d pixels more than 1 apart (most %d), the first at %d, %d"
                        % (name, len(ys), apart[keep].max(), xs[0], ys[0]))
    return failures


def main(frames_path, listing):
    """Checks each line "FRAME DAY ACTUAL.png" of the listing; the movie lies beside the frame table."""
    import json
    import os
    import app_screens
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    roles = app_screens.manifest_roles(frames_path)
    swf = os.path.join(os.path.dirname(frames_path), "Tidewell.swf")
    failures, pages = [], 0
    with open(listing, encoding="utf-8") as f:
        for line in f:
            frame, day, actual = line.split()
            failures += check(swf, table, roles, int(frame), int(day), actual)
            pages += 1
    for failure in failures:
        print("FAILED:", failure)
    print("%d pages, %d failures" % (pages, len(failures)))
    return 1 if failures or not pages else 0


if __name__ == "__main__":
    import sys
    sys.exit(main(*sys.argv[1:]))
