#!/bin/sh
# Runs the analysis fuzzer for a number of inputs from seeds made in a
# scratch folder (mixed-script text, embeddings, lone surrogates, Indic
# clusters): run_fuzzer.sh BINARY_DIR RUNS.
set -eu
bin=$1
runs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds"
/usr/bin/python3 - "$work/seeds" <<'PY'
import struct, sys
seeds = ["Hello \u05e9\u05dc\u05d5\u05dd 123 \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u0661\u0662",
         "\u202bab\u202ecd\u202c\u202c\u202a\u202d!\u202c", "\u0915\u094d\u0937\u093f \u0e40\u0e01\u0e32 \u1100\u1161\u11a8",
         "a\r\nb\tc\u2029d \u4e00\u3001\u30a2 \U0001d11e", "\ud800x\udc00y"]
for i, text in enumerate(seeds):
    units = text.encode("utf-16-le", "surrogatepass")
    with open(f"{sys.argv[1]}/seed{i}", "wb") as f:
        f.write(bytes([i & 1, i, 1, 3]) + units)
PY
"$bin/text_engine_layout_fuzzer" -runs="$runs" -rss_limit_mb=1024 -max_len=8192 "$work/seeds" > "$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
