#!/usr/bin/python3
"""Prints a font's values as python3-fonttools reads them, for the font tests.

  font_oracle.py values FONT [INDEX]   head/hhea/OS/2/post values, the chosen
                                       character map, hmtx, vmtx, vertical
                                       origins, hdmx widths and kern pairs
  font_oracle.py collection OUT FONT...  writes a TrueType collection

Lines: "head upem flags xMin yMin xMax yMax locFormat", "hhea asc desc gap",
"os2 typoAsc typoDesc typoGap subXSize subYSize subXOffset subYOffset
supXSize supYSize supXOffset supYOffset strikeSize strikePos", "post pos
thickness", "cmap code glyph", "hmtx glyph advance lsb", "vmtx glyph advance
tsb", "vorgdefault y" and "vorg glyph y" (the VORG records), "vorigin glyph y"
(top side bearing plus the glyph box top, for glyf fonts with vmtx and no
VORG), "hdmx ppem glyph width", "kern left right value" (format 0 horizontal
subtables, summed).
"""
import sys

from fontTools.ttLib import TTCollection, TTFont

PREFERENCE = [(3, 10), (0, 4), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0), (3, 0)]


def values(path, index):
    font = TTFont(path, fontNumber=index)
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
    if "vmtx" in font:
        vmtx = font["vmtx"]
        for i, name in enumerate(order):
            advance, tsb = vmtx[name]
            print("vmtx", i, advance, tsb)
        if "VORG" not in font and "glyf" in font:
            glyf = font["glyf"]
            for i, name in enumerate(order):
                print("vorigin", i, vmtx[name][1] + getattr(glyf[name], "yMax", 0))
    if "VORG" in font:
        vorg = font["VORG"]
        print("vorgdefault", vorg.defaultVertOriginY)
        for name, y in vorg.VOriginRecords.items():
            print("vorg", gid[name], y)
    if "hdmx" in font:
        for ppem, widths in sorted(font["hdmx"].hdmx.items()):
            for name, width in widths.items():
                print("hdmx", ppem, gid[name], width)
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
    # Buffered even under PYTHONUNBUFFERED: a large font prints ~200000 lines.
    sys.stdout = open(sys.stdout.fileno(), "w", buffering=1 << 16, closefd=False)
    if sys.argv[1] == "values":
        values(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else -1)
    else:
        collection(sys.argv[2], sys.argv[3:])
