#!/bin/sh
# Runs each image fuzzer for a number of inputs, starting from seeds made by
# cjpeg and ImageMagick in a scratch folder: run_fuzzers.sh BINARY_DIR RUNS.
set -eu
bin=$1
runs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir jpeg gif png
convert -size 32x24 -seed 9 plasma:fractal -depth 8 a.ppm
cjpeg -quality 75 a.ppm > jpeg/baseline.jpg
cjpeg -progressive a.ppm > jpeg/progressive.jpg
cjpeg -grayscale -restart 1 a.ppm > jpeg/grey.jpg
convert a.ppm -colors 32 gif/plain.gif
convert a.ppm -colors 16 -interlace GIF -transparent-color white gif/interlaced.gif
convert a.ppm png/rgb.png
convert a.ppm -alpha set -channel A -evaluate set 50% -interlace PNG png/rgba.png
convert a.ppm -colors 4 -type Palette png/palette.png
for kind in Jpeg:jpeg Gif:gif Png:png; do
  name=${kind%%:*}
  seeds=${kind##*:}
  "$bin/media_image_${name}_fuzzer" -runs="$runs" -rss_limit_mb=1024 -max_len=8192 "$seeds" > "$name.log" 2>&1 ||
    { cat "$name.log"; exit 1; }
done
