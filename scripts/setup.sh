#!/usr/bin/env bash
# Installs whatever is missing of the Debian 12 packages that the build and
# the tests need, then configures and builds the project with CMake + Ninja.
#
#   scripts/setup.sh [--sanitize] [--build-dir DIR]
#
# The build goes to build/ (optimised, with debug info); with --sanitize to
# build-asan/ instead, unoptimised and with AddressSanitizer and
# UndefinedBehaviorSanitizer. --build-dir picks another folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
sanitize=OFF

usage() { sed -n '4,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

while [ $# -gt 0 ]; do
  case $1 in
    --sanitize) sanitize=ON ;;
    --build-dir) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift ;;
    --build-dir=*) build=${1#--build-dir=} ;;
    -h|--help) usage; exit 0 ;;
    *) echo "setup.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ "$sanitize" = ON ]; then build=$root/build-asan; else build=$root/build; fi
fi

packages=(
  # build
  cmake ninja-build g++ qt6-base-dev libgtest-dev libbenchmark-dev
  fonts-ipafont-gothic libfontconfig-dev libcups2-dev libxcb1-dev libx11-dev
  # tests: a real display, window screenshots, a PDF printer, install checks
  xvfb xdotool imagemagick x11-utils openbox
  cups printer-driver-cups-pdf cups-ipp-utils poppler-utils desktop-file-utils
  # the Debian package and its checks
  dpkg-dev lintian appstream file libxml2-utils man-db
  # the screen-saver host the saver runs under
  xscreensaver
  # a Wayland session: Qt's platform for it, and a headless compositor with
  # its screenshot, key, idle and virtual-pointer tools for the tests
  qt6-wayland sway grim wtype swayidle jq libwayland-dev
  # the Wayland floor clients of the benchmarks: xdg-shell and xdg-decoration
  # turned into C by wayland-scanner at build time
  wayland-protocols libwayland-bin
  # fuzzing
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# Another run of the package manager (an automatic upgrade, a second set-up)
# may hold its locks for minutes: wait for them instead of failing. apt-get
# waits for dpkg's lock itself; the lock of the package lists it does not, so
# the update is tried again while that one is held.
lock_wait=900
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=$lock_wait "$@"
}
update_lists() {
  local log waited=0
  log=$(mktemp)
  until apt_get update -q 2>&1 | tee "$log"; do
    if ! grep -q 'Could not get lock' "$log" || [ $waited -ge $lock_wait ]; then
      rm -f "$log"
      return 1
    fi
    echo "setup.sh: another package manager run holds the package lists; waiting"
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  update_lists
  apt_get install -y -q "${missing[@]}" </dev/null
fi

if [ "$sanitize" = ON ]; then
  build_type=Debug
  # The build runs each test binary once to list its tests. Qt and
  # fontconfig keep memory they never free until exit, which the leak
  # checker would report as a failure of that listing.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
else
  build_type=RelWithDebInfo
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="$build_type" \
  -DPENDARA_SANITIZE="$sanitize"
cmake --build "$build"
