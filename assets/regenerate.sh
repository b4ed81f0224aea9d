#!/usr/bin/env bash
# Renders every assets/src/<name>.svg to assets/<name>.png: RGBA, 8 bits per channel, not interlaced.
# Needs rsvg-convert (Debian package librsvg2-bin) and ImageMagick's convert (package imagemagick).
# The PNGs are committed, so only a change of the artwork needs this script.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "regenerate: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2
    exit 2
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for svg in src/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert --format=png --output="$scratch/$name.png" "$svg"
  # rsvg-convert writes RGB for fully opaque images; PNG32 forces RGBA. Stripping drops the
  # time stamps, so unchanged artwork gives byte-identical files.
  convert "$scratch/$name.png" -strip -define png:exclude-chunks=date,time -interlace none \
    "PNG32:$name.png"
  if ! file "$name.png" | grep -q '8-bit/color RGBA, non-interlaced'; then
    echo "regenerate: $name.png is not an 8-bit RGBA non-interlaced PNG: $(file -b "$name.png")" >&2
    exit 1
  fi
  echo "$name.png $(identify -format '%wx%h' "$name.png")"
done
