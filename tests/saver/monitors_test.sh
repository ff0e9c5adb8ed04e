#!/usr/bin/env bash
# Pendara.scr's "/S" on an X screen of two monitors (RandR monitors made
# with xrandr --setmonitor): the saver on the primary one, the other covered
# in black with nothing of the desktop showing; a key, a click or a sideways
# move over the cover ends the saver, a vertical move does not; a monitor
# that goes or comes under the running saver loses or gets its cover. Then
# on one monitor whose size RandR changes under the running saver, without
# and with a window manager: the saver covers the new size.
#
#   monitors_test.sh PENDARA_SCR PENDARA_INI SCREEN_SIZE
#
# SCREEN_SIZE: tests/tools/screen_size. Runs only where the tests have a
# display (PENDARA_TEST_DISPLAY set), on an Xvfb of its own. Exit 77:
# skipped. With PENDARA_SCREENSHOT_DIR set, screenshots are left there.
set -euo pipefail

# shellcheck source=../display_lib.sh
. "$(dirname "$0")/../display_lib.sh"
skip_without_test_display
if [ $# -ne 3 ]; then
  echo "usage: monitors_test.sh PENDARA_SCR PENDARA_INI SCREEN_SIZE" >&2
  exit 2
fi
for tool in xrandr xsetroot; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
screen_size=$3

work=$(mktemp -d)
app_pid=""
wm_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb cannot grow beyond the size it starts with: 1920 x 1080.
start_own_xvfb 1920x1080x24
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkdir "$work/app"
cp "$1" "$work/app/Pendara.scr"
cp "$2" "$work/app/Pendara.ini"
cd "$work/app"
# The desktop in a colour of its own, that no picture of the saver has.
desktop='#3F3F3F'
xsetroot -solid "$desktop"

running() { kill -0 "$app_pid" 2>/dev/null; }
ended() { ! running; }
start() {
  ./Pendara.scr "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
}
stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
shot() {
  if [ -n "${PENDARA_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$PENDARA_SCREENSHOT_DIR"
    import -window root "$PENDARA_SCREENSHOT_DIR/$1" || true
  fi
}
# The saver's windows as WxH+X+Y, one a line.
windows() { xwininfo -root -tree | awk '/"Form1"/ {print $(NF-1)}' | sort; }
# How many pixels of the colour (#RRGGBB) the area (WxH+X+Y) of the screen shows.
pixels_of() {
  import -window root -crop "$1" +repage -depth 8 "$work/area.png"
  convert "$work/area.png" -format %c histogram:info:- | awk -v c="$2" 'toupper($3) == toupper(c) {n = $1} END {print n + 0}'
}
# The colour of one pixel of the screen.
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -n 1 | awk '{print $3}'; }
changed_from() { ended || [ "$(pixel "$1" "$2")" != "$3" ]; }
# Waits for two changes of the background at (x, y): two ticks, or the end.
ticked_twice() {
  local colour
  colour=$(pixel "$1" "$2")
  wait_for 50 changed_from "$1" "$2" "$colour" || return 0
  colour=$(pixel "$1" "$2")
  wait_for 50 changed_from "$1" "$2" "$colour" || return 0
}

# --- two monitors: the primary (listed first) on the right half.
xrandr --setmonitor RIGHT 960/254x1080/286+960+0 none >/dev/null
xrandr --setmonitor LEFT 960/254x1080/286+0+0 screen >/dev/null
if [ "$(xrandr --listmonitors | head -n 1)" != "Monitors: 2" ]; then
  fail "the X server did not take the two monitors: $(xrandr --listmonitors | tr '\n' ' ')"
  exit 1
fi
saver_and_cover() { [ "$(windows | tr '\n' ' ')" = "960x1080+0+0 960x1080+960+0 " ]; }
# Starts the saver with the pointer at ($1, $2), on the left monitor, and
# waits for two ticks of the background at ($3, $4) (on the right one).
start_on_two() {
  xdotool mousemove "$1" "$2"
  start /S
  if ! wait_for 100 saver_and_cover; then
    fail "/S on two monitors: windows $(windows | tr '\n' ' ')"
    stop
    return 1
  fi
  ticked_twice "${3:-1900}" "${4:-10}"
}
if start_on_two 300 300; then
  pass "/S covers both monitors"
  shot monitors.png
  n=$(pixels_of 960x1080+0+0 '#000000')
  [ "$n" = $((960 * 1080)) ] && pass "the other monitor is black" ||
    fail "the other monitor is not all black ($n)"
  n=$(pixels_of 1920x1080+0+0 "$desktop")
  [ "$n" = 0 ] && pass "nothing of the desktop shows" ||
    fail "the desktop shows on $n pixels"
  corner=$(pixel 1900 10)
  case $corner in
    '#000000'*) fail "the saver's monitor shows no background colour" ;;
    *) pass "the saver's monitor shows the background $corner" ;;
  esac
  # A vertical move over the cover keeps the saver.
  xdotool mousemove 300 700
  ticked_twice 1900 10
  running && pass "a vertical move over the cover keeps the saver" || fail "a vertical move over the cover ended the saver"
  stop
