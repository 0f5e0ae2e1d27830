#!/usr/bin/env python3
"""Structural test of the application movie.

Usage: movie_structure.py MOVIE MANIFEST BLOCK.abc BLOCK.stub GENERATOR FONT

Walks the movie with a tag walker of its own and checks it against tables
typed from the movie's description: the header, tag counts, frame 1's
order, the symbol classes, the stub, each frame's removals and placements,
the bitmaps, the scaling grids and the detail clips. The pictures carry no
marks of their own: each bitmap is decoded (PIL and zlib) and identified
through the generator's manifest, whose line for it gives its role, its
size and a SHA-256 of its pixels (premultiplied A, R, G, B bytes, alpha
255 where the picture is opaque). Then runs the generator once more and
expects the same bytes and the same manifest.
"""
import collections
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy
from PIL import Image

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)


class Bits:
    def __init__(self, data, pos=0):
        self.data, self.pos, self.bit = data, pos, 0

    def ub(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.pos]
            v = v << 1 | (byte >> (7 - self.bit)) & 1
            self.bit += 1
            if self.bit == 8:
                self.bit, self.pos = 0, self.pos + 1
        return v

    def sb(self, n):
        v = self.ub(n)
        return v - (1 << n) if n and v >> (n - 1) else v

    def align(self):
        if self.bit:
            self.bit, self.pos = 0, self.pos + 1

    def u8(self):
        self.align()
        self.pos += 1
        return self.data[self.pos - 1]

    def u16(self):
        self.align()
        self.pos += 2
        return struct.unpack_from("<H", self.data, self.pos - 2)[0]

    def u32(self):
        self.align()
        self.pos += 4
        return struct.unpack_from("<I", self.data, self.pos - 4)[0]

    def string(self):
        self.align()
        end = self.data.index(0, self.pos)
        s = self.data[self.pos:end].decode()
        self.pos = end + 1
        return s

    def rect(self):
        n = self.ub(5)
        r = tuple(self.sb(n) for _ in range(4))
        self.align()
        return r

    def matrix(self):
        sx = sy = 65536
        if self.ub(1):
            n = self.ub(5)
            sx, sy = self.sb(n), self.sb(n)
        rot = None
        if self.ub(1):
            n = self.ub(5)
            rot = (self.sb(n), self.sb(n))
        n = self.ub(5)
        tx, ty = self.sb(n), self.sb(n)
        self.align()
        return sx, sy, rot, tx, ty


def tags_of(data, pos, end):
    out = []
    while pos < end:
        head = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        code, length = head >> 6, head & 0x3F
        if length == 0x3F:
            length = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        out.append((code, data[pos:pos + length]))
        pos += length
        if code == 0:
            break
    return out


def place2(body):
    b = Bits(body)
    flags = b.u8()
    p = {"flags": flags, "move": bool(flags & 1), "depth": b.u16()}
    p["char"] = b.u16() if flags & 2 else None
    p["matrix"] = b.matrix() if flags & 4 else None
    check(not flags & 0xC8, "placement at depth %d with colour transform, clip depth or actions" % p["depth"])
    p["ratio"] = b.u16() if flags & 0x10 else None
    p["name"] = b.string() if flags & 0x20 else None
    return p


# Tables typed from the movie's description.
TAG_COUNTS = {69: 1, 77: 1, 9: 1, 86: 1, 43: 1, 82: 1, 76: 1, 2: 463, 22: 10, 32: 27, 83: 1, 36: 413, 20: 43,
              35: 5, 34: 45, 39: 62, 78: 22, 26: 435, 28: 422, 1: 15, 0: 1}
