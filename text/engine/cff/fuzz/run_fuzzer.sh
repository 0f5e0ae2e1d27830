#!/bin/sh
# Runs the charstring fuzzer for a number of inputs from seeds made in a
# scratch folder: a few TeX Gyre Termes glyphs' charstrings with their
# subroutines inlined (python3-fonttools), each whole and split around a
# subroutine: run_fuzzer.sh BINARY_DIR RUNS.
set -eu
bin=$1
runs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds"
/usr/bin/python3 - "$work/seeds" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf")
cff = font["CFF "].cff
cff.desubroutinize()
charStrings = cff[cff.fontNames[0]].CharStrings
for name in ["a", "g", "W", "at", "ampersand", "period"]:
    cs = charStrings[name]
    cs.compile()
    code = bytes(cs.bytecode)
    with open(f"{sys.argv[1]}/{name}", "wb") as out:
        out.write(b"\xff" + code)
    # The glyph's first half calls subroutine 0 (-107 with the bias of 107),
    # which holds the rest: the split byte 128 puts the cut after the call.
    cut = (len(code) + 2) * 128 // 255 - 2
    with open(f"{sys.argv[1]}/{name}.split", "wb") as out:
        out.write(bytes([128]) + code[:cut] + bytes([32, 10]) + code[cut:])
PY
"$bin/text_engine_cff_fuzzer" -runs="$runs" -rss_limit_mb=1024 -max_len=4096 "$work/seeds" > "$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
