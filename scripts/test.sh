#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# optimised build first, then the thread-sanitizer pass over the tests that
# are marked for it, then the whole suite once more under the address
# sanitizer with the collector's stress mode on, and last the short seeded
# runs of the libFuzzer targets, built in the address-sanitizer tree.
#
# The stress: the tests where rooting is the subject (label "rooting": the
# collector, the virtual machine, the script core's object lifetimes)
# collect at every allocation, so a missing root, allocation flag or barrier
# fails at once; every other test collects at a seeded distance of about
# every PLUMO_TEST_GC_STRESS-th allocation (default 16). The seed is the
# commit's, so each commit moves the collections to other allocations and a
# rerun of one commit replays them; PLUMO_TEST_GC_STRESS_SEED overrides it.
# Fixtures that steer or count collections themselves opt out by clearing
# HeapConfig::gcStressInterval.
#
# Each phase prints a line with its wall time, the processor time of
# everything it ran and the largest the build folder grew to while it ran
# (sampled every few seconds), the run's disk peak being the last phase's;
# scripts/check_budget.py reads the lines at the end and says which phase
# outgrew its share of the budget, and whether the disk did (it fails nothing);
# scripts/build_profile.py BUILD_DIR then says where a build phase's time
# went, by compile, link and generating step.
#
#   scripts/test.sh           every phase (what CI runs)
#   scripts/test.sh --quick   install, the optimised build and its tests
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
jobs=$(nproc)
# Two of ctest's slots a core: a test takes two, one that mostly waits on
# sockets and timers one (cmake/Plumo.cmake, plumo_test's WAITS).
slots=$((2 * jobs))
started=$SECONDS
mkdir -p build
phases=build/phases.txt
: >"$phases"

# The processor time, in seconds, of every child this shell has waited for:
# the second line of `times`, which must run in this shell itself (a
# subshell counts only its own children).
cpu_file=build/.phase-times
children_cpu() {
  python3 -c 'import re,sys; line=open(sys.argv[1]).read().splitlines()[1]; print(sum(float(m)*60+float(s) for m,s in re.findall(r"(\d+)m([\d.]+)s", line)))' "$cpu_file"
}

# The build folder's size in MB, and its largest while a phase runs: a
# sampler beside the phase writes the largest it saw to disk_file.
disk_file=build/.phase-disk
# du fails when a file goes while it counts (the tests make and remove
# theirs), and still prints the total: the size is read either way, and the
# sampler never ends before the phase does.
build_mb() { { du -sm build 2>/dev/null || true; } | cut -f1; }
sample_disk() {
  local largest=0 now
  while :; do
    now=$(build_mb)
    if [[ $now =~ ^[0-9]+$ ]] && ((now > largest)); then
      largest=$now
      echo "$largest" >"$disk_file"
    fi
    sleep 5
  done
}

# phase NAME COMMAND...: runs the command and prints how long it took, on
# the clock and in processor time, and the largest the build folder was.
phase() {
  local name=$1 start=$SECONDS before after sampler largest now
  shift
  times >"$cpu_file"
  before=$(children_cpu)
  build_mb >"$disk_file"
  sample_disk &
  sampler=$!
  if ! "$@"; then
    kill "$sampler" 2>/dev/null || true
    printf 'phase %-14s failed after %d s\n' "$name" $((SECONDS - start))
    exit 1
  fi
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  times >"$cpu_file"
  after=$(children_cpu)
  largest=$(cat "$disk_file")
  [[ $largest =~ ^[0-9]+$ ]] || largest=0
  now=$(build_mb)
  [[ $now =~ ^[0-9]+$ ]] && ((now > largest)) && largest=$now
  printf 'phase %-14s %6d s %7.0f cpu-s %6d MB\n' "$name" $((SECONDS - start)) \
    "$(python3 -c "print($after - $before)")" "$largest" | tee -a "$phases"
}

build() {
  cmake --preset "$1" "${@:3}" >/dev/null
  cmake --build --preset "$1" -j "$jobs" ${2:+--target $2}
}

phase install scripts/install-deps.sh

# The tests start python3 some 300 times a pass: where a version manager's
# shim comes first in PATH (a shell script that picks the interpreter anew
# at every start, ten times the interpreter's own start: about 45 processor
# seconds a pass), the interpreter it picks comes first instead. The same
# interpreter runs either way.
PATH="$(dirname "$(python3 -c 'import sys; print(sys.executable)')"):$PATH"
export PATH

phase default-build build default
phase default-tests ctest --test-dir build/default --output-on-failure -j "$slots"

if ! $quick; then
  seed=${PLUMO_TEST_GC_STRESS_SEED:-$(git rev-parse --short=8 HEAD 2>/dev/null | python3 -c 'import sys; t=sys.stdin.read().strip(); print(int(t, 16) % 2147483647 + 1 if t else 1)')}
  interval=${PLUMO_TEST_GC_STRESS:-16}
  echo "collection stress: every allocation for label rooting, about every ${interval}th for the rest (PLUMO_GC_STRESS=${interval} PLUMO_GC_STRESS_SEED=${seed} replays a test)"

  phase thread-build build tsan plumo_tsan_tests
  phase thread-tests env TSAN_OPTIONS="halt_on_error=1" \
    ctest --test-dir build/tsan --output-on-failure -j "$slots" -L tsan

  phase address-build build asan "" -DPLUMO_TEST_GC_STRESS="$interval" -DPLUMO_TEST_GC_STRESS_SEED="$seed"
  phase address-tests ctest --test-dir build/asan --output-on-failure -j "$slots" -LE fuzz
  phase fuzz-runs ctest --test-dir build/asan --output-on-failure -j "$jobs" -L fuzz
fi

printf 'phase %-14s %6d s\n' total $((SECONDS - started))
python3 scripts/check_budget.py "$phases"
