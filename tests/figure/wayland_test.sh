#!/usr/bin/env bash
# Pendara' in a Wayland session (a headless sway, as an ordinary user): the
# main window opens, Enter opens the drawing board, whose caption counts θ
# up while the figure grows on the screen; with DISPLAY set as well it is a
# Wayland client all the same; and when the compositor goes away
# under the main window alone or under a running board, the program ends with
# status 1, not by a signal.
#
#   wayland_test.sh PENDARA_FIGURE
#
# Exit 77: skipped (the compositor or its tools are not installed). With
# PENDARA_SCREENSHOT_DIR set, a screenshot of the board is left there.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: wayland_test.sh PENDARA_FIGURE" >&2
  exit 2
fi
here=$(dirname "$0")
# shellcheck source=../display_lib.sh
. "$here/../display_lib.sh"
# shellcheck source=../test_user_lib.sh
. "$here/../test_user_lib.sh"
# shellcheck source=../wayland_lib.sh
. "$here/../wayland_lib.sh"
skip_without_wayland_tools
open_wayland_work

app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$1" "$app/Pendara'"
cd "$app"

main_title="リサージュ曲線"
board_title() { sway_windows | cut -f 1 | grep '^X = Cos  5θ     Y = Sin  6θ' | head -n 1; }
has_board() { [ -n "$(board_title)" ]; }
# The program with the environment given (NAME=VALUE...), then its main window.
start() {
  wl env "$@" "$app/Pendara'" >"$work/out.log" 2>&1 &
  app_pid=$!
  wait_for 100 has_sway_window "$main_title"
}
running() { [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; }
ended() { ! running; }
open_board() { wl_keys -k Return && wait_for 100 has_board; }
angle() { board_title | sed -n 's/.*θ= *//p'; }
angle_grows_from() { awk -v a="$(angle)" -v b="$1" 'BEGIN { exit !(a > b) }'; }
# The pure blue pixels of the board on the output: the figure drawn so far.
blue_on_board() {
  local geometry
  geometry=$(sway_windows | awk -F '\t' '$1 ~ /^X = Cos/ { print $3 }' | head -n 1)
  local size=${geometry%%+*} x y
  x=${geometry#*+}
  y=${x#*+}
  x=${x%%+*}
  wl grim -g "$x,$y ${size}" - 2>/dev/null | convert png:- -fill black +opaque '#0000FF' -fill white -opaque '#0000FF' \
    -format '%[fx:int(mean*w*h+0.5)]' info:- 2>/dev/null
}
blue_grows_from() { local now; now=$(blue_on_board); [ "${now:-0}" -gt "$1" ]; }

start_sway

# --- the main window, then a running board.
if start; then
  pass "the main window opens"
  if open_board; then
    first=$(angle)
    if wait_for 50 angle_grows_from "$first"; then pass "the board's θ counts up from $first to $(angle)"; else
      fail "the board's θ stays at $first"
    fi
    blue1=$(blue_on_board)
    # Waited for, not slept on: on a busy machine half a second may pass
    # without a tick.
    if [ "${blue1:-0}" -gt 0 ] && wait_for 50 blue_grows_from "$blue1"; then
      pass "the figure grows on the screen ($blue1, then $(blue_on_board) blue pixels)"; else
      fail "the figure on the screen does not grow ($blue1, then $(blue_on_board) blue pixels)"
    fi
    if [ -n "${PENDARA_SCREENSHOT_DIR:-}" ]; then
      mkdir -p "$PENDARA_SCREENSHOT_DIR"
      wl grim - >"$PENDARA_SCREENSHOT_DIR/wayland-board.png" 2>/dev/null || true
    fi
  else
    fail "Enter opened no board: $(sway_windows | cut -f 1)"
  fi
else
  fail "no main window: $(sway_windows | cut -f 1)"
fi
stop_app

# --- a session with X beside Wayland (XWayland): the program still picks
# Wayland, whether or not that X display answers.
if start DISPLAY="${PENDARA_TEST_DISPLAY:-:0}"; then pass "with DISPLAY set too, the main window is a Wayland one"; else
  fail "with DISPLAY set too, no main window under the compositor: $(tail -n 2 "$work/out.log")"
fi
stop_app

# --- the compositor goes away under the main window alone, then under a
# running board.
compositor_stops_under() {
  local what=$1
  stop_sway
  start_sway
  if ! start; then
    fail "no main window ($what)"
    stop_app
    return
  fi
  if [ "$what" = "a running board" ] && ! open_board; then
    fail "Enter opened no board ($what)"
    stop_app
    return
  fi
  stop_sway
  if ! wait_for 50 ended; then
    fail "the program still runs 5 s after the compositor stopped under $what"
    stop_app
    return
  fi
  local status=0
  wait "$app_pid" 2>/dev/null || status=$?
  app_pid=""
  # A sanitizer's report ends a program with status 1 too.
  if [ "$status" = 1 ] && ! grep -q 'Sanitizer\|runtime error' "$work/out.log"; then pass "the compositor stopped under $what: status 1"; else
    fail "the compositor stopped under $what: status $status, $(tail -n 2 "$work/out.log")"
  fi
}
compositor_stops_under "the main window"
compositor_stops_under "a running board"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
