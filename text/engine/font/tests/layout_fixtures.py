"""Writes the layout tests' fixture fonts into a folder: each a small font of
the same glyphs whose 'GSUB', 'GPOS' and 'GDEF' feaLib compiles from the
feature text below. Prints one line per font: NAME, then the glyph names in
glyph order once as GLYPHS ...

    layout_fixtures.py FOLDER
"""
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

GLYPHS = [".notdef", "a", "b", "c", "d", "f", "i", "v", "x", "y", "z", "w",
          "f_i", "acute", "grave", "dot"]

GDEF = """
@BASES = [a b c d f i v x y z w];
@MARKS = [acute grave dot];
table GDEF {
  GlyphClassDef @BASES, [f_i], @MARKS, ;
  LigatureCaretByPos f_i 250;
} GDEF;
"""

FEATURES = {
    # Script and language fallbacks: DFLT gives b, latn's default LangSys c,
    # latn TRK d.
    "langsys": """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn TRK;
lookup TO_B { sub a by b; } TO_B;
lookup TO_C { sub a by c; } TO_C;
lookup TO_D { sub a by d; } TO_D;
feature liga {
  script DFLT; language dflt; lookup TO_B;
  script latn; language dflt; lookup TO_C;
  language TRK exclude_dflt; lookup TO_D;
} liga;
""",
    # 'vert' only under DFLT; latn has 'liga' alone.
    "vert": """
languagesystem DFLT dflt;
languagesystem latn dflt;
feature vert { script DFLT; language dflt; sub a by v; } vert;
feature liga { script latn; language dflt; sub b by c; } liga;
""",
    # Lookups 0 to 4 single substitutions, 5 the f i ligature shared by liga
    # and clig; liga also has lookup 1.
    "shared": """
languagesystem DFLT dflt;
lookup L0 { sub x by y; } L0;
lookup L1 { sub y by z; } L1;
lookup L2 { sub z by w; } L2;
lookup L3 { sub w by x; } L3;
lookup L4 { sub v by x; } L4;
lookup L5 { sub f i by f_i; } L5;
feature liga { lookup L5; lookup L1; } liga;
feature clig { lookup L5; } clig;
feature ss01 { lookup L0; } ss01;
""" + GDEF,
    # The ligature over marks the lookup ignores, mark attachment types
    # ([grave] is mark attachment class 1, [acute dot] class 2) and the mark
    # filtering set 0, [acute], also in a ligature that skips the other marks.
    "ligmarks": """
languagesystem DFLT dflt;
lookup LIG { lookupflag IgnoreMarks; sub f i by f_i; } LIG;
lookup T1 { lookupflag MarkAttachmentType [grave]; sub x by y; } T1;
lookup T2 { lookupflag MarkAttachmentType [acute dot]; sub y by z; } T2;
lookup T3 { lookupflag UseMarkFilteringSet [acute]; sub z by w; } T3;
lookup LIGSET { lookupflag UseMarkFilteringSet [acute]; sub f i by f_i; } LIGSET;
feature liga { lookup LIG; } liga;
feature ss01 { lookup T1; lookup T2; lookup T3; } ss01;
feature ss02 { lookup LIGSET; } ss02;
""" + GDEF,
    # The ligature's caret given as a contour point (CaretValue format 2).
    "caretpoint": """
languagesystem DFLT dflt;
feature liga { sub f i by f_i; } liga;
table GDEF {
  GlyphClassDef [a b c d f i v x y z w], [f_i], [acute grave dot], ;
  LigatureCaretByIndex f_i 3;
} GDEF;
""",
    # A chaining rule with look-ahead b.
    "chain": """
languagesystem DFLT dflt;
feature calt { sub a' b by x; } calt;
""",
    # Glyph pairs: pair format 1 with valueFormat2 0.
    "pairs": """
languagesystem DFLT dflt;
feature kern { pos a b -50; pos b c -30; } kern;
""",
    # Mark to base over acute (grave is a mark the lookup does not cover)
    # and dot (b has no anchor for it: a zero offset), and mark to mark of
    # acute on grave.
    "marks": """
languagesystem DFLT dflt;
markClass [acute] <anchor 20 500> @TOP;
markClass [dot] <anchor 10 -20> @BOTTOM;
feature mark {
  pos base [a b] <anchor 250 600> mark @TOP;
  pos base a <anchor 200 -50> mark @BOTTOM;
} mark;
feature mkmk { pos mark [grave] <anchor 30 700> mark @TOP; } mkmk;
""" + GDEF,
    # Two records, the first a multiple substitution.
    "nested": """
languagesystem DFLT dflt;
lookup MULT { sub a by x y; } MULT;
lookup SINGLE { sub b by z; sub y by w; } SINGLE;
feature ccmp { sub a' lookup MULT b' lookup SINGLE; } ccmp;
""",
    # A reverse chaining substitution (lookup type 8).
    "reverse": """
languagesystem DFLT dflt;
feature test { rsub a' b by c; } test;
""",
    # Cursive attachment: a's exit meets b's entry.
    "cursive": """
languagesystem DFLT dflt;
feature curs {
  pos cursive a <anchor NULL> <anchor 480 100>;
  pos cursive b <anchor 20 -40> <anchor NULL>;
} curs;
""",
    # A chaining rule with two backtrack coverages (format 3): y or w right
    # before a, x or z before that.
    "backtrack": """
languagesystem DFLT dflt;
feature calt { sub [x z] [y w] a' by b; } calt;
""",
    # A contextual lookup whose records call the lookup itself: once
    # ("cycle") or 64 times ("cycle64"), patched in after compiling.
    "cycle": """
languagesystem DFLT dflt;
lookup SINGLE { sub b by c; } SINGLE;
feature test { sub a' lookup SINGLE b; } test;
""",
}


def build(features, cff):
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x61: "a", 0x62: "b"})
    advances = {name: (0 if name in ("acute", "grave", "dot") else 500) for name in GLYPHS}
    if cff:
        strings = {}
        for name in GLYPHS:
            pen = T2CharStringPen(advances[name], None)
            strings[name] = pen.getCharString()
        fb.setupCFF("Fixture", {"FullName": "Fixture"}, strings, {})
    else:
        glyphs = {name: TTGlyphPen(None).glyph() for name in GLYPHS}
        fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (advances[name], 0) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, features)
    return fb.font


def patch_cycle(font, copies):
    table = font["GSUB"].table
    lookups = table.LookupList.Lookup
    for index, lookup in enumerate(lookups):
        for subtable in lookup.SubTable:
            records = getattr(subtable, "SubstLookupRecord", None)
            if records is None:
                for rule_sets in (getattr(subtable, "ChainSubRuleSet", None) or []):
                    for rule in rule_sets.ChainSubRule:
                        records = rule.SubstLookupRecord
            if not records:
                continue
            record = records[0]
            record.LookupListIndex = index
            records[:] = [record] * copies
            if hasattr(subtable, "SubstCount"):
                subtable.SubstCount = copies


def main():
    folder = sys.argv[1]
    print("GLYPHS " + " ".join(GLYPHS))
    for name, features in FEATURES.items():
        if name == "cycle":
            continue
        font = build(features, cff=False)
        font.save(f"{folder}/{name}.ttf")
        print(name)
    build(FEATURES["vert"], cff=True).save(f"{folder}/vert-cff.otf")
    print("vert-cff")
    for copies, name in ((1, "cycle"), (64, "cycle64")):
        font = build(FEATURES["cycle"], cff=False)
        patch_cycle(font, copies)
        font.save(f"{folder}/{name}.ttf")
        print(name)


main()
