#!/usr/bin/env bash
# Both programs when their X display goes away (a logout, a restart or a
# crash of the X server) and when the desktop sends SIGTERM or SIGHUP: in
# each state a user can leave them in, the program ends within a few
# seconds, with status 1 for a lost display, never by a crash, with no
# sanitizer report, and with its folder (the saver's Pendara.ini) unchanged.
#
#   display_gone_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI HOST_WINDOW
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set); each
# case has an Xvfb of its own, which it stops. Exit 77: skipped.
set -uo pipefail

# shellcheck source=display_lib.sh
. "$(dirname "$0")/display_lib.sh"
skip_without_test_display
if [ $# -ne 4 ]; then
  echo "usage: display_gone_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI HOST_WINDOW" >&2
  exit 2
fi
figure=$1 scr=$2 ini=$3 host_window=$4

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Seconds a program may take to end once its display or a signal has gone
# to it (a sanitizer build is slow to start, not to end).
end_tenths=50

window_of() { xdotool search --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
# A click at pixel X, Y of the window whose name matches $1.
click_in() { xdotool mousemove --window "$(window_of "$1")" "$2" "$3" click 1; }
running() { kill -0 "$app_pid" 2>/dev/null; }

# The programs in a folder of their own, as installed.
app=$work/app
mkdir "$app"
cp "$figure" "$app/"
cp "$scr" "$ini" "$app/"
figure_exe=$app/$(basename "$figure")
saver_exe=$app/$(basename "$scr")
folder_state() { (cd "$app" && ls -A && cksum -- *); }
before=$(folder_state)

start() {
  (cd "$app" && exec "$@") >"$work/out.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}

# ---- the states, each reached as a user would, true once it is there ----
main_window() {
  start "$figure_exe"
  wait_for 150 has_window '^リサージュ曲線$'
}
running_board() {
  main_window || return 1
  # "絵画": 2520, 135 twips, 1275 x 870; its centre in pixels.
  click_in '^リサージュ曲線$' 210 38
  wait_for 150 has_window '^X = Cos.*θ= '
}
print_confirmation() {
  running_board || return 1
  # The board's "印刷": 5760, 5160 twips, 1815 x 615.
  click_in '^X = Cos' 444 364
  wait_for 150 has_window '^確認$'
}
about_box() {
  main_window || return 1
  # "バージョン情報": 2040, 3000 twips, 1695 x 255.
  click_in '^リサージュ曲線$' 192 208
  wait_for 150 has_window '^ﾊﾞｰｼﾞｮﾝ情報$'
}
saver() {
  start "$saver_exe" /S
  wait_for 150 has_window '^Form1$'
}
settings_preview() {
  start "$saver_exe" /C
  wait_for 150 has_window '^設定画面$' || return 1
  # "プレビュー": 3420, 3840 twips, 1095 x 375.
  click_in '^設定画面$' 264 268
  wait_for 150 has_window '^Form1$'
}
saver_in_host_window() {
  local id_file host
  id_file=$(mktemp -p "$work")
  "$host_window" 640 480 >"$id_file" &
  pids+=($!)
  wait_for 100 test -s "$id_file" || return 1
  host=$(cat "$id_file")
  start "$saver_exe" -window-id "$host"
  wait_for 150 bash -c "xwininfo -children -id $host | grep -q '640x480+0+0'"
}
states=(main_window running_board print_confirmation about_box saver settings_preview saver_in_host_window)

# ---- the endings ----
crash_statuses=" 132 134 135 136 139 "
# ending STATE HOW: HOW is "display" (the X server stops) or a signal name.
ending() {
  local state=$1 how=$2 case="$1, $2" failed_before=$failures
  start_own_xvfb 1024x768x24
  pids+=("$xvfb_pid")
  if ! "$state"; then
    fail "$case: the state was not reached: $(tail -n 3 "$work/out.log")"
    kill -KILL "$app_pid" "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    return
  fi
  if [ "$how" = display ]; then kill -TERM "$xvfb_pid"; else kill -"$how" "$app_pid"; fi
  if ! wait_for "$end_tenths" bash -c "! kill -0 $app_pid"; then
    fail "$case: still running $((end_tenths / 10)) s later"
    kill -KILL "$app_pid"
  fi
  local status=0
  wait "$app_pid" 2>/dev/null || status=$?
  kill -KILL "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$how" = display ]; then
    [ "$status" -eq 1 ] || fail "$case: status $status, not 1"
    [ -s "$work/out.log" ] || fail "$case: nothing said on stderr"
  else
    [[ $crash_statuses != *" $status "* ]] || fail "$case: ended by a crash (status $status)"
  fi
  if grep -qE 'Sanitizer|runtime error:|Segmentation|Aborted' "$work/out.log"; then
    fail "$case: $(grep -m 3 -E 'Sanitizer|runtime error:|Segmentation|Aborted|#[0-9]' "$work/out.log")"
  fi
  [ "$(folder_state)" = "$before" ] || fail "$case: the program's folder changed"
  [ "$failures" -eq "$failed_before" ] && pass "$case: ended with status $status"
}

for state in "${states[@]}"; do
  for how in display TERM HUP; do ending "$state" "$how"; done
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
