#!/usr/bin/env python3
# Glyph outlines, advances, bounds and kerning pairs of a TrueType font for
# the font-definition tests, read by fontTools and scaled to an EM square of
# 1024 units with y growing downwards (as glyphs are stored in movies).
#
#   swf_fonts.py FONT.ttf CHARS
#
# prints "font FAMILY SUBFAMILY ASCENT DESCENT", one line a glyph
# "glyph CODE ADVANCE XMIN YMIN XMAX YMAX PATH..." (PATH: M x y, L x y,
# Q cx cy x y) and "kern CODE1 CODE2 ADJUSTMENT" for the pairs among CHARS.
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


class PathPen(BasePen):
    def __init__(self, glyphs, scale):
        super().__init__(glyphs)
        self.scale = scale
        self.tokens = []
        self.start = None

    def point(self, p):
        return [str(round(p[0] * self.scale)), str(round(-p[1] * self.scale))]

    def _moveTo(self, p):
        self.start = p
        self.tokens += ["M"] + self.point(p)

    def _lineTo(self, p):
        self.tokens += ["L"] + self.point(p)

    def _qCurveToOne(self, p1, p2):
        self.tokens += ["Q"] + self.point(p1) + self.point(p2)

    def _closePath(self):
        if self.start is not None and self._getCurrentPoint() != self.start:
            self.tokens += ["L"] + self.point(self.start)


def main():
    font = TTFont(sys.argv[1])
    chars = sys.argv[2]
    scale = 1024 / font["head"].unitsPerEm
    names = font["name"]
    hhea = font["hhea"]
    print("font", names.getDebugName(1).replace(" ", "_"), names.getDebugName(2).replace(" ", "_"),
          round(hhea.ascent * scale), round(-hhea.descent * scale))
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    glyf = font["glyf"]
    for c in chars:
        name = cmap[ord(c)]
        pen = PathPen(glyphs, scale)
        glyphs[name].draw(pen)
        g = glyf[name]
        g.recalcBounds(glyf)
        box = [round(g.xMin * scale), round(-g.yMax * scale), round(g.xMax * scale), round(-g.yMin * scale)]
        print("glyph", ord(c), round(font["hmtx"][name][0] * scale), *box, *pen.tokens)
    pairs = font["kern"].kernTables[0].kernTable
    for a in chars:
        for b in chars:
            value = pairs.get((cmap[ord(a)], cmap[ord(b)]))
            if value:
                print("kern", ord(a), ord(b), round(value * scale))


main()