fi
for way in "key a" "click 1" "mousemove 320 300"; do
  start_on_two 300 300 || continue
  # shellcheck disable=SC2086  # the way out and its arguments are words
  xdotool $way
  if wait_for 50 ended; then
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" = 0 ] && pass "xdotool $way over the cover ends the saver" ||
      fail "after xdotool $way over the cover: status $status"
  else
    fail "the saver stays after xdotool $way over the cover"
    stop
  fi
done
xrandr --delmonitor RIGHT >/dev/null
xrandr --delmonitor LEFT >/dev/null

# --- monitors that go and come while the saver runs: the primary (listed
# first) on the left now; the right one's cover goes with it and comes back
# with it.
xrandr --setmonitor LEFT 960/254x1080/286+0+0 screen >/dev/null
xrandr --setmonitor RIGHT 960/254x1080/286+960+0 none >/dev/null
start_on_two 300 300 10 10 || true
if running; then
  xrandr --delmonitor RIGHT >/dev/null
  wait_for 100 eval '[ "$(windows)" = 960x1080+0+0 ]' && pass "a monitor that goes takes its cover along" ||
    fail "after a monitor went: windows $(windows | tr '\n' ' ')"
  xrandr --setmonitor RIGHT 960/254x1080/286+960+0 none >/dev/null
  wait_for 100 saver_and_cover && pass "a monitor that comes is covered" ||
    fail "after a monitor came: windows $(windows | tr '\n' ' ')"
  ticked_twice 10 10
  [ "$(pixels_of 960x1080+960+0 '#000000')" = $((960 * 1080)) ] && pass "the new monitor is black" ||
    fail "the new monitor is not all black"
  running || fail "the saver ended while monitors came and went"
  stop
fi
xrandr --delmonitor RIGHT >/dev/null
xrandr --delmonitor LEFT >/dev/null

# --- one monitor whose size changes under the saver.
follows_size_change() {
  local how=$1
  "$screen_size" 1024x768 || { fail "RandR did not make the screen 1024 x 768"; return; }
  xdotool mousemove 500 700
  start /S
  if ! wait_for 100 eval '[ "$(windows)" = 1024x768+0+0 ]'; then
    fail "/S at 1024 x 768 $how: windows $(windows | tr '\n' ' ')"
    stop
    return
  fi
  "$screen_size" 1920x1080 || fail "RandR did not make the screen 1920 x 1080"
  if wait_for 100 eval '[ "$(windows)" = 1920x1080+0+0 ]'; then
    pass "/S follows the screen from 1024 x 768 to 1920 x 1080 $how"
  else
    fail "/S after the screen grew $how: windows $(windows | tr '\n' ' ')"
  fi
  ticked_twice 1900 1060
  [ "$(pixels_of 1920x1080+0+0 "$desktop")" = 0 ] && pass "nothing of the desktop shows beside it $how" ||
    fail "the desktop shows on $(pixels_of 1920x1080+0+0 "$desktop") pixels $how"
  "$screen_size" 1280x1024 || fail "RandR did not make the screen 1280 x 1024"
  if wait_for 100 eval '[ "$(windows)" = 1280x1024+0+0 ]'; then
    pass "/S follows the screen to 1280 x 1024 $how"
  else
    fail "/S after the screen shrank $how: windows $(windows | tr '\n' ' ')"
  fi
  running || fail "the saver ended by itself $how"
  xdotool key a
  wait_for 50 ended || fail "the saver stays after a key $how"
  stop
}
follows_size_change "without a window manager"
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 50 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || fail "openbox did not start"
  follows_size_change "under openbox"
else
  fail "openbox is not installed"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
