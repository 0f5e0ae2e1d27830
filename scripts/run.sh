#!/usr/bin/env bash
# Installs what is missing, builds the plumo program and plays a movie
# headless to PNG frames in build/default/frames/. Without a movie it plays
# the application movie that plumo embeds through the calendar's journey
# (app/journey.input: the menu, the month list, every day list with one
# day page opened and closed, the about page), until the frame that shows
# its last tap; with a movie file as the last argument it plays that movie.
# Arguments go to plumo (for example --frames 5, --realtime, --input FILE,
# or build/default/tools/samplemovie/sample.swf after building the target
# sample_movie); --input given replaces the journey, --frames its length.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target plumo

# Whether a movie is named: a last argument that is neither an option nor
# the value of one.
movie=no input=no previous=""
for argument in "$@"; do
  case "$argument" in
    --input) input=yes ;;
  esac
  previous_takes_value=no
  case "$previous" in --frames | --out | --choose-file | --input) previous_takes_value=yes ;; esac
  if [[ "$argument" != -* && $previous_takes_value == no ]]; then movie=yes; else movie=no; fi
  previous="$argument"
done

# Without --frames, plumo plays through the frame that shows the last
# record's screen.
journey=()
if [[ $movie == no && $input == no ]]; then
  journey=(--input app/journey.input)
fi

rm -rf build/default/frames
build/default/host/plumo --headless --out build/default/frames "${journey[@]}" "$@"
echo "frames written to build/default/frames/"
