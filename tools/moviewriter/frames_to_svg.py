#!/usr/bin/env python3
"""Turns a movie's frame table (tools/moviewriter/FrameTable.h) into one SVG a frame.

Usage: frames_to_svg.py FRAMES.json OUTDIR [FRAME ...]
writes OUTDIR/frame-0001.svg onward (all frames, or the 1-based frames named).

The SVG works in twips (the viewBox is the stage rectangle) at one pixel per 20
twips. Each object is a group with its matrix; a clip layer becomes a clipPath
around the groups of the depths it clips; multiply is mix-blend-mode; gradients
are userSpaceOnUse over the format's square of 32768 twips with their spread;
bitmaps are patterns of embedded PNG or JPEG images, a JPEG with an alpha plane
made a PNG (PIL decodes it). Colour transforms are applied to the colours of
solid fills, gradient stops and strokes, composed down through sprites; bitmaps
keep their pixels (no movie drawn so transforms one). A button shows its up
state. A sprite with a scaling grid under a matrix without rotation is drawn in
nine parts, each clipped to its cell of the grid: the corners keep their size,
the edges stretch along their edge and the centre both ways.
"""
import base64
import json
import os
import struct
import sys
import zlib

GRADIENT_HALF = 16384  # the gradient square spans -16384 to 16384 twips


def png_bytes(width, height, rgba):
    """A PNG of 8-bit RGBA rows, as the image of a lossless bitmap."""
    raw = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def transform_color(color, transforms):
    """RGBA through the colour transforms, innermost first: c * mult / 256 + add, clamped."""
    r, g, b, a = color
    for cx in transforms:
        mult, add = cx["mult"], cx["add"]
        r, g, b, a = (max(0, min(255, (v * m >> 8) + d)) for v, m, d in zip((r, g, b, a), mult, add))
    return r, g, b, a


def jpeg_with_alpha(jpeg, alpha, width, height):
    """A PNG of the JPEG's pixels with the alpha plane (width x height bytes)."""
    import io
    from PIL import Image
    image = Image.open(io.BytesIO(jpeg)).convert("RGB")
    image.putalpha(Image.frombytes("L", (width, height), alpha))
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def grey_plane(png):
    """The bytes of a grey PNG's pixels."""
    import io
    from PIL import Image
    return Image.open(io.BytesIO(png)).convert("L").tobytes()


def image_href(bitmap):
    """The data URL of a bitmap of the table."""
    w, h = bitmap["width"], bitmap["height"]
    if "jpeg" in bitmap:
        jpeg = bytes.fromhex(bitmap["jpeg"])
        if "alpha" in bitmap or "alphaPng" in bitmap:
            alpha = (bytes.fromhex(bitmap["alpha"]) if "alpha" in bitmap
                     else grey_plane(base64.b64decode(bitmap["alphaPng"])))
            return "data:image/png;base64," + base64.b64encode(jpeg_with_alpha(jpeg, alpha, w, h)).decode()
        return "data:image/jpeg;base64," + base64.b64encode(jpeg).decode()
    if "png" in bitmap:
        return "data:image/png;base64," + bitmap["png"]
    return "data:image/png;base64," + base64.b64encode(png_bytes(w, h, bytes.fromhex(bitmap["rgba"]))).decode()


def path_points(d):
    """The points of a path's "M x y L x y Q cx cy x y" text, control points included."""
    numbers = [float(t) for t in d.replace("M", " ").replace("L", " ").replace("Q", " ").split()]
    return list(zip(numbers[0::2], numbers[1::2]))


def apply(m, x, y):
    a, b, c, d, tx, ty = m
    return a * x + c * y + tx, b * x + d * y + ty


def objects_bounds(objects):
    """The bounds (x0, y0, x1, y1) of objects' paths in their parent's space, or None."""
    box = None
    for obj in objects:
        if obj["kind"] in ("sprite", "button"):
            inner = objects_bounds(obj["objects"])
            points = [] if inner is None else [(inner[0], inner[1]), (inner[2], inner[1]), (inner[0], inner[3]),
                                               (inner[2], inner[3])]
        else:
            points = [p for path in obj["shape"]["paths"] for p in path_points(path["d"])]
        for x, y in (apply(obj["matrix"], px, py) for px, py in points):
            box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return box


