#!/usr/bin/env bash
# Both programs when another program destroys a window that owns another
# one (XDestroyWindow, as destroy_window does): the owned window goes with
# it and counts as closed, its modal wait returns, and the program goes on
# where a window of it is left (the window that opened the destroyed one
# opens it again, over the right owner) or ends with status 0 or 1 where
# the last one went; never by a signal, never hanging, with no sanitizer
# report. Every owner and owned window the programs open, each without and
# with a window manager (openbox).
#
#   owner_destroyed_test.sh PENDARA_FIGURE PENDARA_SCR DESTROY_WINDOW
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set); it
# starts Xvfbs of its own. Exit 77: skipped.
set -uo pipefail

# shellcheck source=display_lib.sh
. "$(dirname "$0")/display_lib.sh"
skip_without_test_display
if [ $# -ne 3 ]; then
  echo "usage: owner_destroyed_test.sh PENDARA_FIGURE PENDARA_SCR DESTROY_WINDOW" >&2
  exit 2
fi
figure=$1 scr=$2 destroy_window=$3
for tool in openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
# No print service: 確認's 印刷 fails with a message box.
export CUPS_SERVER=127.0.0.1:9

# The programs in a folder of their own; each case writes the saver's settings file.
app=$work/app
mkdir "$app"
cp "$figure" "$scr" "$app/"
figure_exe=$app/$(basename "$figure")
saver_exe=$app/$(basename "$scr")

running() { kill -0 "$app_pid" 2>/dev/null; }
# The program's shown window whose title matches the pattern, as a decimal id.
window_of() { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1; }
shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The owner a window names (WM_TRANSIENT_FOR), as a decimal id.
owner_of() {
  local id
  id=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && printf '%d\n' "$id"
}
# A message box: titled with the program's title, wider than Qt's
# invisible window of the same name.
message_box() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null); do
    [ "$(xwininfo -id "$w" | awk '/Width:/ {print $2}')" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 1
}

# The windows a case opens, each by the window that opens it; id[NAME] is
# the window's id, opener[NAME] the window it was opened over.
declare -A id opener
found() { [ -n "$("$@")" ]; }
# wait_shown NAME FINDER ARG: waits for the window and records it.
wait_shown() {
  local name=$1
  shift
  wait_for 100 found "$@" || return 1
  id[$name]=$("$@")
}
# A click at pixel X, Y of the recorded window NAME.
click() { xdotool mousemove --window "${id[$1]}" "$2" "$3" click 1; }
# Coordinates are the centres of the controls' design rectangles, in pixels.
open_main() { start_program "$figure_exe" && wait_shown main window_of '^リサージュ曲線$'; }
open_board() { click main 210 38 && wait_shown board window_of '^X = Cos'; }            # 絵画
open_about() { click main 192 208 && wait_shown about window_of '^ﾊﾞｰｼﾞｮﾝ情報$'; }      # バージョン情報
open_main_box() {                                                                     # 絵画 with m too large
  click main 95 57 && xdotool key ctrl+a && xdotool type 1e400 && click main 210 38 &&
    wait_shown main_box message_box "Pendara'"
}
open_insatu() { click board 444 364 && wait_shown insatu window_of '^確認$'; }          # 印刷
open_gasitu() { click insatu 132 348 && wait_shown gasitu window_of '^画質設定$'; }     # 画質設定
open_insatu_box() { click insatu 52 348 && wait_shown insatu_box message_box "Pendara'"; }  # 印刷, no printer
open_dialog() { start_program "$saver_exe" /C && wait_shown dialog window_of '^設定画面$'; }
open_preview() { click dialog 264 268 && wait_shown preview window_of '^Form1$'; }     # プレビュー
open_dialog_box() { click dialog 44 268 && wait_shown dialog_box message_box Pendara; }   # OK with m out of range

start_program() {
  "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
}
# Waits for the program's end; sets status.
finish() {
  wait_for 100 eval '! running' || return 1
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}
stop() {
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Each case: the windows opened in turn (the first starts the program),
# the one destroyed, and what follows: "ends" (the last window went with
# it), or "reopens" (the destroyed window's opener opens it again).
cases=(
  "main board              main    ends"
  "main about              main    ends"
  "main main_box           main    ends"
  "main board insatu       board   reopens"
  "main board insatu gasitu    insatu  reopens"
  "main board insatu insatu_box insatu reopens"
  "dialog preview          dialog  ends"
  "dialog dialog_box       dialog  ends"
)

run_case() {
  local wm=$1 line=$2
  read -r -a words <<<"$line"
  local n=${#words[@]}
  local follows=${words[n - 1]} target=${words[n - 2]}
  local opens=("${words[@]:0:n-2}")
  local what="$target destroyed over ${opens[*]:1} ($wm)"
  id=() opener=()
  # m out of range for what OK writes (a 32-bit float).
  printf '[Data]\r\nM=1e39\r\nN=4\r\nS=0.5\r\nYs=30\r\nXs=8\r\nHs=2\r\n' >"$app/Pendara.ini"
  local prev="" w
  for w in "${opens[@]}"; do
    if ! "open_$w"; then
      fail "$what: $w did not open: $(tail -n 3 "$work/out.log")"
      stop
      return
    fi
    opener[$w]=$prev
    prev=$w
  done
  # The windows that go with the destroyed one: it and those opened after it.
  local going=() seen=""
  for w in "${opens[@]}"; do
    [ "$w" = "$target" ] && seen=1
    [ -n "$seen" ] && going+=("$w")
  done
  "$destroy_window" "${id[$target]}" || { fail "$what: could not destroy it"; stop; return; }
  case $follows in
  ends)
    if ! finish; then
      fail "$what: the program still runs"
      stop
      return
    fi
    if [ "$status" -eq 0 ] || [ "$status" -eq 1 ]; then pass "$what: the program ends, status $status"; else
      fail "$what: the program ended with status $status: $(tail -n 5 "$work/out.log")"
    fi
    ;;
  reopens)
    for w in "${going[@]}"; do
      wait_for 50 eval '! shown "${id[$w]}"' || fail "$what: $w is still shown"
    done
    if ! running; then
      finish
      fail "$what: the program ended (status $status): $(tail -n 5 "$work/out.log")"
      return
    fi
    local old=${id[$target]} over=${opener[$target]}
    if "open_$target" && [ "${id[$target]}" != "$old" ]; then
      pass "$what: ${over} opens $target again"
      [ "$(owner_of "${id[$target]}")" = "${id[$over]}" ] && pass "$what: the new $target names $over its owner" ||
        fail "$what: the new $target names the owner '$(owner_of "${id[$target]}")', not ${id[$over]}"
      running || fail "$what: the program ended after opening $target again"
    else
      fail "$what: ${over} does not open $target again: $(tail -n 3 "$work/out.log")"
    fi
    stop
    ;;
  esac
  if grep -qE 'Sanitizer|runtime error:' "$work/out.log"; then fail "$what: a sanitizer reported: $(grep -m 3 -E 'Sanitizer|runtime error:' "$work/out.log")"; fi
}

for wm in none openbox; do
  start_own_xvfb 1280x1024x24
  if [ "$wm" = openbox ]; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_for 100 wm_running || { echo "FAIL: openbox did not start: $(tail -n 5 "$work/openbox.log")"; exit 1; }
  fi
  for line in "${cases[@]}"; do run_case "$wm" "$line"; done
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; wm_pid=""; }
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
