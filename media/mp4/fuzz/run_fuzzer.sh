#!/bin/sh
# Runs the ISO reader fuzzer for a number of inputs from seeds that ffmpeg
# makes (four bytes of piece seed in front of each file):
# run_fuzzer.sh BINARY_DIR RUNS.
set -eu
bin=$1
runs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir seeds
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5:duration=1 -f lavfi -i sine=duration=1 \
  -c:v libx264 -preset ultrafast -c:a aac -metadata title=t -movflags +faststart fast.mp4
ffmpeg -v error -i fast.mp4 -c copy last.mp4
for name in fast last; do
  { printf 'seed'; cat "$name.mp4"; } > "seeds/$name"
done
"$bin/media_mp4_fuzzer" -runs="$runs" -rss_limit_mb=1024 -max_len=16384 seeds > fuzz.log 2>&1 ||
  { cat fuzz.log; exit 1; }