def grid_cells(low, high, grid_low, grid_high, scale):
    """The three cells along one axis: (from, to, factor, offset), a point p of the cell drawn at
    factor * p + offset: the two outer cells unscaled, the middle one filling what is left."""
    outer = (grid_low - low) + (high - grid_high)
    middle = (scale * (high - low) - outer) / (grid_high - grid_low)
    return [(low, grid_low, 1.0, scale * low - low),
            (grid_low, grid_high, middle, scale * low + (grid_low - low) - grid_low * middle),
            (grid_high, high, 1.0, scale * high - high)]


def matrix_attr(m):
    return "matrix(%.9g %.9g %.9g %.9g %.9g %.9g)" % tuple(m)


class FrameWriter:
    def __init__(self, table):
        self.table = table
        self.defs = []
        self.next_id = 0
        self.hrefs = {}

    def new_id(self, prefix):
        self.next_id += 1
        return "%s%d" % (prefix, self.next_id)

    def paint(self, fill, transforms):
        """An SVG paint (and its opacity) for a fill style; defs gain gradients and patterns."""
        kind = fill["type"]
        if kind == "solid":
            r, g, b, a = transform_color(fill["color"], transforms)
            return "rgb(%d,%d,%d)" % (r, g, b), a / 255.0
        if kind == "bitmap":
            bitmap = self.table["bitmaps"][str(fill["bitmap"])]
            w, h = bitmap["width"], bitmap["height"]
            href = self.hrefs.get(fill["bitmap"])
            if href is None:
                href = self.hrefs[fill["bitmap"]] = image_href(bitmap)
            ident = self.new_id("p")
            rendering = "" if fill["smoothed"] else ' image-rendering="optimizeSpeed"'
            self.defs.append(
                '<pattern id="%s" patternUnits="userSpaceOnUse" width="%d" height="%d" patternTransform="%s">'
                '<image width="%d" height="%d"%s href="%s"/></pattern>'
                % (ident, w, h, matrix_attr(fill["matrix"]), w, h, rendering, href))
            return "url(#%s)" % ident, 1.0
        ident = self.new_id("g")
        stops = []
        for ratio, color in fill["stops"]:
            r, g, b, a = transform_color(color, transforms)
            stops.append('<stop offset="%.6g" stop-color="rgb(%d,%d,%d)" stop-opacity="%.6g"/>'
                         % (ratio / 255.0, r, g, b, a / 255.0))
        # The square's half side goes into the matrix and the gradient runs over -1..1: librsvg
        # loses gradient strokes whose coordinates are large and whose matrix is small.
        a, b, c, d, tx, ty = fill["matrix"]
        unit = [a * GRADIENT_HALF, b * GRADIENT_HALF, c * GRADIENT_HALF, d * GRADIENT_HALF, tx, ty]
        common = ('id="%s" gradientUnits="userSpaceOnUse" gradientTransform="%s" spreadMethod="%s" '
                  'color-interpolation="%s"' % (ident, matrix_attr(unit), fill["spread"], fill["interpolation"]))
        if kind == "linear":
            self.defs.append('<linearGradient %s x1="-1" y1="0" x2="1" y2="0">%s</linearGradient>'
                             % (common, "".join(stops)))
        else:
            self.defs.append('<radialGradient %s cx="0" cy="0" r="1" fx="%.6g" fy="0">%s</radialGradient>'
                             % (common, fill["focal"], "".join(stops)))
        return "url(#%s)" % ident, 1.0

    def shape_paths(self, shape, transforms, transform=None):
        """The shape's runs as path elements: filled runs first, strokes over them."""
        extra = ' transform="%s"' % matrix_attr(transform) if transform else ""
        out = []
        for path in shape["paths"]:
            if path["fill"]:
                paint, opacity = self.paint(shape["fills"][path["fill"] - 1], transforms)
                out.append('<path d="%s" fill="%s" fill-opacity="%.6g" fill-rule="evenodd"%s/>'
                           % (path["d"], paint, opacity, extra))
        for path in shape["paths"]:
            if path["line"]:
                line = shape["lines"][path["line"] - 1]
                if "fill" in line:
                    paint, opacity = self.paint(line["fill"], transforms)
                else:
                    r, g, b, a = transform_color(line["color"], transforms)
                    paint, opacity = "rgb(%d,%d,%d)" % (r, g, b), a / 255.0
                cap = {"none": "butt"}.get(line["startCap"], line["startCap"])
                out.append('<path d="%s" fill="none" stroke="%s" stroke-opacity="%.6g" stroke-width="%d" '
                           'stroke-linecap="%s" stroke-linejoin="%s" stroke-miterlimit="%.6g"%s/>'
                           % (path["d"], paint, opacity, max(line["width"], 20), cap, line["join"],
                              max(line["miterLimit"], 1.0), extra))
        return out

    def clip_paths(self, obj, transforms):
        """The clip layer's outline as paths for a clipPath (shapes only, no groups inside)."""
        return [p for p in self.shape_paths(obj["shape"], transforms, obj["matrix"]) if 'fill="none"' not in p]

    def objects(self, objects, transforms):
        out = []
        i = 0
        while i < len(objects):
            obj = objects[i]
            if obj["clipDepth"]:
                ident = self.new_id("c")
                self.defs.append('<clipPath id="%s" clipPathUnits="userSpaceOnUse">%s</clipPath>'
                                 % (ident, "".join(self.clip_paths(obj, transforms))))
                j = i + 1
                while j < len(objects) and objects[j]["depth"] <= obj["clipDepth"]:
                    j += 1
                out.append('<g clip-path="url(#%s)">%s</g>' % (ident, "".join(self.objects(objects[i + 1:j],
                                                                                          transforms))))
                i = j
                continue
            out.append(self.object(obj, transforms))
            i += 1
        return out

    def gridded(self, obj, inner):
        """The sprite in nine parts under its matrix's scale, or None when it has no grid to apply."""
        a, b, c, d, tx, ty = obj["matrix"]
        bounds = objects_bounds(obj["objects"])
        if "grid" not in obj or b or c or bounds is None:
            return None
        gx0, gx1, gy0, gy1 = obj["grid"]
        x0, y0, x1, y1 = bounds
        if not (x0 < gx0 < gx1 < x1 and y0 < gy0 < gy1 < y1):
            return None
        body = "".join(self.objects(obj["objects"], inner))
        parts = []
        for cx0, cx1, sx, ox in grid_cells(x0, x1, gx0, gx1, a):
            for cy0, cy1, sy, oy in grid_cells(y0, y1, gy0, gy1, d):
                ident = self.new_id("c")
                self.defs.append('<clipPath id="%s" clipPathUnits="userSpaceOnUse"><rect x="%.9g" y="%.9g" '
                                 'width="%.9g" height="%.9g"/></clipPath>' % (ident, cx0, cy0, cx1 - cx0, cy1 - cy0))
                parts.append('<g transform="%s"><g clip-path="url(#%s)">%s</g></g>'
                             % (matrix_attr([sx, 0, 0, sy, ox + tx, oy + ty]), ident, body))
        return "".join(parts)

    def object(self, obj, transforms):
        inner = [obj["colorTransform"]] + transforms
        if obj["kind"] in ("sprite", "button"):
            sliced = self.gridded(obj, inner)
            if sliced is not None:
                return sliced
            body = "".join(self.objects(obj["objects"], inner))
        else:
            body = "".join(self.shape_paths(obj["shape"], inner))
        blend = ' style="mix-blend-mode:multiply"' if obj["blendMode"] == "multiply" else ""
        return '<g transform="%s"%s>%s</g>' % (matrix_attr(obj["matrix"]), blend, body)

    def frame(self, index):
        """The SVG text of frame `index` (from 1)."""
        self.defs = []
        frame = self.table["frames"][index - 1]
        x0, x1, y0, y1 = self.table["stage"]
        body = "".join(self.objects(frame["objects"], []))
        r, g, b, _ = self.table["background"]
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%d %d %d %d">'
                '<defs>%s</defs><rect x="%d" y="%d" width="%d" height="%d" fill="rgb(%d,%d,%d)"/>%s</svg>\n'
                % ((x1 - x0) // 20, (y1 - y0) // 20, x0, y0, x1 - x0, y1 - y0, "".join(self.defs), x0, y0,
                   x1 - x0, y1 - y0, r, g, b, body))


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        table = json.load(f)
    os.makedirs(argv[2], exist_ok=True)
    writer = FrameWriter(table)
    frames = [int(n) for n in argv[3:]] or range(1, len(table["frames"]) + 1)
    for n in frames:
        with open(os.path.join(argv[2], "frame-%04d.svg" % n), "w", encoding="utf-8") as f:
            f.write(writer.frame(n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
