#!/usr/bin/env python3
"""Hostile movies: mutated copies of two movies played through plumo.

Usage: hostile_movies.py PLUMO SAMPLE.swf BITMAPFILL.swf TEXTFIELDS.swf APPLICATION.swf WORKDIR

From each movie (the sample, the bitmap-fill movie with its lossless, JPEG
and shared-table bitmaps, morph, sprite, font and text, and the classic
text-field movie with its HTML, embedded-font, device-font and bound
fields) the test makes mutants deterministically, from a fixed seed: bit
flips, truncations at many lengths (with the header's length kept and with
it cut to match), enlarged size fields (tag lengths, bitmap widths and
heights, JPEG frame sizes and alpha offsets, colour-table, fill-style,
glyph, kerning, zone and frame counts, the header's frame rectangle and file
length), the compressed form cut and flipped, and DefineEditText records
rewritten (HTML fragments spliced into the initial text, the text repeated,
extreme bounds, heights and layout values, flag words, variable names),
and in these and the application movie definitions renumbered to an id
another definition has (a sprite also given more frames; the application
movie's sprite 51 as its bitmap 255 with 9 frames freed a timeline its
button's state nodes still held). Each plays through `plumo --headless --frames 5` and
must end with exit 0 (played) or 1 (refused, or quit on corrupt data):
never a signal, a timeout, a sanitizer report or another code. The
sanitizers are told to exit with a code of their own, as their default of 1
would read as a refusal. A failing mutant is kept as WORKDIR/failed/NAME.swf
with plumo's report beside it, and stays there through later runs (each
run starts afresh but for that folder), so a failure that a rerun does not
repeat still leaves its movie. A failing mutant is played again REPLAYS
times and the report says how many of them failed too: a fault that shows
only at some runs (a race, a read of memory that is not the movie's) is
told from one that shows at every run.

Positions in the header and the tags are found by this script's own walk of
the format, so the mutants do not depend on the reader they test.
"""
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import time
import zlib

SEED = 81
FLIPS = 25  # bit-flip mutants per movie
TAG_CUTS = 14  # truncations per movie at the edges of tags picked at random
RANDOM_CUTS = 6  # and at random lengths
PLAYED_FRAMES = 5
TIMEOUT = 120  # seconds a run may take, even under the address sanitizer
REPLAYS = 3  # runs again of a failing mutant
SANITIZER_EXIT = 86
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:")


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def put16(data, at, value):
    struct.pack_into("<H", data, at, value & 0xFFFF)


def put32(data, at, value):
    struct.pack_into("<I", data, at, value & 0xFFFFFFFF)


def rect_end(data, at):
    """The byte after a RECT record at `at`."""
    bits = data[at] >> 3
    return at + (5 + 4 * bits + 7) // 8


def encode_rect(xmin, xmax, ymin, ymax, bits=None):
    values = (xmin, xmax, ymin, ymax)
    if bits is None:
        bits = max(max(v.bit_length() for v in values) + 1, 1)
    text = format(bits, "05b") + "".join(format(v & ((1 << bits) - 1), "0%db" % bits) for v in values)
    text += "0" * (-len(text) % 8)
    return bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))


class Tag:
    def __init__(self, at, code, length, header, parent):
        self.at, self.code, self.length, self.header, self.parent = at, code, length, header, parent
        self.body = at + header

    @property
    def end(self):
        return self.body + self.length


def walk_tags(data, at, end, parent=None):
    """The tags from `at` to their End (or to `end`), DefineSprite bodies included."""
    tags = []
    while at + 2 <= end:
        head = u16(data, at)
        code, length, header = head >> 6, head & 0x3F, 2
        if length == 0x3F:
            if at + 6 > end:
                break
            length, header = u32(data, at + 2), 6
        tag = Tag(at, code, length, header, parent)
        if tag.end > end:
            break
        tags.append(tag)
        if code == 0:
            break
        if code == 39 and length >= 4:  # DefineSprite: id, frame count, then its own tags
            tags.extend(walk_tags(data, tag.body + 4, tag.end, tag))
        at = tag.end
    return tags