SYMBOLS = [(94, "pz.containers.UILoader"), (88, "pz.controls.Button"), (87, "Button_upSkin"),
           (85, "Button_selectedUpSkin"), (83, "Button_selectedOverSkin"), (81, "Button_selectedDownSkin"),
           (79, "Button_selectedDisabledSkin"), (77, "Button_overSkin"), (75, "Button_emphasizedSkin"),
           (73, "Button_downSkin"), (71, "Button_disabledSkin"), (69, "pz.controls.RadioButton"),
           (68, "RadioButton_selectedDisabledIcon"), (67, "RadioButton_selectedDownIcon"),
           (66, "RadioButton_selectedOverIcon"), (64, "RadioButton_selectedUpIcon"), (60, "RadioButton_disabledIcon"),
           (58, "RadioButton_downIcon"), (56, "RadioButton_overIcon"), (54, "RadioButton_upIcon"),
           (52, "pz.controls.TileList"), (51, "TileList_skin"), (49, "pz.controls.listClasses.CellRenderer"),
           (48, "CellRenderer_selectedUpSkin"), (46, "CellRenderer_selectedOverSkin"),
           (44, "CellRenderer_selectedDownSkin"), (42, "CellRenderer_selectedDisabledSkin"),
           (40, "CellRenderer_overSkin"), (38, "CellRenderer_downSkin"), (36, "CellRenderer_disabledSkin"),
           (34, "CellRenderer_upSkin"), (32, "pz.controls.ScrollBar"), (31, "ScrollBar_thumbIcon"),
           (29, "ScrollArrowUp_disabledSkin"), (28, "ScrollArrowDown_disabledSkin"), (26, "ScrollArrowDown_upSkin"),
           (25, "ScrollThumb_upSkin"), (23, "ScrollArrowUp_upSkin"), (21, "ScrollArrowUp_overSkin"),
           (19, "ScrollThumb_overSkin"), (17, "ScrollArrowDown_overSkin"), (15, "ScrollThumb_downSkin"),
           (13, "ScrollArrowDown_downSkin"), (11, "ScrollArrowUp_downSkin"), (7, "focusRectSkin"),
           (5, "ScrollTrack_skin"), (3, "pz.core.ComponentShim"), (0, "Tidewell_plm.MainTimeline")]
# Scaling grids in twips: x min, x max, y min, y max.
GRIDS = {87: (140, 1500, 100, 320), 77: (100, 1520, 100, 320), 73: (80, 1520, 100, 320), 71: (120, 1480, 100, 320),
         85: (120, 1184, 100, 320), 83: (100, 1171, 100, 320), 81: (100, 1177, 100, 340), 79: (140, 1155, 100, 320),
         75: (98, 1538, 98, 341), 25: (21, 160, 100, 960), 19: (21, 160, 100, 960), 15: (21, 161, 100, 960),
         7: (98, 1539, 99, 339), 34: (20, 3020, 20, 420), 40: (20, 3020, 20, 420), 38: (20, 3019, 20, 420),
         36: (20, 3019, 20, 420), 48: (20, 3020, 20, 420), 46: (20, 3020, 20, 420), 44: (20, 3020, 20, 420),
         42: (23, 3020, 20, 420), 51: (80, 5359, 140, 3739)}
# Month: days, day-button prefix, short name, title (x, y, 16.16 scale y or None for unscaled at 0, 0).
MONTHS = [(31, "far", "farv", None), (31, "ord", "ord", (158, 20.4, 41890)), (31, "khor", "khor", None),
          (31, "tir", "tir", (157, 24.4, 54909)), (31, "mor", "mor", (158, 20.4, 45432)),
          (31, "sha", "sha", (169, 23.4, 40119)), (30, "meh", "meh", None), (30, "aba", "aba", (155.55, 23.4, 43661)),
          (30, "aza", "aza", (158, 23.4, 47204)), (30, "dey", "dey", (158, 23.4, 58451)),
          (30, "bah", "bah", (157.55, 20.4, 37816)), (29, "esf", "esf", (157.55, 23.4, 45432))]
MONTH_BUTTONS = [("farvardin_btn", 265.95, 40), ("ordibehesht_btn", 154.55, 40), ("khordad_btn", 48.55, 40),
                 ("tir_btn", 266.5, 126.4), ("mordad_btn", 164.55, 121.4), ("shahrivar_btn", 50.55, 118.4),
                 ("mehr_btn", 265.5, 211.4), ("aban_btn", 155.55, 212.4), ("azar_btn", 45.55, 213.4),
                 ("dey_btn", 266.5, 307.4), ("bahman_btn", 154.55, 305.4), ("esfand_btn", 44.55, 305.4)]
