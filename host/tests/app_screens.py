#!/usr/bin/env python3
"""A screen of the application movie as the player drew it, against
rsvg-convert's rendering of the SVG that frames_to_svg.py draws from the
movie's frame table, within plumo_frames.py's tolerances.

Usage: app_screens.py FRAMES.json frames_to_svg.py RSVG_CONVERT FRAME ACTUAL.png WORKDIR [W H | focus X Y W H]

With W and H, each menu Button (the component clip, character 88) is drawn
as the component shows it: its up skin (Button_upSkin, character 87)
stretched through the skin's scaling grid to W x H pixels at the clip's
origin, in place of the clip's placeholder frame. With focus X Y W H,
focusRectSkin (character 7) is drawn over the frame as a component's focus
rectangle shows it: stretched through its scaling grid to W x H pixels with
its origin at X, Y."""
import json
import os
import subprocess
import sys

from PIL import Image

BUTTON_CLIP, UP_SKIN, FOCUS_SKIN = 88, 87, 7


def skinned(table, frame, size):
    """The frame's objects with each Button clip replaced by its up skin at the size."""
    out = []
    for obj in table["frames"][frame - 1]["objects"]:
        if obj["character"] == BUTTON_CLIP:
            obj = sized_skin(table, UP_SKIN, obj, obj["matrix"][4], obj["matrix"][5], size)
        out.append(obj)
    return out


# An object of the frame table placed plainly: no colour change, blend or clip.
PLAIN = {"depth": 0, "colorTransform": {"mult": [256, 256, 256, 256], "add": [0, 0, 0, 0]}, "blendMode": "normal",
         "clipDepth": 0, "ratio": 0}


def sized_skin(table, character, obj, tx, ty, size):
    """obj as the skin character stretched to W x H pixels, its origin at (tx, ty) twips."""
    skin = table["characters"][str(character)]
    x0, x1, y0, y1 = skin_bounds(skin)
    return dict(obj, character=character, kind="sprite", frame=0, grid=skin["grid"], objects=skin["objects"],
                matrix=[size[0] * 20 / (x1 - x0), 0, 0, size[1] * 20 / (y1 - y0), tx, ty])


def skin_bounds(skin):
    import frames_to_svg
    x0, y0, x1, y1 = frames_to_svg.objects_bounds(skin["objects"])
    return x0, x1, y0, y1


def main(frames_path, helper, rsvg, frame, actual_path, workdir, *size):
    sys.path.insert(0, os.path.dirname(os.path.abspath(helper)))
    import frames_to_svg
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import plumo_frames
    frame = int(frame)
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    objects = table["frames"][frame - 1]["objects"]
    if size and size[0] == "focus":
        x, y, w, h = [float(v) for v in size[1:5]]
        objects.append(sized_skin(table, FOCUS_SKIN, PLAIN, x * 20, y * 20, [w, h]))
    elif size:
        table["frames"][frame - 1]["objects"] = skinned(table, frame, [float(v) for v in size])
    os.makedirs(workdir, exist_ok=True)
    svg = os.path.join(workdir, "screen-%d.svg" % frame)
    reference = os.path.join(workdir, "screen-%d.png" % frame)
    with open(svg, "w", encoding="utf-8") as f:
        f.write(frames_to_svg.FrameWriter(table).frame(frame))
    subprocess.run([rsvg, svg, "-o", reference], check=True)
    plumo_frames.compare_sample(Image.open(actual_path).convert("RGB"), Image.open(reference).convert("RGB"),
                                "frame %d" % frame)
    for failure in plumo_frames.failures:
        print("FAILED:", failure)
    return 1 if plumo_frames.failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
