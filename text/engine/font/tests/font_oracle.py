#!/usr/bin/python3
"""Prints a font's values as python3-fonttools reads them, for the font tests.

  font_oracle.py values FONT [INDEX]   head/hhea/OS/2/post values, the chosen
                                       character map, hmtx and kern pairs
  font_oracle.py collection OUT FONT...  writes a TrueType collection

Lines: "head upem flags xMin yMin xMax yMax locFormat", "hhea asc desc gap",
"os2 typoAsc typoDesc typoGap subXSize subYSize subXOffset subYOffset
supXSize supYSize supXOffset supYOffset strikeSize strikePos", "post pos
thickness", "cmap code glyph", "hmtx glyph advance lsb", "kern left right
value" (format 0 horizontal subtables, summed).
"""
import sys

from fontTools.ttLib import TTCollection, TTFont

PREFERENCE = [(3, 10), (0, 4), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0), (3, 0)]


def values(path, index):
    font = TTFont(path, fontNumber=index, lazy=False)
    order = font.getGlyphOrder()
    gid = {name: i for i, name in enumerate(order)}
    head = font["head"]
    print("head", head.unitsPerEm, head.flags, head.xMin, head.yMin, head.xMax, head.yMax, head.indexToLocFormat)
    if "hhea" in font:
        hhea = font["hhea"]
        print("hhea", hhea.ascent, hhea.descent, hhea.lineGap)
    if "OS/2" in font:
        o = font["OS/2"]
        print("os2", o.sTypoAscender, o.sTypoDescender, o.sTypoLineGap, o.ySubscriptXSize, o.ySubscriptYSize,
              o.ySubscriptXOffset, o.ySubscriptYOffset, o.ySuperscriptXSize, o.ySuperscriptYSize,
              o.ySuperscriptXOffset, o.ySuperscriptYOffset, o.yStrikeoutSize, o.yStrikeoutPosition)
    if "post" in font:
        print("post", font["post"].underlinePosition, font["post"].underlineThickness)
    chosen = None
    for pair in PREFERENCE:
        for table in font["cmap"].tables:
            if (table.platformID, table.platEncID) == pair:
                chosen = table
        if chosen is not None:
            break
    for code, name in sorted(chosen.cmap.items()):
        print("cmap", code, gid[name])
    hmtx = font["hmtx"]
    for i, name in enumerate(order):
        advance, lsb = hmtx[name]
        print("hmtx", i, advance, lsb)
    if "kern" in font:
        pairs = {}
        for sub in font["kern"].kernTables:
            if sub.format != 0 or (sub.coverage & 7) != 1:
                continue
            for (left, right), value in sub.kernTable.items():
                key = (gid[left], gid[right])
                pairs[key] = pairs.get(key, 0) + value
        for (left, right), value in sorted(pairs.items()):
            print("kern", left, right, value)


def collection(out, paths):
    ttc = TTCollection()
    ttc.fonts = [TTFont(p) for p in paths]
    ttc.save(out, shareTables=True)


if __name__ == "__main__":
    if sys.argv[1] == "values":
        values(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else -1)
    else:
        collection(sys.argv[2], sys.argv[3:])
