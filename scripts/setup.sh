#!/usr/bin/env bash
# Installs whatever is missing of the Debian 12 packages that building and
# running the programs need, then configures and builds the project with
# CMake + Ninja.
#
#   scripts/setup.sh [--for-tests] [--no-build] [--sanitize] [--build-dir DIR]
#
# --for-tests also installs what the tests, the benchmarks and the fuzzers
# need (scripts/test.sh asks for it); tests and benchmarks are built where every
# package they need is installed. --no-build installs and stops there. The
# build goes to build/ (optimised, with debug info); with --sanitize to
# build-asan/ instead, unoptimised and with AddressSanitizer and
# UndefinedBehaviorSanitizer. --build-dir picks another folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
sanitize=OFF
for_tests=0
no_build=0

usage() { sed -n '5,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

while [ $# -gt 0 ]; do
  case $1 in
    --for-tests) for_tests=1 ;;
    --no-build) no_build=1 ;;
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

# Each without the packages it only recommends: those bring daemons
# (avahi-daemon and colord with CUPS's scheduler, say) and programs that
# neither the programs nor the tests use.
packages=(
  # building both programs; they print through libcups to whatever
  # scheduler the system has, and need none to build or run
  cmake ninja-build g++ qt6-base-dev libfontconfig-dev libcups2-dev libxcb1-dev libx11-dev
  # drawing into a Wayland window's surface past Qt's backing store: Qt's
  # platform native interface (a private header) and the client library;
  # the saver's own window: xdg-shell turned into C by wayland-scanner at
  # build time, and the keyboard's keymap
  qt6-base-private-dev libwayland-dev pkg-config wayland-protocols libwayland-bin libxkbcommon-dev
  # their Debian package: its dependencies found by dpkg-shlibdeps, which
  # CPack runs on the files that "file" finds to be programs
  dpkg-dev file
  # running them: the Japanese fonts of every window, and Qt's platform
  # for a Wayland session
  fonts-ipafont-gothic qt6-wayland
  # the tooltips' translations: lrelease and CMake's Qt6LinguistTools
  qt6-l10n-tools qt6-tools-dev
)
test_packages=(
  # the test suite and the benchmarks
  libgtest-dev libbenchmark-dev
  # a virtual display (xauth for xvfb-run), window screenshots, a window
  # manager; RandR's monitors and screen sizes (xrandr, and a tool of the
  # tests')
  xvfb xauth xdotool imagemagick x11-utils openbox x11-xserver-utils libxcb-randr0-dev
  # a scheduler with a PDF printer, IPP requests, reading the PDFs
  cups printer-driver-cups-pdf cups-ipp-utils poppler-utils
  # install checks, the Debian package's checks and its manual pages
  desktop-file-utils lintian appstream libxml2-utils man-db
  # the screen-saver host the saver runs under
  xscreensaver
  # the windows under GTK's dark theme, read by a screen reader's interface
  # (AT-SPI on its own D-Bus), and a Japanese locale for the tooltips
  qt6-gtk-platformtheme at-spi2-core python3-pyatspi dbus locales
  # a Wayland session: a headless compositor with its screenshot, key,
  # idle and virtual-pointer tools
  sway grim wtype swayidle jq
  # fuzzing: the compiler with its fuzzer runtime, and llvm-symbolizer for
  # the stack traces of a finding
  clang libclang-rt-14-dev llvm
)
[ $for_tests = 0 ] || packages+=("${test_packages[@]}")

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
  apt_get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
[ $no_build = 0 ] || exit 0

if [ "$sanitize" = ON ]; then
  build_type=Debug
  # The build runs each test binary once to list its tests. Qt and
  # fontconfig keep memory they never free until exit, which the leak
  # checker would report as a failure of that listing.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
else
  build_type=RelWithDebInfo
fi

# The tests and the benchmarks: always for the tests' set-up, and in a
# build for running only where an earlier set-up for the tests left all of
# their packages (a machine may come with GoogleTest but not the rest).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
tests=ON
if [ $for_tests = 0 ]; then
  for package in "${test_packages[@]}"; do
    installed "$package" || { tests=OFF; break; }
  done
fi
bench=$tests

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="$build_type" \
  -DPENDARA_SANITIZE="$sanitize" \
  -DPENDARA_TESTS="$tests" -DPENDARA_BENCH="$bench"
cmake --build "$build"
