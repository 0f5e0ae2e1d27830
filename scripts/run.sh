#!/usr/bin/env bash
# Installs what is missing, builds the plumo program and plays a movie
# headless to PNG frames in build/default/frames/: the application movie
# that plumo embeds (its 15 frames), or the movie file given as the last
# argument. Arguments go to plumo (for example --frames 5, --realtime, or
# build/default/tools/samplemovie/sample.swf after building the target
# sample_movie).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target plumo
rm -rf build/default/frames
build/default/host/plumo --headless --out build/default/frames "$@"
echo "frames written to build/default/frames/"