DAY_POSITIONS = [(32, 76.05), (95, 76.05), (157, 77.05), (223, 77.05), (288.95, 78.05),
                 (32, 139.05), (94, 139.05), (157, 141.05), (220.95, 141.05), (283.95, 142.05),
                 (31, 201.05), (93, 203.05), (155, 204.05), (221.95, 206.05), (283.95, 207.05),
                 (31, 267.05), (93, 269.05), (155, 271.05), (218.95, 271.05), (282.95, 272.05),
                 (31, 329.05), (93, 331.05), (156, 332.05), (219.95, 333.05), (282.95, 333.05),
                 (31, 387.05), (94, 389.05), (159, 391.05), (222.95, 392.05), (287.95, 393.05),
                 (31, 448.05)]
# The day lists' grid of hairlines, in pixels, and its colour.
GRID_COLUMNS = [2.95, 65, 127, 190, 254, 318]
GRID_ROWS = [46, 108, 170, 236, 300, 360, 420, 478]
GRID_COLOUR = (0x33, 0x99, 0xFF)
# The button that shows the menu's captions over its Buttons.
CAPTIONS = 95
# Bitmaps by (kind, width, height): count.
BITMAPS = {("jpeg", 320, 480): 4, ("jpeg", 252, 327): 1, ("alpha", 262, 205): 358, ("alpha", 207, 230): 7,
           ("alpha", 171, 56): 2, ("alpha", 123, 85): 2, ("alpha", 105, 74): 13, ("opaque", 105, 74): 12,
           ("alpha", 57, 60): 31, ("opaque", 57, 60): 31}


def tw(pixels):
    return int(round(pixels * 20))


def expected_frames():
    """Per frame: the removed depths and the placements (depth, move, name, x, y, scale x, scale y, ratio)."""
    frames = {}
    one = 65536
    frames[1] = (set(), [(1, False, None, 0, 0, one, one, None),
                         (2, False, "month_Lists", tw(44), tw(253), 159900, 186660, None),
                         (36, False, "About_Us", tw(44), tw(348.25), 159900, 186660, None),
                         (71, False, None, 0, 0, one, one, None)])
    places = [(1, True, None, 0, 0, one, one, None), (2, False, "back_btn", tw(250.5), tw(456.55), one, one, 1)]
    for m, (name, x, y) in enumerate(MONTH_BUTTONS, 1):
        places.append((2 + 2 * m, False, name, tw(x), tw(y), one, one, 1))
    frames[2] = ({2, 36, 71}, places)
    previous = {2 * m + 2 for m in range(1, 13)} | {2}
    previous_title = None
    for n, (days, p, s, title) in enumerate(MONTHS, 1):
        f = n + 2
        title_depth = 2 * days + 3
        places = []
        if n == 1:
            places += [(1, True, None, 0, 0, one, one, None), (2, False, None, 0, 0, one, one, None)]
        removed = set(previous)
        for k in range(1, days + 1):
            x, y = DAY_POSITIONS[k - 1]
            places.append((2 * k + 1, False, "%s_btn%d" % (p, k), tw(x), tw(y), one, one, f - 1))
        stays = previous_title == title_depth
        if stays:
            removed.discard(title_depth)
        tx, ty, sy = (0, 0, one) if title is None else (tw(title[0]), tw(title[1]), title[2])
        places.append((title_depth, stays, None, tx, ty, one, sy, None))
        places.append((2 * days + 4, False, "back%dbtn" % n, tw(271.5), tw(456.4), 48554, 48554, f - 1))
        places.append((2 * days + 6, False, "days_details_%s_mov" % s, tw(603.5), tw(239.5), one, one, f - 1))
        places.append((2 * days + 9, False, "back_to_" + s, tw(711.5 if n == 4 else 711.05), tw(456.55), one, one,
                       f - 1))
        frames[f] = (removed, places)
        previous = {2 * k + 1 for k in range(1, days + 1)} | {2 * days + 4, 2 * days + 6, 2 * days + 9}
        if not stays and previous_title is not None:
            frames[f][0].add(previous_title)
        previous_title = title_depth
    frames[15] = (previous | {1, 2, previous_title},
                  [(3, False, None, 0, 0, one, one, None),
                   (4, False, "backtomenuD", tw(271), tw(456), 48486, 47803, 14)])
    return frames


