#!/usr/bin/python3
"""Writes the shaping tests' fixture fonts into the folder given:
latin.ttf, Noto Sans cut down to a few Latin letters (no U+0301, no U+2003,
but the precomposed U+00E9); deva.ttf, Noto Sans Devanagari whose layout
tables know only the older 'deva' script; thai-nogsub.ttf, a TLWG Thai font
without its substitution table, so only the private-use variants shape it;
lao-nogsub.ttf, Noto Sans Lao without its substitution table."""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

folder = sys.argv[1]

options = subset.Options()
options.layout_features = ["*"]
options.notdef_outline = True
latin = TTFont("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[0x20, 0x2E, 0x30, 0x31, 0x41, 0x56, 0x65, 0x66, 0x69, 0x6C, 0xE9, 0x28, 0x29])
subsetter.subset(latin)
latin.save(folder + "/latin.ttf")

deva = TTFont("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf")
for table in ("GSUB", "GPOS"):
    scripts = deva[table].table.ScriptList
    scripts.ScriptRecord = [r for r in scripts.ScriptRecord if r.ScriptTag != "dev2"]
    scripts.ScriptCount = len(scripts.ScriptRecord)
deva.save(folder + "/deva.ttf")

thai = TTFont("/usr/share/fonts/truetype/tlwg/Garuda.ttf")
del thai["GSUB"]
thai.save(folder + "/thai-nogsub.ttf")

lao = TTFont("/usr/share/fonts/truetype/noto/NotoSansLao-Regular.ttf")
del lao["GSUB"]
lao.save(folder + "/lao-nogsub.ttf")
print("DONE")
