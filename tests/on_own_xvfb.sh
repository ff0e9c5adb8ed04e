#!/usr/bin/env bash
# Runs a test binary on an Xvfb of its own with the real X platform, so that
# what it reads back from the screen is the X server's.
#
#   on_own_xvfb.sh WxHxD[,WxHxD...] COMMAND [ARG...]
#
# With several sizes the server has one screen of each, and the command runs
# on the last of them (DISPLAY :N.1 for two): a program's windows there lie on
# another screen than the server's first.
# PENDARA_XFT_DPI, when set, becomes the server's Xft.dpi resource first.
# PENDARA_MONITOR_SCALES, when set (scales, comma-separated: 1,2), splits the
# first screen into as many monitors side by side, M1, M2 ..., each of its
# scale (QT_SCREEN_SCALE_FACTORS), so that a window moved from one to the
# next changes its scale.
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

IFS=, read -r -a sizes <<< "$size"
start_own_xvfb "${sizes[@]}"
if [ "${#sizes[@]}" -gt 1 ]; then export DISPLAY="$DISPLAY.$((${#sizes[@]} - 1))"; fi
if [ -n "${PENDARA_XFT_DPI:-}" ]; then echo "Xft.dpi: $PENDARA_XFT_DPI" | xrdb -merge; fi
if [ -n "${PENDARA_MONITOR_SCALES:-}" ]; then
  split_into_monitors "${sizes[0]}" "$PENDARA_MONITOR_SCALES"
fi
export QT_QPA_PLATFORM=xcb
"$@"