def expected_pictures():
    """Each bitmap's role in the manifest, with its kind and size."""
    roles = {name: ("jpeg", 320, 480)
             for name in ("menu-background", "month-list-background", "day-list-background", "page-background")}
    roles["about-text"] = ("jpeg", 252, 327)
    roles.update({"caption-months": ("alpha", 171, 56), "caption-about": ("alpha", 171, 56),
                  "back-normal": ("alpha", 123, 85), "back-pressed": ("alpha", 123, 85),
                  "month-1-title-picture": ("alpha", 105, 74)})
    for m, (days, _, _, _) in enumerate(MONTHS, 1):
        roles["month-%d-normal" % m] = ("alpha", 105, 74)
        roles["month-%d-pressed" % m] = ("opaque", 105, 74)
        for d in range(1, days + 1):
            roles["month-%d-page-%d" % (m, d)] = ("alpha", 207, 230) if m == 1 and 3 <= d <= 9 else ("alpha", 262, 205)
    for k in range(1, 32):
        roles["day-%d-normal" % k] = ("alpha", 57, 60)
        roles["day-%d-pressed" % k] = ("opaque", 57, 60)
    return roles


# The manifest's tag names of the bitmap kinds, and the pictures characters share: month 1's own title
# is drawn as its button is, and without the font the stroke font draws both captions' words as one bar.
BITMAP_TAGS = {"jpeg": "DefineBitsJPEG3", "alpha": "DefineBitsLossless2", "opaque": "DefineBitsLossless"}


def shared_pictures(font):
    shared = [{"month-1-normal", "month-1-title-picture"}]
    if not os.path.isfile(font):
        shared.append({"caption-months", "caption-about"})
    return shared


def read_manifest(path):
    """The bitmaps' lines (frame, id, tag, role, WIDTHxHEIGHT, digest) by id."""
    bitmaps = {}
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if len(fields) != 6:
            continue
        frame, char, tag, role, size, digest = fields
        w, h = size.split("x")
        check(int(char) not in bitmaps, "manifest: bitmap %s listed twice" % char)
        bitmaps[int(char)] = {"frame": int(frame), "tag": tag, "role": role, "size": (int(w), int(h)),
                              "digest": digest}
    return bitmaps


def check_bitmap(code, body, sizes, manifest, seen, decoded):
    """Decodes a bitmap, then finds it in the manifest by id: tag, role, size and digest."""
    b = Bits(body)
    char = b.u16()
    if code == 35:
        offset = b.u32()
        jpeg = body[6:6 + offset]
        image = Image.open(io.BytesIO(jpeg))
        check(image.format == "JPEG", "bitmap %d is not a JPEG" % char)
        w, h = image.size
        alpha = numpy.frombuffer(zlib.decompress(body[6 + offset:]), dtype=numpy.uint8)
        check(alpha.size == w * h, "bitmap %d: alpha plane of %d bytes for %d x %d" % (char, alpha.size, w, h))
        check((alpha == 255).all(), "bitmap %d: a JPEG background that is not opaque" % char)
        rgb = numpy.asarray(image.convert("RGB"))
        argb = numpy.concatenate([numpy.full((h, w, 1), 255, dtype=numpy.uint8), rgb], axis=2)
        kind = "jpeg"
    else:
        fmt, w, h = b.u8(), b.u16(), b.u16()
        check(fmt == 5, "bitmap %d: format %d" % (char, fmt))
        pixels = numpy.frombuffer(zlib.decompress(body[7:]), dtype=numpy.uint8)
        check(pixels.size == w * h * 4, "bitmap %d: %d bytes for %d x %d" % (char, pixels.size, w, h))
        argb = pixels.reshape(h, w, 4).copy()
        if code == 36:
            check((argb[:, :, 1:] <= argb[:, :, :1]).all(),
                  "bitmap %d: colour above alpha (not premultiplied)" % char)
            kind = "alpha"
        else:
            check((argb[:, :, 0] == 0).all(), "bitmap %d: opaque pixels' reserved byte is not 0" % char)
            argb[:, :, 0] = 255
            kind = "opaque"
    sizes[(kind, w, h)] += 1
    entry = manifest.get(char)
    check(entry is not None, "bitmap %d is not in the manifest" % char)
    if entry is None:
        return
    seen[entry["role"]] = (kind, w, h, entry["digest"])
    decoded[entry["role"]] = argb
    check(entry["tag"] == BITMAP_TAGS[kind], "bitmap %d: %s in the manifest" % (char, entry["tag"]))
    check(entry["size"] == (w, h), "bitmap %d: %d x %d, the manifest says %s" % (char, w, h, entry["size"]))
    check(hashlib.sha256(numpy.ascontiguousarray(argb).tobytes()).hexdigest() == entry["digest"],
          "bitmap %d (%s): its pixels are not those the manifest names" % (char, entry["role"]))


