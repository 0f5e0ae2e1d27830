#!/usr/bin/env python3
"""The sample's frame table holds what the movie shows, and its SVG renders.

Usage: sample_frame_table.py FRAMES.json frames_to_svg.py RSVG_CONVERT WORKDIR
"""
import json
import os
import subprocess
import sys

from PIL import Image

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def walk(objects):
    for obj in objects:
        yield obj
        if obj["kind"] == "sprite":
            yield from walk(obj["objects"])


def main(frames_path, helper_path, rsvg, workdir):
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    frames = table["frames"]
    check(len(frames) == 48, "48 frames")
    check(table["stage"] == [0, 6400, 0, 9600], "a 320 x 480 stage")

    first = list(walk(frames[0]["objects"]))
    kinds = {o["kind"] for o in first}
    check(kinds == {"shape", "morph", "sprite"}, "shapes, a morph and a sprite: %s" % kinds)
    check(any(o["blendMode"] == "multiply" for o in first), "a multiply layer")
    clips = [o for o in first if o["clipDepth"]]
    check([(o["depth"], o["clipDepth"]) for o in clips] == [(2, 4)], "depth 2 clips depths 3 and 4")
    shapes = [o["shape"] for o in first if "shape" in o]
    fills = [f for s in shapes for f in s["fills"]] + [l["fill"] for s in shapes for l in s["lines"] if "fill" in l]
    types = {(f["type"], f.get("spread")) for f in fills}
    for wanted in [("solid", None), ("bitmap", None), ("linear", "pad"), ("linear", "repeat"),
                   ("radial", "reflect")]:
        check(wanted in types, "a %s fill%s" % wanted)
    check(any(f.get("focal") == 0.5 for f in fills), "a focal gradient at 0.5")
    check(any("fill" in l for s in shapes for l in s["lines"]), "a fill-styled stroke")
    check(any(l["join"] == "miter" and l["miterLimit"] == 4 for s in shapes for l in s["lines"]),
          "a miter join of limit 4")
    bitmaps = table["bitmaps"].values()
    check(sorted(("jpeg" in b, "rgba" in b) for b in bitmaps) == [(False, True), (True, False)],
          "one lossless and one JPEG bitmap")

    # The morph runs from ratio 0 to 65535, its path from the start square to the end slab.
    morphs = [[o for o in frame["objects"] if o["kind"] == "morph"][0] for frame in (frames[0], frames[-1])]
    check([m["ratio"] for m in morphs] == [0, 65535], "the morph's ratios")
    check(morphs[0]["shape"]["paths"][0]["d"] == "M0 0 L1200 0 L1200 1200 L0 1200 L0 0", "the start square")
    check(morphs[1]["shape"]["paths"][0]["d"] == "M-800 400 L2000 400 L2000 1000 L-800 1000 L-800 400",
          "the end slab")
    check(morphs[1]["shape"]["lines"][0]["width"] == 100, "the end stroke's width")
    # The sprite shows its first frame when placed and loops over its two.
    sprite_frames = [[o for o in frame["objects"] if o["kind"] == "sprite"][0]["frame"] for frame in frames[:4]]
    check(sprite_frames == [0, 1, 0, 1], "the sprite's frames: %s" % sprite_frames)
    # The panel fades by its colour transform; the moving layers move.
    panel = [[o for o in frame["objects"] if o["depth"] == 1][0] for frame in (frames[0], frames[-1])]
    check([p["colorTransform"]["mult"][3] for p in panel] == [256, 256 - 47 * 3], "the panel's fade")
    check(frames[0]["objects"][6]["matrix"] != frames[1]["objects"][6]["matrix"], "the sprite moves")

    # Frame 1 as SVG, rendered at the stage's size.
    os.makedirs(workdir, exist_ok=True)
    check(subprocess.run([sys.executable, helper_path, frames_path, workdir, "1"]).returncode == 0, "the helper writes frame 1")
    svg = os.path.join(workdir, "frame-0001.svg")
    png = os.path.join(workdir, "frame-0001.png")
    subprocess.run([rsvg, svg, "-o", png], check=True)
    image = Image.open(png).convert("RGBA")
    check(image.size == (320, 480), "frame 1 renders at 320 x 480: %s" % (image.size,))
    pixels = [
        ((5, 5), (236, 240, 248), "the background"),
        ((25, 135), (255, 220, 120), "the panel's fill"),
        ((70, 210), (40, 160, 90), "the stripe inside the clip layer"),
        ((30, 210), (236, 240, 248), "the stripe clipped away"),
    ]
    for (x, y), rgb, what in pixels:
        got = image.getpixel((x, y))[:3]
        check(max(abs(a - b) for a, b in zip(got, rgb)) <= 1, "%s at (%d, %d): %s" % (what, x, y, got))

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
