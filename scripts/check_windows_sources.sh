#!/usr/bin/env bash
# The Windows build cannot run here; every Windows source must at least compile.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only nlohmann from the host: its other headers are not for the cross compiler.
mkdir -p build/mingw-include && ln -sfn /usr/include/nlohmann build/mingw-include/nlohmann
status=0
shopt -s nullglob
for source in src/*/*_win32.cpp src/*/*/*_win32.cpp; do
  if x86_64-w64-mingw32-g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Isrc -Ibuild/mingw-include "$source"; then
    echo "ok   $source"
  else
    echo "FAIL $source"
    status=1
  fi
done
exit $status
