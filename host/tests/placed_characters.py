#!/usr/bin/env python3
"""Characters of the application movie's frame table placed over a frame the
player drew without them, against the player's frame with them, within
plumo_frames.py's tolerances.

Usage: placed_characters.py FRAMES.json frames_to_svg.py RSVG_CONVERT UNDER.png ACTUAL.png WORKDIR
                            [ID A B C D TX TY]...
Each placement is a character of the table under the matrix (A to D as
numbers, TX and TY in twips), drawn in the order given by frames_to_svg.py's
writer on no background at the stage's size. In place of a character ID,
picture=PATH places a PNG file at its pixel size (20 twips a pixel, drawn
unsmoothed) and band=ALPHA a white square of one pixel at that opacity, each
under its matrix, in the same order. rsvg-convert draws that SVG,
its pixels go over UNDER.png, and the result is held against ACTUAL.png
with plumo_frames.py's interior and edge bounds, no pixel outside them.
"""
import base64
import json
import os
import subprocess
import sys

from PIL import Image


def placed_picture(path, matrix):
    with open(path, "rb") as f:
        data = f.read()
    width, height = Image.open(path).size
    return ('<image transform="%s" width="%d" height="%d" image-rendering="optimizeSpeed" preserveAspectRatio="none"'
            ' href="data:image/png;base64,%s"/>' % (matrix, width * 20, height * 20, base64.b64encode(data).decode()))


def placements_svg(frames_to_svg, table, rest):
    writer = frames_to_svg.FrameWriter(table)
    parts = []
    for i in range(0, len(rest), 7):
        what, numbers = rest[i], [float(v) for v in rest[i + 1:i + 7]]
        if what.startswith("picture="):
            parts.append(placed_picture(what[len("picture="):], frames_to_svg.matrix_attr(numbers)))
            continue
        if what.startswith("band="):
            parts.append('<rect transform="%s" width="20" height="20" fill="#ffffff" fill-opacity="%s"/>'
                         % (frames_to_svg.matrix_attr(numbers), float(what[len("band="):])))
            continue
        placed = dict(table["characters"][what])
        placed.update({"depth": i // 7 + 1, "character": int(what), "matrix": numbers,
                       "colorTransform": {"mult": [256, 256, 256, 256], "add": [0, 0, 0, 0]},
                       "blendMode": "normal", "clipDepth": 0, "ratio": 0})
        parts.append("".join(writer.objects([placed], [])))
    body = "".join(parts)
    x0, x1, y0, y1 = table["stage"]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%d %d %d %d">'
            '<defs>%s</defs>%s</svg>\n' % ((x1 - x0) // 20, (y1 - y0) // 20, x0, y0, x1 - x0, y1 - y0,
                                          "".join(writer.defs), body))


def main(argv):
    if len(argv) < 7 or (len(argv) - 7) % 7:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        return 2
    frames_path, helper, rsvg, under_path, actual_path, workdir = argv[1:7]
    sys.path.insert(0, os.path.dirname(os.path.abspath(helper)))
    import frames_to_svg
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import plumo_frames
    # Fills only, no one-pixel strokes or round caps: every pixel within the bounds.
    plumo_frames.STRAYS = 0
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    os.makedirs(workdir, exist_ok=True)
    svg = os.path.join(workdir, "placed.svg")
    drawn = os.path.join(workdir, "placed.png")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(placements_svg(frames_to_svg, table, argv[7:]))
    subprocess.run([rsvg, svg, "-o", drawn], check=True)
    under = Image.open(under_path).convert("RGBA")
    expected = Image.alpha_composite(under, Image.open(drawn).convert("RGBA"))
    expected.convert("RGB").save(os.path.join(workdir, "expected.png"))
    plumo_frames.compare_sample(Image.open(actual_path).convert("RGB"), expected.convert("RGB"), "placed")
    for failure in plumo_frames.failures:
        print("FAILED:", failure)
    return 1 if plumo_frames.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
