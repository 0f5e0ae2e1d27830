#!/usr/bin/env python3
"""Prints "code xMin yMin xMax yMax" of characters of a font, read with
fontTools from the font's own glyph table: the reference of the glyph
core's alignment analysis."""
import sys

from fontTools.ttLib import TTFont


def main():
    font = TTFont(sys.argv[1])
    cmap = font.getBestCmap()
    glyf = font["glyf"]
    for text in sys.argv[2:]:
        code = ord(text)
        g = glyf[cmap[code]]
        print(code, g.xMin, g.yMin, g.xMax, g.yMax)


main()
