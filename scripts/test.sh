#!/usr/bin/env bash
# Installs what is missing, then builds and runs every check: the debug build with all tests, a
# Release build, an AddressSanitizer + UndefinedBehaviorSanitizer build with all tests, a
# ThreadSanitizer build of the threaded tests, bounded fuzz runs, a compile check of the
# Windows sources, and the Windows core with its suites built with MinGW and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Runs a build's tests (through the words in ctest_launcher, if any); ctest counts a skipped test
# as passed, so any skip fails the run here, each named with its reason.
ctest_launcher=()
run_ctest() {
  local dir=$1; shift
  local results=$PWD/$dir/ctest-results.xml status=0
  echo "== ctest in $dir"
  rm -f "$results"
  "${ctest_launcher[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" \
    --timeout 300 --output-junit "$results" "$@" || status=$?
  python3 scripts/skipped_tests.py "$results" || status=1
  return $status
}

configure_and_build build/debug -DCMAKE_BUILD_TYPE=Debug
run_ctest build/debug

# The run command builds Release, where GCC's optimiser warns about more than in Debug.
echo "== Release build"
configure_and_build build/release-check -DCMAKE_BUILD_TYPE=Release

configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DTREADGRID_SANITIZE=address,undefined -DTREADGRID_BENCHMARKS=OFF
# The leak checker's scan of dynamic TLS follows stale entries of a GL driver's thread-local
# block at exit and crashes (seen on a fresh Debian 12 under load); leaks are still found.
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build/asan

# The threaded suites; setarch -R because TSan needs the address space layout it expects.
configure_and_build build/tsan -DCMAKE_BUILD_TYPE=Debug -DTREADGRID_SANITIZE=thread -DTREADGRID_BENCHMARKS=OFF
ctest_launcher=(setarch "$(uname -m)" -R)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build/tsan -L "^(sensor_link|treadgrid)$"
ctest_launcher=()

echo "== fuzz runs (${fuzz_seconds}s each)"
CC=clang CXX=clang++ configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREADGRID_FUZZ=ON -DTREADGRID_SANITIZE=address,undefined -DTREADGRID_TESTS=OFF -DTREADGRID_BENCHMARKS=OFF
fuzzers=0
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  fuzzers=$((fuzzers + 1))
  corpus="build/fuzz/corpus/$(basename "$fuzzer")"
  mkdir -p "$corpus"
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" fuzz/seeds/"$(basename "$fuzzer")" 2>&1 | tail -n 3
done
if [ "$fuzzers" -eq 0 ]; then
  echo "fuzz: no fuzzer was built in build/fuzz/fuzz" >&2
  exit 1
fi

echo "== Windows sources (MinGW compile check)"
scripts/check_windows_sources.sh

echo "== Windows core and its suites (MinGW build, run under Wine)"
JOBS=$jobs scripts/test_windows.sh

echo "== all checks passed"
