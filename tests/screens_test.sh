#!/usr/bin/env bash
# Both programs on X screens of each kind, read back from the server: on an
# 8-bit screen they refuse to start (status 1, one line that says why),
# before any window shows; on 16-, 24- and 30-bit screens the saver's
# background and the board's figure have their exact colours; on the second
# screen of a server the board, the saver, its preview and a saver in a
# host's window draw what they draw on the first, and a host's window on
# another screen than DISPLAY's is drawn into, or refused where that screen
# cannot be drawn on.
#
#   screens_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI HOST_WINDOW SCREEN_COLOUR
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set); it
# starts Xvfb servers of its own. Exit 77: skipped.
set -uo pipefail

# shellcheck source=display_lib.sh
. "$(dirname "$0")/display_lib.sh"
skip_without_test_display
if [ $# -ne 5 ]; then
  echo "usage: screens_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI HOST_WINDOW SCREEN_COLOUR" >&2
  exit 2
fi
figure=$1 scr=$2 ini=$3 host_window=$4 screen_colour=$5

work=$(mktemp -d)
pids=()
xvfb_pid=""
cleanup() {
  for pid in "${pids[@]}" $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The programs in a folder of their own; the saver's colour speed 0 keeps
# its background red (255, 0, 0).
app=$work/app
mkdir "$app"
cp "$figure" "$scr" "$app/"
sed 's/^Hs=.*/Hs=0/' "$ini" > "$app/Pendara.ini"
figure_exe=$app/$(basename "$figure")
saver_exe=$app/$(basename "$scr")

# A server of its own with the screens given (WxHxD ...); the one before goes.
new_server() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  start_own_xvfb "$@"
  server=$DISPLAY
}

start() {
  "$@" > "$work/out.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}
stop() {
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
}
colour_count() { "$screen_colour" "$1" count "$2"; }
at_least() { [ "$(colour_count "$1" "$2")" -ge "$3" ]; }
window_of() { xdotool search --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
sanitizer_quiet() { ! grep -qE 'Sanitizer|runtime error:' "$work/out.log"; }

# The saver's window over the whole screen (/S), or its preview from the
# settings dialog (/C, then "プレビュー"): the 412-pixel black square with
# the white figure in it over a red background, red in the corner.
saver_draws() {
  local where=$1 how=$2
  if [ "$how" = preview ]; then
    start "$saver_exe" /C
    if ! wait_for 100 has_window "設定画面"; then
      fail "$where: the settings dialog did not open"
      stop
      return
    fi
    # "プレビュー": 3420, 3840 twips, 1095 x 375.
    xdotool mousemove --window "$(window_of "設定画面")" 264 268 click 1
  else
    start "$saver_exe" /S
  fi
  if wait_for 100 at_least root 000000 160000 && wait_for 100 at_least root ffffff 200 &&
    "$screen_colour" root 0 0 ff0000 > /dev/null; then
    pass "$where: $how draws the square and the figure on red"
  else
    fail "$where: $how shows corner $("$screen_colour" root 0 0), $(colour_count root 000000) black and" \
      "$(colour_count root ffffff) white pixels"
  fi
  stop
  sanitizer_quiet || fail "$where: a sanitizer reported: $(cat "$work/out.log")"
}

# The board, opened by Enter in the main window: the blue figure grows, the
# red axes and the purple radius lines are there. All three are looked for
# at once, and again while the board runs: a line passing over an axis hides
# part of it for a moment.
board_colours() { at_least "$1" 0000ff 1000 && at_least "$1" ff0000 400 && at_least "$1" 800080 500; }
board_draws() {
  local where=$1 board
  start "$figure_exe"
  if ! wait_for 100 has_window '^リサージュ曲線$'; then
    fail "$where: the main window did not appear"
    stop
    return
  fi
  xdotool key Return
  if ! wait_for 100 has_window '^X = Cos'; then
    fail "$where: the board did not open"
    stop
    return
  fi
  board=$(window_of '^X = Cos')
  if wait_for 100 board_colours "$board"; then
    pass "$where: the board draws the figure, the axes and the lines"
  else
    fail "$where: the board shows $(colour_count "$board" 0000ff) blue, $(colour_count "$board" ff0000) red and" \
      "$(colour_count "$board" 800080) purple pixels"
  fi
  stop
  sanitizer_quiet || fail "$where: a sanitizer reported: $(cat "$work/out.log")"
}

# A host's window on screen $2 of the server (made with the host_window
# options after it), the saver drawing into it ($saver_options before its
# own, if set).
hosted_draws() {
  local where=$1 screen=$2 host_pid host
  shift 2
  rm -f "$work/host-id"
  "$host_window" --screen "$screen" "$@" 640 480 > "$work/host-id" &
  host_pid=$!
  pids+=("$host_pid")
  wait_for 100 test -s "$work/host-id" || { fail "$where: no host window"; return; }
  host=$(cat "$work/host-id")
  # shellcheck disable=SC2086
  start "$saver_exe" ${saver_options:-} -window-id "$host"
  if wait_for 100 at_least "$host" 000000 20000 && wait_for 100 at_least "$host" ff0000 20000 &&
    wait_for 100 at_least "$host" ffffff 100; then
    pass "$where: the hosted saver draws in the host's window on screen $screen"
  else
    fail "$where: the host's window on screen $screen shows $(colour_count "$host" 000000) black," \
      "$(colour_count "$host" ff0000) red and $(colour_count "$host" ffffff) white pixels: $(cat "$work/out.log")"
  fi
  stop
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
}

# Refused: status 1 and the one line $2 on stderr, no crash.
refused() {
  local name=$1 said=$2 status=0
  shift 2
  timeout 30 "$@" > "$work/out.log" 2> "$work/err.log" || status=$?
  if [ "$status" -eq 1 ] && [ "$(cat "$work/err.log")" = "$said" ] && [ ! -s "$work/out.log" ]; then
    pass "$name: refused, status 1, says why"
  else
    fail "$name: status $status, said: $(cat "$work/err.log" "$work/out.log")"
  fi
}

# --- an 8-bit PseudoColor screen, beside a 24-bit one
new_server 1024x768x8 1024x768x24
eight_bit="cannot draw its windows on screen $server.0, whose colours are 8-bit PseudoColor: use a TrueColor display of depth 15 or more"
export DISPLAY=$server.0
refused "Pendara' on 8 bits" "$(basename "$figure_exe"): $eight_bit" "$figure_exe"
for mode in /S /C -root; do
  refused "Pendara.scr $mode on 8 bits" "$(basename "$saver_exe"): $eight_bit" "$saver_exe" $mode
done
# The host's window decides the screen: one on the 24-bit screen is drawn
# into, one on the 8-bit screen is refused.
hosted_draws "from the 8-bit screen" 1
export DISPLAY=$server.1
rm -f "$work/host-id"
"$host_window" --screen 0 320 200 > "$work/host-id" &
pids+=($!)
wait_for 100 test -s "$work/host-id" || fail "no host window on the 8-bit screen"
refused "a host's window on the 8-bit screen" "$(basename "$saver_exe"): $eight_bit" \
  "$saver_exe" -window-id "$(cat "$work/host-id")"

# --- a DirectColor screen: the colours come from a colour map that the
# toolkit never sets
xvfb_options="-cc 5" new_server 1024x768x24
refused "Pendara' on DirectColor" \
  "$(basename "$figure_exe"): cannot draw its windows on screen $server.0, whose colours are 24-bit DirectColor: use a TrueColor display of depth 15 or more" \
  "$figure_exe"

# --- 16, 24 and 30 bits: the exact colours
for depth in 16 24 30; do
  new_server 1280x1024x$depth
  saver_draws "$depth bits" /S
  board_draws "$depth bits"
done

# --- the second screen of a server whose first has the same depth
new_server 1024x768x24 1280x1024x24
export DISPLAY=$server.1
saver_draws "screen 1" /S
saver_draws "screen 1" preview
board_draws "screen 1"
hosted_draws "from screen 1" 1
hosted_draws "from screen 1" 0
export DISPLAY=$server.0
hosted_draws "from screen 0" 1
# Qt's -display names the display in place of DISPLAY.
saver_options="-display $server.0" hosted_draws "from screen 0 by -display" 1
# The host's own visual is not the saver window's: a 32-bit one serves.
hosted_draws "a 32-bit host window" 0 --depth 32

[ "$failures" -eq 0 ] || exit 1
