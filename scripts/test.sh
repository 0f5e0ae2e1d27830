#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# optimised build first, then the thread-sanitizer pass over the tests that
# are marked for it, then the whole suite once more under the address
# sanitizer with the collector's stress mode on (a collection at every
# allocation of every collector that may collect, so a missing root,
# allocation flag or barrier fails at once; fixtures that steer or count
# collections themselves opt out by clearing HeapConfig::gcStressInterval),
# and last the short seeded runs of the libFuzzer targets, built in the
# address-sanitizer tree. Each phase prints a line with its wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS

# phase NAME COMMAND...: runs the command and prints how long it took.
phase() {
  local name=$1 start=$SECONDS
  shift
  if ! "$@"; then
    printf 'phase %-14s failed after %d s\n' "$name" $((SECONDS - start))
    exit 1
  fi
  printf 'phase %-14s %6d s\n' "$name" $((SECONDS - start))
}

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" "${@:2}"
}

phase install scripts/install-deps.sh

phase default-build build default
phase default-tests ctest --test-dir build/default --output-on-failure -j "$jobs"

phase thread-build build tsan --target plumo_tsan_tests
phase thread-tests env TSAN_OPTIONS="halt_on_error=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L tsan

phase address-build build asan
phase address-tests env PLUMO_GC_STRESS=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE fuzz
phase fuzz-runs ctest --test-dir build/asan --output-on-failure -L fuzz

printf 'phase %-14s %6d s\n' total $((SECONDS - started))
