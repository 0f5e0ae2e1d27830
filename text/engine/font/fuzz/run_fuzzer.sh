#!/bin/sh
# Runs the font fuzzer for a number of inputs from seeds made in a scratch
# folder (the missing-glyph font, a small subset of DejaVu Sans with its kern
# table, a subset with its layout tables and the layout tests' fixture fonts):
# run_fuzzer.sh BINARY_DIR SOURCE_DIR RUNS.
set -eu
bin=$1
src=$2
runs=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds"
/usr/bin/python3 "$src/make_notdef_font.py" --raw "$work/seeds/notdef.otf" 2>/dev/null
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text="AVTWaeo" \
  --layout-features='' --legacy-kern --drop-tables+=GSUB,GPOS,GDEF,MATH --output-file="$work/seeds/dejavu.ttf" 2>/dev/null
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text="AVTfilj$(printf '\314\201\314\243')" \
  --layout-features='*' --drop-tables+=MATH --output-file="$work/seeds/dejavu-layout.ttf" 2>/dev/null
/usr/bin/python3 "$src/tests/layout_fixtures.py" "$work/seeds" > /dev/null
# Inputs that once found a fault, kept so every run meets them.
cp "$src/fuzz/seeds/"* "$work/seeds/"
# The coverage feedback sees only the target's own code, so libFuzzer would
# replace the seed fonts by small inputs of the same features; the seeds stay
# whole, for the mutator to work inside their tables.
"$bin/text_engine_font_fuzzer" -runs="$runs" -rss_limit_mb=1024 -max_len=16384 -reduce_inputs=0 "$work/seeds" \
  > "$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