class Movie:
    def __init__(self, name, data):
        assert data[:3] == b"FWS", "%s: an uncompressed movie" % name
        self.name, self.data = name, bytes(data)
        self.rect_end = rect_end(data, 8)
        self.count_at = self.rect_end + 2
        self.tags = walk_tags(data, self.rect_end + 4, len(data))
        # The bytes the played frames read: up to the end of the frame after the last played one.
        shows = [t for t in self.tags if t.code == 1 and t.parent is None]
        self.reach = shows[PLAYED_FRAMES].end if len(shows) > PLAYED_FRAMES else len(data)

    def first(self, *codes):
        return [t for t in self.tags if t.code in codes]


def jpeg_frame(data, start, end):
    """The offset of the SOF segment's height field in the JPEG data from `start`, or None."""
    at = start
    while at + 4 <= end:
        if data[at] != 0xFF:
            return None
        marker = data[at + 1]
        if marker == 0xDA:  # the scan starts: no frame before it
            return None
        if marker in (0xD8, 0xD9, 0x01) or 0xD0 <= marker <= 0xD7:  # no length (an empty block ends at EOI)
            at += 2
            continue
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return at + 5
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    return None


def mutants(movie, rng):
    """(name, bytes) of every mutant of the movie."""
    data = movie.data
    out = []

    def edit(name, change):
        copy = bytearray(data)
        change(copy)
        out.append(("%s-%s" % (movie.name, name), bytes(copy)))

    # Bit flips: one to four bits, in the header or anywhere the played frames read.
    for n in range(FLIPS):
        copy = bytearray(data)
        limit = movie.count_at + 2 if n % 5 == 0 else movie.reach
        spots = sorted(rng.randrange(limit * 8) for _ in range(rng.randint(1, 4)))
        for spot in spots:
            copy[spot // 8] ^= 0x80 >> (spot % 8)
        out.append(("%s-flip%02d-%s" % (movie.name, n, "-".join(map(str, spots))), bytes(copy)))

    # Truncations: inside the header, at and inside tag headers and bodies of tags picked at
    # random, and at random lengths; the header's length kept (a download that stopped), and for
    # every third cut also cut to match (a movie without its End).
    cuts = set(range(0, movie.rect_end + 6, 4))
    edges = sorted({e for t in movie.tags if t.at < movie.reach for e in (t.at + 1, t.body, t.body + t.length // 2)})
    cuts.update(rng.sample(edges, min(TAG_CUTS, len(edges))))
    cuts.update(rng.randrange(movie.reach) for _ in range(RANDOM_CUTS))
    for n, cut in enumerate(sorted(c for c in cuts if c < len(data))):
        out.append(("%s-cut%d" % (movie.name, cut), data[:cut]))
        if n % 3 == 0 and cut >= 8:
            copy = bytearray(data[:cut])
            put32(copy, 4, cut)
            out.append(("%s-cut%d-matched" % (movie.name, cut), bytes(copy)))

    # The header: the file length and the frame count enlarged or shrunk.
    for value in (0, 7, 8, len(data) - 1, len(data) + 1, len(data) * 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF):
        edit("length%x" % value, lambda c, v=value: put32(c, 4, v))
    for value in (0, 0xFFFF):
        edit("frames%d" % value, lambda c, v=value: put16(c, movie.count_at, v))

    # The frame rectangle replaced (the rest of the movie moves with it).
    tail = data[movie.rect_end:]
    rects = {
        "stage1000000x100000": encode_rect(0, 20000000, 0, 2000000),
        "stage8192x1": encode_rect(0, 8192 * 20, 0, 20),
        "stage4096x4096": encode_rect(0, 4096 * 20, 0, 4096 * 20),
        "stage1280x960": encode_rect(0, 1280 * 20, 0, 960 * 20),
        "stageWidest": encode_rect(-(1 << 30), (1 << 30) - 1, -(1 << 30), (1 << 30) - 1, 31),
        "stageAllOnes": encode_rect(-1, -1, -1, -1, 31),
        "stageInverted": encode_rect(6400, 0, 9600, 0),
        "stageEmpty": encode_rect(0, 0, 0, 0),
    }
    for name, rect in rects.items():
        copy = bytearray(data[:8] + rect + tail)
        put32(copy, 4, len(copy))
        out.append(("%s-%s" % (movie.name, name), bytes(copy)))

    # Tag lengths: the first tag of each code (in the main timeline and in a sprite) made one byte
    # longer, or as long as the header allows (a short header's 63 takes the next four bytes for
    # the length).
    seen = set()
    for tag in movie.tags:
        key = (tag.code, tag.parent is None)
        if key in seen or tag.at >= movie.reach:
            continue
        seen.add(key)
        label = "tag%d@%d" % (tag.code, tag.at)
        if tag.header == 6:
            for value in (tag.length + 1, 0xFFFFFFFF):
                edit("%s-len%x" % (label, value), lambda c, t=tag, v=value: put32(c, t.at + 2, v))
        else:
            for value in (min(tag.length + 1, 62), 63):
                edit("%s-len%d" % (label, value),
                     lambda c, t=tag, v=value: put16(c, t.at, t.code << 6 | v))

    # Bitmaps: lossless sizes and colour-table counts, JPEG frame sizes and component counts,
    # the JPEG-with-alpha image length.
    for tag in movie.first(20, 36):
        label = "lossless%d@%d" % (tag.code, tag.at)
        width, height = u16(data, tag.body + 3), u16(data, tag.body + 5)
        sizes = ((0xFFFF, height), (width, 0xFFFF), (width * 2 + 1, height), (0, height))
        for w, h in sizes:
            def size(c, t=tag, w=w, h=h):
                put16(c, t.body + 3, w)
                put16(c, t.body + 5, h)
            edit("%s-%dx%d" % (label, w, h), size)
        if data[tag.body + 2] == 3:
            edit(label + "-colors256", lambda c, t=tag: c.__setitem__(t.body + 7, 0xFF))
        for value in (3, 6) if data[tag.body + 2] == 5 else (5,):
            edit("%s-format%d" % (label, value), lambda c, t=tag, v=value: c.__setitem__(t.body + 2, v))
    for tag in movie.first(6, 8, 21, 35):
        label = "jpeg%d@%d" % (tag.code, tag.at)
        start = tag.body + (0 if tag.code == 8 else 2) + (4 if tag.code == 35 else 0)
        frame = jpeg_frame(data, start, tag.end)
        if frame is not None:
            height, width = data[frame] << 8 | data[frame + 1], data[frame + 2] << 8 | data[frame + 3]
            for w, h in ((0xFFFF, height), (width, 0xFFFF), (0xFFFF, 0xFFFF), (0, 0)):
                def size(c, at=frame, w=w, h=h):
                    struct.pack_into(">HH", c, at, h & 0xFFFF, w & 0xFFFF)
                edit("%s-%dx%d" % (label, w, h), size)
            edit(label + "-components255", lambda c, at=frame: c.__setitem__(at + 4, 0xFF))
        if tag.code == 35:
            image = u32(data, tag.body + 2)
            for value in (0, image + 1, 0xFFFFFFFF):
                edit("%s-alphaAt%x" % (label, value & 0xFFFFFFFF),
                     lambda c, t=tag, v=value: put32(c, t.body + 2, v))

    # Counts: fill styles of the shapes, a sprite's frames, a font's glyphs, name, kerning pairs
    # and zones, a text's glyphs and field widths.
    for tag in movie.first(2, 22, 32, 83)[:4]:
        at = rect_end(data, tag.body + 2)
        if tag.code == 83:
            at = rect_end(data, at) + 1
        label = "shape%d@%d" % (tag.code, tag.at)
        edit(label + "-fills255", lambda c, a=at: c.__setitem__(a, 0xFF))
        if tag.code != 2:
            def extended(c, a=at):
                c[a] = 0xFF
                put16(c, a + 1, 0xFFFF)
            edit(label + "-fills65535", extended)
    for tag in movie.first(39):
        for value in (0, 0xFFFF):
            edit("sprite@%d-frames%d" % (tag.at, value), lambda c, t=tag, v=value: put16(c, t.body + 2, v))
    for tag in movie.first(48, 75):
        label = "font%d@%d" % (tag.code, tag.at)
        flags, name_length = data[tag.body + 2], data[tag.body + 4]
        glyphs_at = tag.body + 5 + name_length
        for value in (0, 0xFFFF, u16(data, glyphs_at) + 1):
            edit("%s-glyphs%d" % (label, value), lambda c, a=glyphs_at, v=value: put16(c, a, v))
        edit(label + "-name255", lambda c, t=tag: c.__setitem__(t.body + 4, 0xFF))
        edit(label + "-flipWideOffsets", lambda c, t=tag: c.__setitem__(t.body + 2, flags ^ 0x08))
        if flags & 0x80:  # layout: the kerning count sits before the pairs at the tag's end
            pair = 6 if flags & 0x04 else 4
            pairs_at = tag.end - 2 - pair * 2  # the movie's font has two pairs
            if u16(data, pairs_at) == 2:
                for value in (3, 0xFFFF):
                    edit("%s-kerning%d" % (label, value), lambda c, a=pairs_at, v=value: put16(c, a, v))
    for tag in movie.first(73):
        edit("zones@%d-entries255" % tag.at, lambda c, t=tag: c.__setitem__(t.body + 3, 0xFF))
    for tag in movie.first(11, 33):
        at = rect_end(data, tag.body + 2)
        at = matrix_end(data, at)
        label = "text%d@%d" % (tag.code, tag.at)
        for field, value in ((0, 31), (0, 0), (1, 32), (1, 255)):
            edit("%s-bits%d-%d" % (label, field, value), lambda c, a=at + field, v=value: c.__setitem__(a, v))
        count_at = at + 2 + 1 + 2 + 3 + 2 + 2 + 2  # flags, font, colour, x, y, height
        if count_at < tag.end:
            edit(label + "-glyphs255", lambda c, a=count_at: c.__setitem__(a, 0xFF))
    return out


# HTML pieces spliced into a field's initial text: tags with extreme
# values, deep and unbalanced nesting, long runs without a break.
HTML_PIECES = (
    "<p>", "</p>", "<br>", "<li>", "</li>", "<b>" * 40, "</b>" * 40, "<sbr>", "&nbsp;" * 30, "\t" * 40,
    "<font size=\"99999\">", "<font size=\"-99999\">", "<font size=\"+99999\">", "<font face=\"\">",
    "<font letterspacing=\"99999\">", "<font letterspacing=\"-99999\">", "<font kerning=\"1\">",
    "<textformat indent=\"99999999\" leading=\"-99999\">", "<textformat leftmargin=\"2147483647\">",
    "<textformat rightmargin=\"2147483647\" blockindent=\"2147483647\">",
    "<textformat tabstops=\"" + ",".join(["1"] * 200) + "\">", "<textformat tabstops=\"-5,99999999\">",
    "<p align=\"justify\">", "<a href=\"asfunction:f,a\">", "<img src=\"a\" width=\"99999\" height=\"99999\">",
    "<img src=\"b\" hspace=\"-99999\" align=\"right\">", "abcd" * 60, "a b " * 60, "</font>" * 20,
    "<![CDATA[", "<!--", "<", "&", "&#1114111;", "&#xD800;", "\r" * 20, "\n" * 20,
)
EDIT_TEXT_MUTANTS = 40  # spliced texts per movie with fields


def edit_text_fields(data, tag):
    """The positions in a DefineEditText body: (flags at, after the fixed fields, name start, text start, end)."""
    at = rect_end(data, tag.body + 2)
    flags_at = at
    flags = data[at] | data[at + 1] << 8
    at += 2
    if flags & 0x0001:  # a font: id and height
        at += 4
    if flags & 0x8000:  # a font class name
        at = data.index(0, at) + 1
    if flags & 0x0004:
        at += 4
    if flags & 0x0002:
        at += 2
    if flags & 0x2000:  # the layout block
        at += 9
    name_at = at
    text_at = data.index(0, at) + 1
    return flags_at, flags, name_at, text_at


def with_tag_body(data, tag, body):
    """The movie with the tag's body replaced (a long header), its file length kept right."""
    header = struct.pack("<HI", tag.code << 6 | 0x3F, len(body))
    out = bytearray(data[:tag.at] + header + body + data[tag.end:])
    if tag.parent is not None:  # the sprite's own length grows with it
        parent = tag.parent
        assert parent.header == 6 or parent.length + len(out) - len(data) < 0x3F, "a long sprite header"
        put32(out, parent.at + 2, parent.length + len(out) - len(data))
    put32(out, 4, len(out))
    return bytes(out)


def text_mutants(movie, rng):
    """The movie's DefineEditText records rewritten: texts, values and names."""
    data = movie.data
    fields = [t for t in movie.first(37) if t.parent is None or t.parent.header == 6]
    out = []
    if not fields:
        return out

    def rewritten(name, tag, body):
        out.append(("%s-%s" % (movie.name, name), with_tag_body(data, tag, bytes(body))))

    for n in range(EDIT_TEXT_MUTANTS):
        tag = rng.choice(fields)
        body = bytearray(data[tag.body:tag.end])
        flags_at, flags, name_at, text_at = edit_text_fields(data, tag)
        text_start = text_at - tag.body
        if not flags & 0x0080:  # no text yet: give it one
            body[flags_at - tag.body] |= 0x80
            body += b"\0"
        text = body[text_start:body.index(0, text_start)].decode("latin-1")
        for _ in range(rng.randint(1, 6)):
            piece = rng.choice(HTML_PIECES)
            spot = rng.randint(0, len(text))
            text = text[:spot] + piece + text[spot:]
        if n % 4 == 0:
            text *= rng.randint(2, 4)
        encoded = text.encode("utf-8", "replace").replace(b"\0", b" ")
        body[text_start:body.index(0, text_start)] = encoded
        if n % 3 == 0:  # HTML on, or word wrap and multiline flipped
            body[flags_at - tag.body + 1] ^= rng.choice((0x02, 0x40, 0x20 | 0x40))
        rewritten("edittext%02d@%d" % (n, tag.at), tag, body)

    tag = fields[0]
    flags_at, flags, name_at, text_at = edit_text_fields(data, tag)
    base = bytearray(data[tag.body:tag.end])
    for label, rect in (("huge", encode_rect(0, (1 << 30) - 1, 0, (1 << 30) - 1, 31)),
                        ("inverted", encode_rect(4000, 0, 4000, 0)), ("thin", encode_rect(0, 1, 0, 20000))):
        body = base[:2] + rect + base[flags_at - tag.body:]
        rewritten("edittext-bounds-%s" % label, tag, body)
    if flags & 0x0001:
        for value in (0, 1, 0xFFFF):
            body = bytearray(base)
            put16(body, flags_at - tag.body + 4, value)
            rewritten("edittext-height%d" % value, tag, body)
    if flags & 0x2000:
        layout = flags_at - tag.body + 2 + (4 if flags & 0x0001 else 0) + (4 if flags & 0x0004 else 0) + (
            2 if flags & 0x0002 else 0)
        for value in (0x7FFF, 0x8000, 0xFFFF):
            body = bytearray(base)
            for field in range(4):
                put16(body, layout + 1 + 2 * field, value)
            rewritten("edittext-layout%x" % value, tag, body)
    for value in (0xFFFF, 0x4000 | 0x0040 | 0x0020 | 0x0200, 0x0010 | 0x0200):
        body = bytearray(base)
        keep = 0x0001 | 0x0004 | 0x0002 | 0x2000 | 0x8000 | 0x0080
        put16(body, flags_at - tag.body, (flags & keep) | (value & ~keep))
        rewritten("edittext-flags%x" % value, tag, body)
    for label, name in (("root", b"_root"), ("dots", b".."), ("levels", b"_level0/_level0:x"),
                        ("colons", b"a:b:c:d"), ("slash", b"/:"), ("long", b"v" * 5000)):
        body = base[:name_at - tag.body] + name + base[text_at - tag.body - 1:]
        rewritten("edittext-name-%s" % label, tag, body)
    return out


def matrix_end(data, at):
    """The byte after a MATRIX record at `at`."""
    bit = at * 8

    def take(n):
        nonlocal bit
        value = 0
        for _ in range(n):
            value = value << 1 | (data[bit // 8] >> (7 - bit % 8)) & 1
            bit += 1
        return value

    for _ in range(2):  # scale, then rotate
        if take(1):
            take(take(5) * 2)
    take(take(5) * 2)  # translate
    return (bit + 7) // 8


def compressed_mutants(movie, rng):
    """The movie compressed: cut at many lengths, its stream flipped, its length lying."""
    body = zlib.compress(movie.data[8:], 9)
    cws = b"CWS" + movie.data[3:8] + body
    out = [("%s-cws" % movie.name, cws)]
    for cut in sorted({8, 10, 20} | {rng.randrange(12, len(cws)) for _ in range(5)}):
        out.append(("%s-cws-cut%d" % (movie.name, cut), cws[:cut]))
    for n in range(6):
        copy = bytearray(cws)
        spot = rng.randrange(8 * 8, len(cws) * 8)
        copy[spot // 8] ^= 0x80 >> (spot % 8)
        out.append(("%s-cws-flip%d" % (movie.name, spot), bytes(copy)))
    for value in (len(movie.data) // 2, 0x7FFFFFFF):
        copy = bytearray(cws)
        put32(copy, 4, value)
        out.append(("%s-cws-length%x" % (movie.name, value), bytes(copy)))
    return out


# Definition tags whose body starts with the character id: shapes, bitmaps,
# buttons, sprites, texts, fonts, morphs, sounds and video.
DEFINITIONS = (2, 22, 32, 83, 6, 21, 35, 20, 36, 7, 34, 39, 11, 33, 37, 10, 48, 75, 46, 84, 14, 60)
REUSED_IDS = 10  # definitions per movie given an id another definition has
# The use after free that shared timelines met: the application movie's
# DefineSprite 51 renumbered to the bitmap's 255 and given 9 frames.
KEPT_REUSES = (("app", 51, 255, 9),)


def reused_id_mutants(movie, rng):
    """Definitions given the id of another definition, before or after them (sprites with more frames too)."""
    data = movie.data
    defined = [t for t in movie.tags if t.code in DEFINITIONS and t.parent is None and t.length >= 4]
    if len(defined) < 2:
        return []
    out = []

    def renumbered(tag, to, frames=None):
        copy = bytearray(data)
        put16(copy, tag.body, to)
        label = "%s-reuse%d@%d-as%d" % (movie.name, tag.code, tag.at, to)
        if frames is not None:
            put16(copy, tag.body + 2, frames)
            label += "-frames%d" % frames
        out.append((label, bytes(copy)))

    by_id = {u16(data, t.body): t for t in defined}
    for name, source, to, frames in KEPT_REUSES:
        if name == movie.name and source in by_id and by_id[source].code == 39 and to in by_id:
            renumbered(by_id[source], to, frames)
    picked = rng.sample(defined, min(REUSED_IDS, len(defined)))
    for tag in picked:
        own = u16(data, tag.body)
        others = [u16(data, t.body) for t in defined if u16(data, t.body) != own]
        later = [u16(data, t.body) for t in defined if t.at > tag.at and u16(data, t.body) != own]
        for to in sorted({rng.choice(others)} | ({later[0]} if later else set())):
            renumbered(tag, to)
            if tag.code == 39:
                renumbered(tag, to, u16(data, tag.body + 2) + 8)
    return list(dict(out).items())


def sanitizer_environment():
    env = dict(os.environ)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        kept = env.get(name, "")
        env[name] = (kept + ":" if kept else "") + "exitcode=%d" % SANITIZER_EXIT
    return env


def plumo_command(plumo, out, movie):
    return [plumo, "--headless", "--frames", str(PLAYED_FRAMES), "--out", out, movie]


def run_once(plumo, folder, env, data):
    """(what went wrong or None, the exit code, plumo's report) of one run of plumo in the folder."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "movie.swf")
    with open(path, "wb") as f:
        f.write(data)
    command = plumo_command(plumo, os.path.join(folder, "out"), path)
    try:
        run = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT)
        code, report = run.returncode, run.stderr
    except subprocess.TimeoutExpired as expired:
        code, report = "timeout", expired.stderr or b""
    shutil.rmtree(folder, ignore_errors=True)
    problem = None
    if code not in (0, 1):
        problem = "signal %d" % -code if isinstance(code, int) and code < 0 else "exit %s" % code
    elif any(mark in report for mark in SANITIZER_MARKS):
        problem = "a sanitizer report with exit %d" % code
    return problem, code, report


def play(plumo, workdir, env, name, data):
    """(what went wrong or None, the exit code, the seconds taken) of one run of plumo."""
    folder = os.path.join(workdir, "runs", name)
    started = time.monotonic()
    problem, code, report = run_once(plumo, folder, env, data)
    took = time.monotonic() - started
    if problem:
        again = sum(1 for _ in range(REPLAYS) if run_once(plumo, folder, env, data)[0])
        problem += " (and in %d of %d runs again)" % (again, REPLAYS)
        failed = os.path.join(workdir, "failed")
        os.makedirs(failed, exist_ok=True)
        with open(os.path.join(failed, name + ".swf"), "wb") as f:
            f.write(data)
        with open(os.path.join(failed, name + ".txt"), "wb") as f:
            f.write(report)
        command = plumo_command(plumo, os.path.join(failed, "out"), os.path.join(failed, name + ".swf"))
        problem += ": %s\n%s" % (" ".join(command), report.decode("utf-8", "replace")[-3000:])
    return problem, code, took


def main(plumo, sample, bitmap_fill, text_fields, application, workdir):
    # Everything but the failures that earlier runs kept.
    os.makedirs(workdir, exist_ok=True)
    for entry in os.listdir(workdir):
        if entry != "failed":
            path = os.path.join(workdir, entry)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    rng = random.Random(SEED)
    reuses = random.Random(SEED + 1)  # its own draws: the older families' mutants stay as they were
    cases = []
    for name, path in (("sample", sample), ("bitmapfill", bitmap_fill), ("textfields", text_fields)):
        with open(path, "rb") as f:
            movie = Movie(name, f.read())
        cases.append((name, movie.data))
        cases.extend(mutants(movie, rng))
        cases.extend(compressed_mutants(movie, rng))
        cases.extend(text_mutants(movie, rng))
        cases.extend(reused_id_mutants(movie, reuses))
    # The application movie: its definitions' ids reused.
    with open(application, "rb") as f:
        movie = Movie("app", f.read())
    cases.extend(reused_id_mutants(movie, reuses))
    names = [name for name, _ in cases]
    assert len(names) == len(set(names)), "mutant names are unique"
    env = sanitizer_environment()
    failures = []
    times = []
    codes = {0: 0, 1: 0}
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        runs = {pool.submit(play, plumo, workdir, env, name, data): name for name, data in cases}
        for done in concurrent.futures.as_completed(runs):
            problem, code, took = done.result()
            times.append((took, runs[done]))
            if not problem:
                codes[code] += 1
            if problem:
                failures.append("%s: %s" % (runs[done], problem))
    slowest = ", ".join("%s %.1f s" % (name, took) for took, name in sorted(times, reverse=True)[:3])
    print("%d movies: %d played, %d refused, %d failed; the slowest: %s" %
          (len(cases), codes[0], codes[1], len(failures), slowest))
    for failure in sorted(failures):
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:7]))