def shape_bounds(body):
    b = Bits(body)
    b.u16()
    return b.rect()


def main(movie_path, manifest_path, abc_path, stub_path, generator, font):
    data = open(movie_path, "rb").read()
    manifest = read_manifest(manifest_path)
    # Header.
    check(data[:3] == b"FWS" and data[3] == 10, "signature or version")
    check(struct.unpack_from("<I", data, 4)[0] == 2258121 == len(data), "file length %d" % len(data))
    b = Bits(data, 8)
    check(b.rect() == (0, 6400, 0, 9600), "frame rectangle")
    rate, count = struct.unpack_from("<HH", data, b.pos)
    check(rate == 0x1800 and count == 15, "frame rate %#x, frame count %d" % (rate, count))
    tags = tags_of(data, b.pos + 4, len(data))
    check(len(tags) == 1971, "%d top-level tags" % len(tags))
    counts = collections.Counter(code for code, _ in tags)
    check(dict(counts) == TAG_COUNTS, "tag counts %s" % sorted(counts.items()))

    # Frame 1's order.
    codes = [code for code, _ in tags]
    first_show = codes.index(1)
    check(codes[:4] == [69, 77, 9, 86], "frame 1 begins %s" % codes[:4])
    check(codes[first_show - 3:first_show] == [39, 82, 76], "frame 1 ends %s" % codes[first_show - 3:first_show])
    label_at = codes.index(43)
    defined_before_label = {struct.unpack_from("<H", body)[0] for code, body in tags[4:label_at]
                            if code not in (78,)}
    check(defined_before_label == set(range(1, 89)), "the component clips and skins are characters 1 to 88")
    # Between the label and the loader: the menu's pictures (characters 89 to 93) and the captions' button
    # (95, after the loader's 94), then its four placements.
    menu = tags[label_at + 1:first_show - 3]
    check([code for code, _ in menu[-4:]] == [26] * 4, "frame 1's placements end the menu")
    check({struct.unpack_from("<H", body)[0] for _, body in menu[:-4]} == set(range(89, 94)) | {CAPTIONS},
          "the menu's pictures are characters 89 to 93 and 95")
    check(tags[0][1] == bytes([0x18, 0, 0, 0]), "file attributes")
    check(len(tags[1][1]) == 1285 and tags[1][1][-1] == 0, "metadata packet of 1284 bytes")
    check(tags[2][1] == b"\xff\xff\xff", "background colour")
    check(tags[3][1] == b"\x01\x00Scene 1\x00\x01\x00main_form\x00", "scene and label data")
    check(tags[label_at][1] == b"main_form\x00", "frame label")
    check(struct.unpack_from("<H", tags[first_show - 3][1])[0] == 94, "the loader sprite before the stub")

    # Stub and symbol classes.
    digest = subprocess.run(["sha1sum", abc_path], capture_output=True, text=True, check=True).stdout.split()[0]
    stub = bytes(4) + bytes.fromhex(digest)
    check(open(stub_path, "rb").read() == stub, "the stub file is not four zero bytes and the block's digest")
    check(tags[first_show - 2][1] == b"\x01\x00\x00\x00\x00" + stub, "byte-code tag")
    sb = Bits(tags[first_show - 1][1])
    pairs = [(sb.u16(), sb.string()) for _ in range(sb.u16())]
    check(pairs == SYMBOLS, "symbol classes")

    # Characters by kind; bitmaps decoded; grids.
    kinds, sprites, buttons, shapes = {}, {}, {}, {}
    sizes, pictures, decoded = collections.Counter(), {}, {}
    for code, body in tags:
        if code in (2, 22, 32, 83, 20, 36, 35, 34, 39):
            char = struct.unpack_from("<H", body)[0]
            check(char not in kinds, "character %d defined twice" % char)
            kinds[char] = code
            if code == 39:
                sprites[char] = body
            elif code == 34:
                buttons[char] = body
            elif code in (2, 22, 32, 83):
                shapes[char] = body
            else:
                check_bitmap(code, body, sizes, manifest, pictures, decoded)
        elif code == 78:
            gb = Bits(body)
            char = gb.u16()
            check(kinds.get(char) == 39 and GRIDS.get(char) == gb.rect(), "grid of %d" % char)
    check(dict(sizes) == BITMAPS, "bitmaps by size %s" % sorted(sizes.items()))
    check(len(pictures) == len(manifest), "%d bitmaps in the movie, %d in the manifest" % (len(pictures),
                                                                                          len(manifest)))
    roles = expected_pictures()
    check(set(pictures) == set(roles), "bitmap roles: %s missing, %s unexpected" % (
        sorted(set(roles) - set(pictures)), sorted(set(pictures) - set(roles))))
    for role, (kind, w, h, _) in pictures.items():
        check(roles.get(role) in (None, (kind, w, h)), "%s is a %s bitmap of %d x %d" % (role, kind, w, h))
    # Every picture is its own but the ones the description shares.
    by_picture = collections.defaultdict(set)
    for role, (kind, w, h, digest) in pictures.items():
        by_picture[(w, h, digest)].add(role)
    shared = [names for names in by_picture.values() if len(names) > 1]
    check(sorted(map(sorted, shared)) == sorted(map(sorted, shared_pictures(font))), "pictures shared: %s" % shared)
    grids = [struct.unpack_from("<H", body)[0] for code, body in tags if code == 78]
    check(sorted(grids) == sorted(GRIDS), "grid characters")
    three_record = 0
    extents = collections.Counter()
    check_captions(buttons.pop(CAPTIONS, None), shapes, manifest)
    for char, body in buttons.items():
        bb = Bits(body, 5)
        n, extent = 0, None
        while bb.data[bb.pos] != 0:
            flags = bb.u8()
            check(flags & 0xF0 == 0, "button %d: blend mode or filters" % char)
            shown = bb.u16()
            check(bb.u16() == 1, "button %d: a record not at depth 1" % char)
            sx, sy, rot, tx, ty = bb.matrix()
            check((sx, sy, rot) == (65536, 65536, None), "button %d: a scaled record" % char)
            x0, x1, y0, y1 = shape_bounds(shapes[shown])
            r = (x0 + tx, x1 + tx, y0 + ty, y1 + ty)
            check(extent in (None, r), "button %d: its pictures lie apart" % char)
            extent = r
            has_add, has_mult = bb.ub(1), bb.ub(1)
            bb.ub(4)
            check(not has_add and not has_mult, "button %d: colour transform" % char)
            bb.align()
            n += 1
        three_record += n == 3
        extents[extent] += 1
        check(n in (3, 4), "button %d has %d records" % (char, n))
        check(struct.unpack_from("<H", body, 3)[0] == 0, "button %d has actions" % char)
    check(three_record == 1, "%d buttons of three records" % three_record)
    # Pictures around the buttons' origins: the back button, eleven months, month 1, the 31 days.
    check(extents == {(-1221, 1239, -851, 849): 1, (-1041, 1059, -741, 739): 11, (-1050, 1050, -753, 727): 1,
                      (-561, 579, -601, 599): 31}, "button extents %s" % extents)

    check_pressed_grounds(decoded)

    # Frames: removals, then placements, against the typed table; a display list kept on the way.
    frames = expected_frames()
    frame, removed, placed = 1, set(), []
    display, screen = {}, set()
    same_char = collections.defaultdict(set)
    for code, body in tags:
        if code == 28:
            depth = struct.unpack_from("<H", body)[0]
            check(not placed, "frame %d removes depth %d after a placement" % (frame, depth))
            check(depth in display, "frame %d removes empty depth %d" % (frame, depth))
            removed.add(depth)
            display.pop(depth, None)
        elif code == 26:
            p = place2(body)
            check(p["char"] is not None, "frame %d: a placement without a character" % frame)
            check((p["depth"] in display) == p["move"], "frame %d depth %d: move flag against the list" % (frame,
                                                                                                        p["depth"]))
            display[p["depth"]] = p["char"]
            sx, sy, rot, tx, ty = p["matrix"]
            check(rot is None, "frame %d: a rotation" % frame)
            placed.append((p["depth"], p["move"], p["name"], tx, ty, sx, sy, p["ratio"]))
            if p["name"] and p["name"].startswith("back"):
                same_char["back"].add(p["char"])
            if p["name"] and "_btn" in p["name"] and p["name"].split("_btn")[1].isdigit():
                same_char["day%s" % p["name"].split("_btn")[1]].add(p["char"])
            if p["name"] and p["name"].startswith("days_details_"):
                check_detail(sprites[p["char"]], shapes, MONTHS[frame - 3][0], frame - 2, same_char)
            if p["name"] in ("month_Lists", "About_Us"):
                check(p["char"] == 88, "menu buttons are the Button clip")
        elif code == 1:
            want_removed, want_placed = frames[frame]
            check(removed == want_removed, "frame %d removes %s, not %s" % (frame, sorted(removed),
                                                                            sorted(want_removed)))
            check(placed == want_placed, "frame %d places\n  %s\nnot\n  %s" % (frame, placed, want_placed))
            screen = (screen - want_removed) | {p[0] for p in want_placed}
            check(set(display) == screen, "frame %d shows depths %s" % (frame, sorted(display)))
            frame, removed, placed = frame + 1, set(), []
    for what, chars in same_char.items():
        check(len(chars) == 1, "%s is not one character: %s" % (what, sorted(chars)))
    check(set(display) == {3, 4}, "frame 15 shows depths %s" % sorted(display))
    # The about picture's three bitmaps, each drawn over the ones before:
    # the caption that titles the page last, over the text panel it overlaps.
    about = Bits(shapes[display[3]])
    about.u16()
    about.rect()
    about.align()
    roles = []
    for _ in range(about.u8()):
        kind = about.u8()
        check(0x40 <= kind <= 0x43, "the about picture: a fill of kind %#x" % kind)
        roles.append(manifest[about.u16()]["role"])
        about.matrix()
        about.align()
    check(roles == ["day-list-background", "about-text", "caption-about"], "the about picture's fills %s" % roles)

    # Titles of months 1, 3 and 7 lie where their pictures belong.
    titles = {}
    frame = 1
    for code, body in tags:
        if code == 1:
            frame += 1
        elif code == 26 and 3 <= frame <= 14:
            p = place2(body)
            if p["depth"] == 2 * MONTHS[frame - 3][0] + 3:
                titles[frame - 2] = shape_bounds(shapes[p["char"]])
    for month, bounds in ((1, (1899, 4439, 0, 814)), (3, (2119, 4219, 0, 814)), (7, (2030, 4130, -313, 1167))):
        check(titles.get(month) == bounds, "month %d title at %s" % (month, titles.get(month)))

    # Two runs give identical bytes.
    with tempfile.TemporaryDirectory() as tmp:
        again = os.path.join(tmp, "again.swf")
        subprocess.run([generator, "--stub", stub_path, "--font", font, "--out", again, "--manifest",
                        os.path.join(tmp, "again.txt")], check=True)
        check(open(again, "rb").read() == data, "a second run writes other bytes")
        check(open(os.path.join(tmp, "again.txt"), "rb").read() == open(manifest_path, "rb").read(),
              "a second run writes another manifest")

    for f in FAILURES:
        print("FAIL:", f)
    print("movie structure: %d failures" % len(FAILURES))
    return 1 if FAILURES else 0


