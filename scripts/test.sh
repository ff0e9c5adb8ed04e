#!/usr/bin/env bash
# Installs what is missing for the programs and for their tests, builds
# (scripts/setup.sh --for-tests) and runs the whole test suite under an Xvfb
# display and a CUPS PDF printer (scripts/with-services.sh).
#
#   scripts/test.sh [--sanitize] [--build-dir DIR] [-- CTEST-ARG...]
#
# --sanitize tests the AddressSanitizer + UndefinedBehaviorSanitizer build in
# build-asan/. Arguments after -- go to ctest (e.g. -R curve_).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
setup_args=()
ctest_args=()
build=""
sanitize=0
while [ $# -gt 0 ]; do
  case $1 in
    --sanitize) sanitize=1; setup_args+=("$1") ;;
    --build-dir) [ $# -ge 2 ] || { echo "test.sh: --build-dir needs a folder" >&2; exit 2; }
                 build=$2; setup_args+=("$1" "$2"); shift ;;
    --build-dir=*) build=${1#--build-dir=}; setup_args+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    -h|--help) sed -n '5,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "test.sh: unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ "$sanitize" = 1 ]; then build=$root/build-asan; else build=$root/build; fi
fi

if [ "$sanitize" = 1 ]; then
  # Qt and fontconfig keep memory until exit that they never free; the leak
  # checker would fail every test for it, so only errors count here.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi

"$root/scripts/setup.sh" --for-tests "${setup_args[@]}"
"$root/scripts/with-services.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 "${ctest_args[@]}"
