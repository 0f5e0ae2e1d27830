#!/usr/bin/env python3
"""A screen of the application movie as the player drew it, against
rsvg-convert's rendering of the SVG that frames_to_svg.py draws from the
movie's frame table, within plumo_frames.py's tolerances.

Usage: app_screens.py FRAMES.json frames_to_svg.py RSVG_CONVERT FRAME ACTUAL.png WORKDIR [--page K] [W H | focus X Y W H]

With W and H, each menu Button (the component clip, character 88) is drawn
as the component shows it: its up skin (Button_upSkin, character 87)
stretched through the skin's scaling grid to W x H pixels at the clip's
origin, in place of the clip's placeholder frame. With focus X Y W H,
focusRectSkin (character 7) is drawn over the frame as a component's focus
rectangle shows it: stretched through its scaling grid to W x H pixels with
its origin at X, Y.

With --page K, a day list (frames 3 to 14) is drawn with its page of day K
open: the month's detail clip on its frame K (the day's page shape, named
"month-N-page-K" in the manifest beside the table) at x 159.5 and the
clip's back button at x 258.05, as the detail view places them.

A stroke thinner than a pixel (the day lists' grid of hairlines) is drawn
as the player draws it: one pixel wide, on the pixel row or column its
line rounds to, where rsvg-convert would spread a tenth of a pixel over two."""
import json
import math
import os
import subprocess
import sys

from PIL import Image

BUTTON_CLIP, UP_SKIN, OVER_SKIN, FOCUS_SKIN = 88, 87, 77, 7
OPEN_CLIP_X, OPEN_BACK_X = 159.5, 258.05


def skinned(table, frame, size, over=None):
    """The frame's objects with each Button clip replaced by its up skin at the size (the one at
    the depth over by its over skin: the pointer over it)."""
    out = []
    for obj in table["frames"][frame - 1]["objects"]:
        if obj["character"] == BUTTON_CLIP:
            skin = OVER_SKIN if obj["depth"] == over else UP_SKIN
            obj = sized_skin(table, skin, obj, obj["matrix"][4], obj["matrix"][5], size)
        out.append(obj)
    return out


def pressed(table, objects, depth, shape):
    """The objects with the button at the depth in its down state: its one down record, the shape
    (a "...-pressed" of the manifest) unmoved, in place of its up records."""
    down = dict(PLAIN, depth=1, character=shape, matrix=[1, 0, 0, 1, 0, 0], kind="shape",
                shape=table["characters"][str(shape)]["shape"])
    return [dict(obj, objects=[down]) if obj["depth"] == depth and obj["kind"] == "button" else obj
            for obj in objects]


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


def manifest_roles(frames_path):
    """The manifest's characters by role ("month-1-page-5" -> its DefineShape's id)."""
    roles = {}
    with open(os.path.join(os.path.dirname(frames_path), "Tidewell.manifest"), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 4 and words[2] == "DefineShape":
                roles[words[3]] = int(words[1])
    return roles


def opened(table, frame, day, roles):
    """The day list's objects with the detail clip on the day's page and moved on stage with its button."""
    month = frame - 2
    objects = table["frames"][frame - 1]["objects"]
    page = roles["month-%d-page-%d" % (month, day)]
    clip = max(o["depth"] for o in objects if o["kind"] == "sprite")
    back = max(o["depth"] for o in objects)
    out = []
    for obj in objects:
        if obj["depth"] == clip:
            inner = [dict(o, character=page, shape=table["characters"][str(page)]["shape"]) if o["depth"] == 2 else o
                     for o in obj["objects"]]
            obj = dict(obj, objects=inner, frame=day - 1, matrix=obj["matrix"][:4] + [OPEN_CLIP_X * 20, obj["matrix"][5]])
        elif obj["depth"] == back:
            obj = dict(obj, matrix=obj["matrix"][:4] + [round(OPEN_BACK_X * 20), obj["matrix"][5]])
        out.append(obj)
    return out


def snapped(d):
    """A path of straight lines with each point on the centre of the pixel it rounds to."""
    words, out = d.replace("M", " M ").replace("L", " L ").split(), []
    for i in range(0, len(words), 3):
        if words[i] not in ("M", "L"):
            return d
        out += [words[i]] + ["%g" % ((round(float(v) / 20) + 0.5) * 20) for v in words[i + 1:i + 3]]
    return " ".join(out)


def hairlines(objects):
    """The objects with every untransformed shape's sub-pixel strokes made one pixel on whole pixels."""
    out = []
    for obj in objects:
        lines = obj.get("shape", {}).get("lines", [])
        if obj["kind"] == "shape" and lines and obj["matrix"][:4] == [1, 0, 0, 1] and all(l["width"] < 20 for l in lines):
            shape = dict(obj["shape"], lines=[dict(l, width=20) for l in lines],
                         paths=[dict(p, d=snapped(p["d"])) for p in obj["shape"]["paths"]])
            obj = dict(obj, shape=shape)
        out.append(obj)
    return out


def reference(frames_path, table, helper, rsvg, frame, workdir, size=None, page=None, focus=None, down=None,
              over=None):
    """rsvg-convert's PNG of the screen (the frame, the menu's Buttons at the size and the one at the
    depth over in its over skin, the page of a day open, the button at a depth in its down state
    showing a shape, down = (depth, role of the shape in the manifest), a focus rectangle X, Y, W, H
    over it)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(helper)))
    import frames_to_svg
    table = dict(table, frames=list(table["frames"]))
    objects = table["frames"][frame - 1]["objects"]
    if size:
        objects = skinned(table, frame, size, over)
    if page:
        objects = opened(table, frame, page, manifest_roles(frames_path))
    if down:
        objects = pressed(table, objects, down[0], manifest_roles(frames_path)[down[1]])
    if focus:
        x, y, w, h = focus
        objects = objects + [sized_skin(table, FOCUS_SKIN, PLAIN, x * 20, y * 20, [w, h])]
    table["frames"][frame - 1] = dict(table["frames"][frame - 1], objects=hairlines(objects))
    os.makedirs(workdir, exist_ok=True)
    stem = os.path.join(workdir, "screen-%d%s%s%s" % (frame, "-page-%d" % page if page else "",
                                                      "-down-%d" % down[0] if down else "",
                                                      "-over-%d" % over if over else ""))
    with open(stem + ".svg", "w", encoding="utf-8") as f:
        f.write(frames_to_svg.FrameWriter(table).frame(frame))
    subprocess.run([rsvg, stem + ".svg", "-o", stem + ".png"], check=True)
    return Image.open(stem + ".png").convert("RGB")


def main(frames_path, helper, rsvg, frame, actual_path, workdir, *rest):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import plumo_frames
    rest = list(rest)
    page = None
    if rest[:1] == ["--page"]:
        page, rest = int(rest[1]), rest[2:]
    focus = None
    if rest[:1] == ["focus"]:
        focus, rest = [float(v) for v in rest[1:5]], rest[5:]
    frame = int(frame)
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    expected = reference(frames_path, table, helper, rsvg, frame, workdir, [float(v) for v in rest] or None, page,
                         focus)
    plumo_frames.compare_sample(Image.open(actual_path).convert("RGB"), expected, "frame %d" % frame)
    for failure in plumo_frames.failures:
        print("FAILED:", failure)
    return 1 if plumo_frames.failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