def check_captions(body, shapes, manifest):
    """The captions' button: one record at depth 1, unmoved, that shows the menu's captions in the up, over
    and down states and none for the hit test, so that the pointer passes it by to the Buttons beneath."""
    check(body is not None, "no captions' button %d" % CAPTIONS)
    if body is None:
        return
    b = Bits(body, 2)
    check(b.u8() == 0 and b.u16() == 0, "the captions' button tracks as a menu or has actions")
    flags, shown, depth = b.u8(), b.u16(), b.u16()
    check(flags == 0x07, "the captions' button's record has the states %#x" % flags)
    check(depth == 1 and b.matrix() == (65536, 65536, None, 0, 0), "the captions' record is moved")
    b.ub(2)
    b.ub(4)
    b.align()
    check(b.u8() == 0, "the captions' button has more than one record")
    # Its shape draws the two captions where the menu's description puts them.
    check(shape_bounds(shapes.get(shown, b"\0\0\0")) == (tw(74.5), tw(254.5), tw(257.35), tw(408.35)),
          "the captions' shape lies elsewhere")


def check_pressed_grounds(decoded):
    """An opaque pressed picture covers a rectangle of its screen: around the button's shape it shows the
    screen beneath, the background (decoded by PIL) and on a day list the grid's hairlines, each one pixel
    on the row or column that its line rounds to. Its four corners are held against that."""
    def first_pixel(twips):  # the screen's pixel whose centre the picture's first pixel covers
        return -((10 - twips) // 20)

    def ground(background, x, y, grid):
        if grid:
            left, right = round(GRID_COLUMNS[0]), round(GRID_COLUMNS[-1])
            top, bottom = round(GRID_ROWS[0]), round(GRID_ROWS[-1])
            if (top <= y <= bottom and x in [round(c) for c in GRID_COLUMNS]) or \
                    (left <= x <= right and y in [round(r) for r in GRID_ROWS]):
                return GRID_COLOUR
        return tuple(int(v) for v in background[y, x, 1:])

    pictures = []
    for m, (_, x, y) in enumerate(MONTH_BUTTONS, 1):
        dx, dy = (-52.5, -37.65) if m == 1 else (-52.05, -37.05)
        pictures.append(("month-%d-pressed" % m, "month-list-background", tw(x) + tw(dx), tw(y) + tw(dy), False))
    for k, (x, y) in enumerate(DAY_POSITIONS, 1):
        pictures.append(("day-%d-pressed" % k, "day-list-background", tw(x) + tw(-28.05), tw(y) + tw(-30.05), True))
    for role, background, x, y, grid in pictures:
        picture, under = decoded.get(role), decoded.get(background)
        if picture is None or under is None:
            check(False, "%s or %s not decoded" % (role, background))
            continue
        h, w = picture.shape[:2]
        left, top = first_pixel(x), first_pixel(y)
        for i, j in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            shown = tuple(int(v) for v in picture[j, i, 1:])
            want = ground(under, left + i, top + j, grid)
            check(max(abs(a - b) for a, b in zip(shown, want)) <= 2,
                  "%s: corner (%d, %d) shows %s over the screen's %s" % (role, i, j, shown, want))


def check_detail(body, shapes, days, month, same_char):
    """A detail clip: D frames; frame 1 the shared page background and day 1, each later frame a new page."""
    b = Bits(body)
    b.u16()
    frames = b.u16()
    check(frames == days, "month %d detail clip has %d frames" % (month, frames))
    inner = tags_of(body, 4, len(body))
    check({code for code, _ in inner} <= {26, 28, 1, 0}, "month %d detail clip holds other tags" % month)
    frame, pages = 1, {}
    for code, tag in inner:
        if code == 1:
            frame += 1
        elif code == 26:
            p = place2(tag)
            if frame == 1 and p["depth"] == 1:
                same_char["page background"].add(p["char"])
                check(shape_bounds(shapes[p["char"]]) == (-3200, 3200, -4800, 4800), "page background bounds")
                continue
            check(p["depth"] == 2 and p["move"] == (frame > 1) and p["matrix"] is None,
                  "month %d frame %d: page placement" % (month, frame))
            pages[frame] = shape_bounds(shapes[p["char"]])
    for day in range(1, days + 1):
        tall = month == 1 and 3 <= day <= 9
        want = (-1720, 2420, -680, 3920) if tall else (-2820 if month == 1 and day == 14 else -2800,
                                                       2420 if month == 1 and day == 14 else 2440, -680, 3420)
        check(pages.get(day) == want, "month %d day %d page at %s" % (month, day, pages.get(day)))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:7]))
