#!/usr/bin/env bash
# Builds the Windows core and its test suites with MinGW-w64 and runs them under Wine, in a fresh
# Wine prefix inside the build folder. A helper links Wine COM ports to pseudo-terminals for the
# serial port and sensor thread suites. One line per suite with its count; any failure, skipped
# or disabled test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DTREADGRID_WINDOWS_CORE=ON >/dev/null
cmake --build "$build" -j "$jobs"

export WINEPREFIX=$PWD/$build/wineprefix
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
requests=$PWD/$build/com-requests
rm -rf "$WINEPREFIX" "$requests" "$build/results"
mkdir -p "$WINEPREFIX" "$requests" "$build/results"

helper=
cleanup() {
  if [ -n "$helper" ]; then kill "$helper" 2>/dev/null || true; wait "$helper" 2>/dev/null || true; fi
  /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# A wineserver that stays up, so each suite starts in a second instead of several; the prefix
# is made by the first start.
/usr/lib/wine/wineserver -p >/dev/null 2>&1
"$wine" cmd /c "exit" >/dev/null 2>&1
python3 tests/wine/wine_com_ports.py --prefix "$WINEPREFIX" --requests "$requests" &
helper=$!
# The same folder as Wine's Z: drive names it.
export TREADGRID_WINE_COM_PORTS="Z:${requests//\//\\}"

# The suites run side by side; each one's output is kept and summed up in order. GoogleTest's
# XML report names the disabled tests, which its plain output only counts.
suites=("$build"/*_tests.exe)
runs=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .exe)
  # Wine's console ends lines with a carriage return.
  ( cd "$build" && "$wine" "$name.exe" --gtest_output="xml:results/$name.xml" 2>&1 |
      tr -d '\r' >"results/$name.txt" ) &
  runs+=($!)
done

status=0
for index in "${!suites[@]}"; do
  name=$(basename "${suites[$index]}" .exe)
  output=$build/results/$name.txt
  if ! wait "${runs[$index]}"; then status=1; fi
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$output")
  # Each skipped or disabled test with its reason; none gives no output.
  if skips=$(python3 scripts/skipped_tests.py "$build/results/$name.xml" 2>&1); then skips=; fi
  if [ -n "$skips" ] || grep -q '^\[  FAILED  \]' "$output" || [ -z "$passed" ]; then
    status=1
    echo "windows $name: FAILED (${passed:-0} passed; all output in $output)"
    grep -E '^\[  FAILED  \]|Failure$' "$output" | head -40 || true
    if [ -n "$skips" ]; then echo "$skips"; fi
  else
    echo "windows $name: ${passed} tests passed"
  fi
done
exit $status
