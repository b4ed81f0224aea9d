#!/usr/bin/env bash
# The Windows build cannot run here; every source it compiles must at least compile. These are
# the sources that cmake/platform_sources.cmake keeps for Windows (every src/ file without a
# platform suffix, and the *_win32 files) and the embedded pictures. One line per file, ok or
# FAIL.
set -euo pipefail
cd "$(dirname "$0")/.."

# The posix thread model: the win32 one of GCC 12 has no std::thread or std::mutex.
compiler=x86_64-w64-mingw32-g++-posix
include=build/mingw-include

# Host headers that the cross compiler can use. nlohmann and stb sit beside the host's C
# library in /usr/include, so they come in through symlinks; the SDL2, Dear ImGui and libusb
# folders hold only their own headers and are used as they are. SDL_config.h reaches the
# host's configuration through <SDL2/_real_SDL_config.h>; it picks C library headers and
# helpers that MinGW has too, and SDL_platform.h still sees Windows. SDL_opengl.h brings its
# own OpenGL declarations. So every source is checked; none is left out.
mkdir -p "$include"
ln -sfn /usr/include/nlohmann "$include/nlohmann"
ln -sfn /usr/include/stb "$include/stb"
ln -sfn "/usr/include/$(gcc -print-multiarch)/SDL2" "$include/SDL2"
# The header that lists the embedded pictures, made as the build makes it.
cmake -DPROJECT_SOURCE_DIR="$PWD" -DPROJECT_BINARY_DIR="$PWD/$include" -P cmake/embed_assets.cmake

playground_url=$(sed -n 's/^set(TREADGRID_PLAYGROUND_URL "\([^"]*\)".*/\1/p' CMakeLists.txt)
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
       -Isrc -I"$include/embedded_assets" -isystem "$include"
       -isystem /usr/include/SDL2 -isystem /usr/include/imgui -isystem /usr/include/imgui/backends
       -isystem /usr/include/libusb-1.0
       -DTREADGRID_PLAYGROUND_URL="\"$playground_url\"")

mapfile -t sources < <(find src -name '*.cpp' | grep -Ev '_(posix|linux|x11|macos)\.cpp$' | sort
                       find "$include/embedded_assets" -name '*.cpp' | sort)

# Compiled side by side; the lines come out in file order.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
check() {
  local source=$1 result=$2/${1//\//_}
  shift 2
  if "$@" "$source" >"$result.messages" 2>&1; then
    echo "ok   $source" >"$result"
  else
    { echo "FAIL $source"; cat "$result.messages"; } >"$result"
  fi
}
export -f check
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'check "$@"' _ {} "$results" "$compiler" "${flags[@]}"

status=0
for source in "${sources[@]}"; do
  result=$results/${source//\//_}
  cat "$result"
  if [[ $(head -c 4 "$result") == FAIL ]]; then status=1; fi
done
exit $status
