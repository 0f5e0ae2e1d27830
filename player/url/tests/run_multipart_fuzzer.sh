#!/bin/sh
# A short run of the multipart fuzzer from copies of the fixtures (libFuzzer
# adds what it finds to its corpus folder): run_multipart_fuzzer.sh FUZZER
# FIXTURES RUNS.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2"/*.multipart "$work"
"$1" -runs="$3" -max_len=4096 -rss_limit_mb=1024 "$work" > "$work.log" 2>&1 || { cat "$work.log"; rm -f "$work.log"; exit 1; }
rm -f "$work.log"
