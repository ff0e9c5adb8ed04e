#!/usr/bin/env bash
# Runs a test binary on an Xvfb of its own with the real X platform, so that
# what it reads back from the screen is the X server's.
#
#   on_own_xvfb.sh WxHxD COMMAND [ARG...]
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set). Exit
# 77: skipped.
set -euo pipefail

# shellcheck source=display_lib.sh
. "$(dirname "$0")/display_lib.sh"
skip_without_test_display
size=$1
shift

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_own_xvfb "$size"
export QT_QPA_PLATFORM=xcb
"$@"
