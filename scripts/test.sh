#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# optimised build first, then the thread-sanitizer pass over the tests that
# are marked for it, then the whole suite once more under the address
# sanitizer with the collector's stress mode on (a collection at every
# allocation of every collector that may collect, so a missing root,
# allocation flag or barrier fails at once; fixtures that steer or count
# collections themselves opt out by clearing HeapConfig::gcStressInterval),
# and last the short seeded runs of the libFuzzer targets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --test-dir build/default --output-on-failure -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target plumo_tsan_tests
TSAN_OPTIONS="halt_on_error=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L tsan

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
PLUMO_GC_STRESS=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target plumo_fuzzers
ctest --test-dir build/fuzz --output-on-failure -L fuzz
