#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the current folder, where it
# keeps treadgrid_config.json.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
"$project/scripts/setup.sh"
cmake -S "$project" -B "$project/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTREADGRID_TESTS=OFF -DTREADGRID_BENCHMARKS=OFF >/dev/null
cmake --build "$project/build/release" --target treadgrid-connect
exec "$project/build/release/treadgrid-connect"
