#!/usr/bin/env bash
# Runs a test binary as a client of a headless sway of its own (as the test
# user, with Qt's Wayland platform), so that what it reads back with grim is
# what the compositor shows. The binary finds the compositor through
# WAYLAND_DISPLAY and SWAYSOCK.
#
#   on_own_sway.sh TEST_BINARY [ARG...]
#
# Exit 77: skipped (the compositor or its tools are not installed).
set -euo pipefail

here=$(dirname "$0")
# shellcheck source=display_lib.sh
. "$here/display_lib.sh"
# shellcheck source=test_user_lib.sh
. "$here/test_user_lib.sh"
# shellcheck source=wayland_lib.sh
. "$here/wayland_lib.sh"
skip_without_wayland_tools
open_wayland_work

# The build folder may lie where the test user cannot reach it.
bin=$(test_user_dir "$work")
chmod 0755 "$bin"
cp "$1" "$bin/test"
shift

start_sway
status=0
wl env QT_QPA_PLATFORM=wayland TMPDIR="$wl_dir" "$bin/test" "$@" || status=$?
exit "$status"
