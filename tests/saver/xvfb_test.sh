#!/usr/bin/env bash
# Pendara.scr on a real X display: "/P" ends at once, "/C" opens the
# settings dialog whose OK writes the file and ends the program, also after
# Qt's own options ("-display :N /C"), "/S" covers the screen and ends on a
# key, a mouse button over the moving square or a sideways move of the mouse.
#
#   xvfb_test.sh PENDARA_SCR PENDARA_INI DESTROY_WINDOW
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set); it
# then starts an Xvfb of its own, so that no other test's windows or mouse
# moves get in the way. Exit 77: skipped. With PENDARA_SCREENSHOT_DIR set,
# screenshots of the dialog and the running saver are left there.
set -euo pipefail

# shellcheck source=../display_lib.sh
. "$(dirname "$0")/../display_lib.sh"
skip_without_test_display
if [ $# -ne 3 ]; then
  echo "usage: xvfb_test.sh PENDARA_SCR PENDARA_INI DESTROY_WINDOW" >&2
  exit 2
fi
exe=$1
ini=$2
destroy_window=$3

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

running() { kill -0 "$app_pid" 2>/dev/null; }
ended() { ! running; }
window_of() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
shot() {
  if [ -n "${PENDARA_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$PENDARA_SCREENSHOT_DIR"
    import -window "$1" "$PENDARA_SCREENSHOT_DIR/$2" || true
  fi
}

# --- a display of our own
start_own_xvfb 1280x1024x24
export XDG_RUNTIME_DIR=$work/runtime
# The settings beside the program under test, never a copy of the user's own.
export XDG_CONFIG_HOME=$work/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The program and its settings file in a folder of their own.
app=$work/app
mkdir "$app"
cp "$exe" "$app/Pendara.scr"
cp "$ini" "$app/Pendara.ini"
cd "$app"

start() {
  ./Pendara.scr "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
}
# Waits for the program; it must have ended on its own with status 0 (an
# abort or a sanitizer's report ends it otherwise).
finish() {
  local status=0
  wait "$app_pid" 2>/dev/null || status=$?
  app_pid=""
  if [ "$status" -ne 0 ]; then
    fail "the program ended with status $status: $(tail -n 5 "$work/out.log")"
  fi
}
# Ends the program of a check that leaves it running.
stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# --- /P: nothing opens and the program ends at once.
start /P
if wait_for 100 ended; then pass "/P ends at once"; finish; else fail "/P still runs"; stop; fi

# --- /C: the dialog; OK writes the file in the written forms and ends.
printf '[Data]\r\nM=2.50\r\nN=4abc\r\nS=0.5\r\nYs=30\r\nXs=8.5\r\nHs=2\r\n' >Pendara.ini
start /C
if wait_for 100 has_window "設定画面"; then
  dialog=$(window_of "設定画面")
  geometry=$(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$geometry" = 309x294 ] && pass "dialog is 4635 x 4410 twips" || fail "dialog is $geometry"
  shot "$dialog" dialog.png
  # The OK button: 120, 3840 twips, 1095 x 375; its centre in pixels.
  xdotool mousemove --window "$dialog" 44 268 click 1
  if wait_for 100 ended; then pass "OK ends the program"; finish; else fail "OK did not end the program"; stop; fi
  expected=$(printf '[Data]\r\nM=2.5\r\nN=4\r\nS=0.5\r\nYs=30\r\nXs=8.5\r\nHs=2\r\n')
  if [ "$(cat Pendara.ini)" = "$expected" ]; then pass "OK wrote the six values"; else
    fail "OK wrote: $(od -c Pendara.ini | head -n 5)"
  fi
else
  fail "/C opened no window named 設定画面"
  stop
fi

# --- Qt's own options before the switch leave it the switch: the dialog on
# the display that -display names, not the saver.
shown_display=$DISPLAY
env -u DISPLAY ./Pendara.scr -display "$shown_display" --platform xcb /C >"$work/out.log" 2>&1 &
app_pid=$!
if wait_for 100 has_window "設定画面"; then
  has_window Form1 && fail "-display $shown_display /C also opened the saver" ||
    pass "-display $shown_display /C opens the dialog there"
else
  fail "-display $shown_display /C opened no dialog: $(sed -n 1,3p "$work/out.log"); windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' ' ')"
fi
stop

# --- /C: a preview that another program destroys counts as closed; the
# dialog takes input again and its OK ends the program.
start /C
if wait_for 100 has_window "設定画面"; then
  dialog=$(window_of "設定画面")
  # "プレビュー": 3420, 3840 twips, 1095 x 375.
  xdotool mousemove --window "$dialog" 264 268 click 1
  if wait_for 100 has_window Form1; then
    "$destroy_window" "$(window_of Form1)" || fail "could not destroy the preview's window"
    wait_for 50 bash -c "! xdotool search --name '^Form1\$'" || fail "the preview's window is still there"
    running && pass "the program outlives its destroyed preview" || fail "a destroyed preview ended the program"
    xdotool mousemove --window "$dialog" 44 268 click 1
    if wait_for 100 ended; then pass "the dialog's OK works after the destroyed preview"; finish; else
      fail "the dialog takes no input after its preview was destroyed"
      stop
    fi
  else
    fail "プレビュー showed no preview"
    stop
  fi
else
  fail "/C opened no window named 設定画面"
  stop
fi

# --- /S: the whole screen, and the ways out.
screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
saver_ends_on() {
  local what=$1
  shift
  xdotool mousemove 640 512
  start /S
  if ! wait_for 100 has_window Form1; then
    fail "/S opened no saver window"
    stop
    return
  fi
  local saver geometry
  saver=$(window_of Form1)
  geometry=$(xwininfo -id "$saver" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  [ "$geometry" = "$screen+0+0" ] && pass "saver covers the screen ($what)" || fail "saver window is $geometry, screen $screen"
  running || fail "the saver ended by itself ($what)"
  [ "$what" = key ] && shot root saver.png
  "$@"
  if wait_for 100 ended; then
    pass "saver ends on $what"
    finish
  else
    fail "saver still runs after $what"
    stop
  fi
}
saver_ends_on key xdotool key a
saver_ends_on "a click over the square" xdotool mousemove 300 250 click 1
saver_ends_on "a sideways move" xdotool mousemove 700 512
# The colour of the screen's top-left pixel: the background, which changes
# on every tick (colour speed 2).
corner() { import -window root -crop 1x1+0+0 txt:- 2>/dev/null | tail -n 1; }
# Waits for two ticks (two changes of the background) or for the end.
ticked_twice() {
  local first second
  first=$(corner)
  wait_for 50 changed_from "$first" || return 0
  second=$(corner)
  wait_for 50 changed_from "$second" || return 0
}
changed_from() { ended || [ "$(corner)" != "$1" ]; }
saver_ends_on_not() {
  xdotool mousemove 640 512
  start /S
  wait_for 100 has_window Form1 || { fail "/S opened no saver window"; stop; return; }
  xdotool mousemove 640 800 key shift
  ticked_twice
  if running; then pass "saver stays on an upward move and Shift"; else fail "saver ended on an upward move or Shift"; fi
  stop
}
saver_ends_on_not

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
