"""Writes the reference outlines of every glyph of a font's 'CFF ' table:
python3-fonttools' T2CharString drawn with a RecordingPen, the points in 16.16
font units. One line per glyph: the glyph number and a 64-bit FNV-1a digest of
its segment words (kind, then the points), the form the outline context writes
in curve mode 2, so the test compares every point of every glyph while the
reference stays small. Usage: cff_reference.py FONT INDEX [FONT INDEX]...;
prints "FONT-NUMBER GLYPH DIGEST" lines, fonts numbered from 0.

The reference is made once a checkout, but in one interpreter for about
66,000 glyphs: the digest walks the words' little-endian bytes with one
step a byte, and the points are scaled where they are read."""
import array
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen

MASK = (1 << 64) - 1
PRIME = 0x100000001B3


def digest(words):
    data = array.array("I", (w & 0xFFFFFFFF for w in words))
    if sys.byteorder != "little":
        data.byteswap()
    h = 0xCBF29CE484222325
    for byte in data.tobytes():
        h = ((h ^ byte) * PRIME) & MASK
    return h


def words_of(recording):
    words = []
    start = None
    current = None
    pending_move = None
    for op, args in recording:
        if op == "moveTo":
            pending_move = args[0]
            start = current = args[0]
        elif op in ("lineTo", "curveTo"):
            if pending_move is not None:
                words += [1, round(pending_move[0] * 65536), round(pending_move[1] * 65536)]
                pending_move = None
            words.append(2 if op == "lineTo" else 4)
            for x, y in args:
                words += [round(x * 65536), round(y * 65536)]
            current = args[-1]
        elif op in ("closePath", "endPath"):
            if pending_move is None and current != start:
                words += [2, round(start[0] * 65536), round(start[1] * 65536)]
            pending_move = None
            current = start
    return words


def main():
    args = sys.argv[1:]
    for n in range(len(args) // 2):
        path, index = args[2 * n], int(args[2 * n + 1])
        font = TTFont(path, fontNumber=index, lazy=True)
        top = font["CFF "].cff.topDictIndex[0]
        matrix = getattr(top, "FontMatrix", [0.001, 0, 0, 0.001, 0, 0])
        assert matrix[:4] == [0.001, 0, 0, 0.001], matrix
        strings = top.CharStrings
        out = []
        for gid, name in enumerate(font.getGlyphOrder()):
            pen = RecordingPen()
            strings[name].draw(pen)
            out.append("%d %d %016x\n" % (n, gid, digest(words_of(pen.value))))
        sys.stdout.write("".join(out))


main()
