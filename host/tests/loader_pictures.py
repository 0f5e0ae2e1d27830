#!/usr/bin/env python3
"""Writes the loader component's test pictures with PIL: picture.png and
picture.jpg, 300 x 150 px, a left-to-right ramp over a blue field."""
import os
import sys

from PIL import Image


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    picture = Image.new("RGB", (300, 150), (20, 40, 200))
    for x in range(300):
        for y in range(0, 150, 2):
            picture.putpixel((x, y), (x * 255 // 299, 120, 200))
    picture.save(os.path.join(out, "picture.png"), "PNG")
    picture.save(os.path.join(out, "picture.jpg"), "JPEG", quality=90)


if __name__ == "__main__":
    main()
