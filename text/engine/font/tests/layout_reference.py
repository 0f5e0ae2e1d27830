"""Coverage and class answers of a font's layout tables as python3-fonttools
parses them, for the layout tables test: "glyphs N", then one line per
table, KEY DIGEST, the digest an FNV-1a hash (64-bit, little-endian 32-bit
words) over the (glyph, answer) pairs in glyph order:

    GSUB|GPOS LOOKUP SUBTABLE coverage   every subtable's first coverage
    GPOS LOOKUP SUBTABLE class1|class2   the ClassDefs of pair format 2
    GDEF glyphclass|markclass

Contextual subtables of format 3 and reverse chaining ones have no first
coverage and are left out. One more line per lookup without a reverse
chaining subtable gives the glyphs an application can start on:

    GSUB|GPOS LOOKUP set                 the union of the first coverages,
                                         a format-3 rule's first input one

    layout_reference.py FONT
"""
import sys

from fontTools.ttLib import TTFont


def fnv(h, word):
    for shift in (0, 8, 16, 24):
        h ^= (word >> shift) & 0xFF
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def digest(pairs):
    h = 0xCBF29CE484222325
    for glyph, value in sorted(pairs):
        h = fnv(fnv(h, glyph), value)
    return "%x" % h


def covered_glyphs(subtable):
    """The glyphs of the subtable's first coverage, in coverage order."""
    for name in ("Coverage", "MarkCoverage", "Mark1Coverage"):
        coverage = getattr(subtable, name, None)
        if coverage is not None:
            return coverage.glyphs
    # fontTools turns these substitutions into mappings by first glyph; a
    # coverage lists its glyphs by id.
    for name in ("mapping", "alternates", "ligatures"):
        mapping = getattr(subtable, name, None)
        if mapping is not None:
            return list(mapping.keys())
    return None


def main():
    font = TTFont(sys.argv[1])
    gid = font.getGlyphID
    print("glyphs %d" % font["maxp"].numGlyphs)
    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        extension = 7 if tag == "GSUB" else 9
        for l, lookup in enumerate(font[tag].table.LookupList.Lookup):
            starts = set()
            reverse = False
            for s, subtable in enumerate(lookup.SubTable):
                kind = lookup.LookupType
                if kind == extension:
                    kind = subtable.ExtensionLookupType
                    subtable = subtable.ExtSubTable
                contextual = kind in ((5, 6) if tag == "GSUB" else (7, 8))
                reverse = reverse or (tag == "GSUB" and kind == 8)
                if contextual and subtable.Format == 3:
                    inputs = getattr(subtable, "InputCoverage", None) or getattr(subtable, "Coverage", None)
                    if inputs:
                        starts.update(gid(g) for g in inputs[0].glyphs)
                    continue
                if tag == "GSUB" and kind == 8:
                    continue
                glyphs = covered_glyphs(subtable)
                if glyphs is None:
                    continue
                ids = [gid(g) for g in glyphs]
                starts.update(ids)
                if kind in (1, 2, 3, 4) and tag == "GSUB":
                    ids = sorted(ids)
                print("%s %d %d coverage %s" % (tag, l, s, digest((g, i) for i, g in enumerate(ids))))
                if tag == "GPOS" and kind == 2 and subtable.Format == 2:
                    for k, name in ((1, "ClassDef1"), (2, "ClassDef2")):
                        classes = getattr(subtable, name).classDefs
                        print("%s %d %d class%d %s" % (tag, l, s, k,
                              digest((gid(g), c) for g, c in classes.items() if c != 0)))
            if not reverse:
                print("%s %d set %s" % (tag, l, digest((g, 1) for g in starts)))
    if "GDEF" in font:
        gdef = font["GDEF"].table
        if gdef.GlyphClassDef is not None:
            print("GDEF glyphclass %s" % digest((gid(g), c) for g, c in gdef.GlyphClassDef.classDefs.items() if c))
        if gdef.MarkAttachClassDef is not None:
            print("GDEF markclass %s" % digest((gid(g), c) for g, c in gdef.MarkAttachClassDef.classDefs.items() if c))


main()
