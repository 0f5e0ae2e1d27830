#!/usr/bin/env bash
# Installs what is missing, builds the plumo program and the sample movie,
# and plays the sample headless to PNG frames in build/default/frames/.
# Arguments after the script's name go to plumo before the movie (for
# example --frames 12 or --realtime).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target plumo sample_movie
rm -rf build/default/frames
build/default/host/plumo --headless --out build/default/frames "$@" \
  build/default/tools/samplemovie/sample.swf
echo "frames written to build/default/frames/"
