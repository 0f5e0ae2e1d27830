#!/usr/bin/env python3
"""Writes the loader component's test pictures with PIL: picture.png and
picture.jpg, 300 x 150 px, a left-to-right ramp over a blue field; and the
tile list's tiles, tile-0.png to tile-8.png, 24 x 24 px of one colour each
(TILE_COLOURS), so a tile scaled by a whole factor has no mixed pixels."""
import os
import sys

from PIL import Image

TILE_COLOURS = [(200, 40, 40), (40, 160, 60), (40, 70, 200), (230, 180, 30), (150, 50, 170),
                (30, 170, 180), (240, 120, 20), (90, 90, 90), (120, 200, 80)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    picture = Image.new("RGB", (300, 150), (20, 40, 200))
    for x in range(300):
        for y in range(0, 150, 2):
            picture.putpixel((x, y), (x * 255 // 299, 120, 200))
    picture.save(os.path.join(out, "picture.png"), "PNG")
    picture.save(os.path.join(out, "picture.jpg"), "JPEG", quality=90)
    for n, colour in enumerate(TILE_COLOURS):
        Image.new("RGB", (24, 24), colour).save(os.path.join(out, "tile-%d.png" % n), "PNG")


if __name__ == "__main__":
    main()
