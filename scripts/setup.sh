#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Runs on Debian 12 and 13. Idempotent: installs only what is missing and updates the package
# index at most once.
set -euo pipefail

index_updated=0
update_index() {
  [ "$index_updated" -eq 0 ] && [ "$(id -u)" -eq 0 ] || return 0
  apt-get update
  index_updated=1
}

# The fuzz runs need the runtime of the release's default clang: clang-14 on Debian 12, clang-19 on 13.
default_clang_major() {
  local depends
  depends=$(apt-cache depends clang 2>/dev/null) || return 0
  awk '/^ *Depends: clang-[0-9]+$/ { sub(/.*clang-/, ""); print; exit }' <<<"$depends"
}
clang_major=$(default_clang_major)
if [ -z "$clang_major" ]; then
  update_index
  clang_major=$(default_clang_major)
fi
if [ -z "$clang_major" ]; then
  echo "setup: the package index names no default clang (apt-cache depends clang); run apt-get update as root" >&2
  exit 2
fi

packages=(
  # build and test tool chain; clang and its runtime for the fuzz runs; MinGW for the Windows check
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang "libclang-rt-$clang_major-dev"
  g++-mingw-w64-x86-64
  # runs the MinGW build of the core and its tests (scripts/test_windows.sh)
  wine64
  # libraries the program builds against
  nlohmann-json3-dev libusb-1.0-0-dev
  libx11-dev libxtst-dev libxkbcommon-dev libsystemd-dev
  libimgui-dev libsdl2-dev libgl-dev libstb-dev
  libfontconfig-dev libfreetype-dev fonts-dejavu-core
  # run time: the browser start of the playground button
  xdg-utils
  # window tests and the benchmark: the X server, keyboard layouts (setxkbmap), screenshots (import)
  xvfb x11-xkb-utils imagemagick
  # system-look tests: a private session bus
  dbus-daemon
  # the tests of keys arriving in real programs: a browser, Qt 5, Qt 6 and GTK 3 text fields
  # (tests/tools/text_field*), run with the system's /usr/bin/python3
  chromium python3-pyqt5 python3-pyqt6 python3-gi gir1.2-gtk-3.0
  # the test runs' report of skipped tests; the COM-port helper of the Windows tests; the
  # end-to-end benchmark and its plot
  python3 python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The session bus library starts its helper only on a machine with an id, and a fresh minimal
# system (a container, a chroot) has none: the test of that helper needs one.
has_machine_id() { [ -s /etc/machine-id ] || [ -s /var/lib/dbus/machine-id ]; }

if [ ${#missing[@]} -eq 0 ] && has_machine_id; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "setup: these packages are missing: ${missing[*]}" >&2
  has_machine_id || echo "setup: this machine has no machine id (/etc/machine-id)" >&2
  echo "setup: run this script as root (sudo $0) to set them up" >&2
  exit 2
fi

unavailable() {
  local p
  for p in "${missing[@]}"; do
    case $(apt-cache policy "$p" 2>/dev/null) in
      *"Candidate: ("* | "") echo "$p" ;;
    esac
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  if [ -n "$(unavailable)" ]; then
    update_index
    absent=$(unavailable)
    if [ -n "$absent" ]; then
      echo "setup: this release has no package named: $(echo $absent)" >&2
      exit 2
    fi
  fi

  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    update_index
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

if ! has_machine_id; then
  echo "setup: giving this machine a machine id"
  if command -v systemd-machine-id-setup >/dev/null; then
    systemd-machine-id-setup
  elif command -v dbus-uuidgen >/dev/null; then
    # dbus-uuidgen (installed with dbus-daemon) checks a file that is there, even an empty one.
    rm -f /etc/machine-id
    dbus-uuidgen --ensure=/etc/machine-id
  else
    echo "setup: neither systemd-machine-id-setup nor dbus-uuidgen is installed to make one" >&2
    exit 2
  fi
  if [ ! -s /var/lib/dbus/machine-id ]; then
    mkdir -p /var/lib/dbus
    ln -sf /etc/machine-id /var/lib/dbus/machine-id
  fi
fi
