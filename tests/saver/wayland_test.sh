#!/usr/bin/env bash
# Pendara.scr in a Wayland session (a headless sway, as an ordinary user):
# "/S" covers the output as a fullscreen surface (app_id pendara-saver),
# its background changing colour and the square moving, without waking the
# toolkit's threads at each frame, until a key, a click, a sideways move
# of the pointer (a vertical move and Shift do not) or the compositor's
# request to close it ends it; "/C" opens the
# dialog (app_id pendara-saver-settings, the settings entry's, also for its
# preview) whose preview covers the output and closes on a key while the
# dialog stays; swayidle starts the saver when the session is idle; the
# X screen-saver host's switches refuse to run without X; when the
# compositor goes away under the saver or the preview, the program ends with
# status 1 and leaves the settings file as it was; and with a second output,
# "/S" covers that one in black, ended there as on its own.
#
#   wayland_test.sh PENDARA_SCR PENDARA_INI WAYLAND_POINTER
#
# Exit 77: skipped (the compositor or its tools are not installed). With
# PENDARA_SCREENSHOT_DIR set, screenshots are left there.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: wayland_test.sh PENDARA_SCR PENDARA_INI WAYLAND_POINTER" >&2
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
idle_pid=""
test_cleanup() { [ -z "$idle_pid" ] || kill_tree "$idle_pid"; }

# The program, its settings file and the pointer tool in a folder of the
# test user's own.
app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$1" "$app/Pendara.scr"
cp "$2" "$app/Pendara.ini"
cp "$3" "$app/wayland_pointer"
[ "$(id -u)" -ne 0 ] || chown "$test_user" "$app/Pendara.ini"
settings_before=$(cksum <"$app/Pendara.ini")

cd "$app"

start() {
  wl "$app/Pendara.scr" "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
}
running() { [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; }
ended() { ! running; }
# Sets status to the program's exit status once it has ended by itself
# (waiting up to $1 tenths), or to "running" after stopping it.
status=""
status_after() {
  status=0
  if ! wait_for "$1" ended; then
    status=running
    stop_app
    return
  fi
  wait "$app_pid" 2>/dev/null || status=$?
  app_pid=""
}
shot() {
  if [ -n "${PENDARA_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$PENDARA_SCREENSHOT_DIR"
    wl grim - >"$PENDARA_SCREENSHOT_DIR/$1" 2>/dev/null || true
  fi
}
settings_unchanged() { [ "$(cksum <"$app/Pendara.ini")" = "$settings_before" ]; }

# The black square's box on the output (WxH+X+Y): every black pixel white,
# everything else black, then the box of what is white.
square_box() {
  wl grim - 2>/dev/null | convert png:- -fill red +opaque black -fill white -opaque black \
    -fill black -opaque red -format '%@' info:- 2>/dev/null
}
corner_changed_from() { ended || [ "$(wl_pixel 0 0)" != "$1" ]; }
# Waits for two changes of the background colour (two ticks) or the end.
ticked_twice() {
  local colour
  colour=$(wl_pixel 0 0)
  wait_for 50 corner_changed_from "$colour" || return 0
  colour=$(wl_pixel 0 0)
  wait_for 50 corner_changed_from "$colour" || return 0
}
# The program itself: the deepest process under the one started.
program_pid() {
  local p=$app_pid c
  while c=$(pgrep -P "$p" 2>/dev/null | head -n 1) && [ -n "$c" ]; do p=$c; done
  echo "$p"
}
# How often the program's threads other than the main one have been woken.
other_threads_woken() {
  local t total=0
  for t in /proc/"$1"/task/*; do
    [ "${t##*/}" = "$1" ] && continue
    total=$((total + $(awk '/_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$t/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
# The twips of the picture (6180) in pixels at 15 twips a pixel.
square=412

start_sway
start_wl_pointer "$app/wayland_pointer"

# --- /S: fullscreen over the whole output, drawing.
# The pointer rests in the output's bottom-right corner, out of the square's
# way, when the saver appears.
wl_pointer at 1900 1060
# The colours around the pointer: one where no cursor is drawn.
colours_at_pointer() { wl grim -g "1880,1040 40x40" - 2>/dev/null | convert png:- -format %k info:- 2>/dev/null; }
# The compositor draws the moved cursor in its own time; a busy machine may take a while.
cursor_drawn() { [ "$(colours_at_pointer)" -gt 1 ]; }
cursor_gone() { [ "$(colours_at_pointer)" = 1 ]; }
wait_for 50 cursor_drawn || true
before=$(colours_at_pointer)
start /S
if wait_for 100 has_sway_window Form1; then
  read -r _ app_id geometry fullscreen < <(sway_window Form1)
  [ "$geometry $fullscreen" = "1920x1080+0+0 1" ] && pass "/S is fullscreen over the 1920 x 1080 output" ||
    fail "/S window is $geometry, fullscreen $fullscreen"
  [ "$app_id" = pendara-saver ] && pass "/S names the saver as its app (app_id $app_id)" ||
    fail "/S has the app_id \"$app_id\", not pendara-saver"
  ticked_twice
  # Its frames go to the compositor on a connection of its own, read on the
  # main thread: the toolkit's threads, which read the toolkit's
  # connection, are not woken by each frame's answer (50 a second).
  pid=$(program_pid)
  woken=$(other_threads_woken "$pid")
  sleep 2
  woken=$(($(other_threads_woken "$pid") - woken))
  [ "$woken" -lt 20 ] && pass "the toolkit's threads sleep while the saver draws (woken $woken times in 2 s)" ||
    fail "the toolkit's threads were woken $woken times in 2 s of drawing"
  wait_for 50 cursor_gone || true
  during=$(colours_at_pointer)
  [ "$before" -gt 1 ] && [ "$during" = 1 ] && pass "the cursor hides (colours at the pointer: $before, then $during)" ||
    fail "the cursor shows over the saver (colours at the pointer: $before before, $during during)"
  shot saver.png
  corner=$(wl_pixel 0 0)
  case $corner in
    *'(0,0,0)'*|'') fail "the corner shows no background colour: $corner" ;;
    *) pass "the corner shows the background colour $corner" ;;
  esac
  first=$(square_box)
  ticked_twice
  second=$(square_box)
  case $first in
    "${square}x${square}"+*) pass "the black square is drawn ($first)" ;;
    *) fail "no black square of $square pixels: $first" ;;
  esac
  [ -n "$second" ] && [ "$first" != "$second" ] && pass "the square moves ($first, then $second)" ||
    fail "the square stays at $first"
  # Shift and a vertical move of the pointer keep it.
  wl_keys -k Shift_L
  wl_pointer by 0 -40
  ticked_twice
  running && pass "Shift and a vertical move keep the saver" || fail "the saver ended on Shift or a vertical move"
  wl_pointer by -40 0
  status_after 50
  [ "$status" = 0 ] && pass "a sideways move ends the saver" || fail "after a sideways move: status $status"
else
  fail "/S opened no window Form1: $(sway_windows | tr '\t' ' ')"
  stop_app
fi

# --- the other ways out: a key that gives a character, a click, the
# compositor's close request (swaymsg kill).
ends_on() {
  local what=$1
  shift
  wl_pointer at 1900 1060
  start /S
  if ! wait_for 100 has_sway_window Form1; then
    fail "/S opened no window ($what)"
    stop_app
    return
  fi
  ticked_twice
  "$@"
  status_after 50
  [ "$status" = 0 ] && pass "the saver ends on $what" || fail "after $what: status $status"
}
ends_on "the key a" wl_keys a
ends_on "a click" wl_pointer click
ends_on "the compositor's request to close it" wl swaymsg -q '[title="^Form1$"] kill'
settings_unchanged && pass "the saver left Pendara.ini as it was" || fail "the saver changed Pendara.ini"

# --- /C: the dialog and its preview.
start /C
if wait_for 100 has_sway_window "設定画面"; then
  read -r app_id fullscreen < <(sway_window "設定画面" | cut -f 2,4)
  [ "$fullscreen" = 0 ] && pass "/C opens the dialog" || fail "the dialog is fullscreen"
  [ "$app_id" = pendara-saver-settings ] && pass "the dialog names the settings entry (app_id $app_id)" ||
    fail "the dialog has the app_id \"$app_id\", not pendara-saver-settings"
  shot dialog.png
  # From OK, which holds the focus: the list, m, n, cancel, preview.
  wl_keys -k Tab -k Tab -k Tab -k Tab -k Tab -k space
  if wait_for 100 has_sway_window Form1; then
    read -r app_id geometry fullscreen < <(sway_window Form1 | cut -f 2,3,4)
    [ "$geometry $fullscreen" = "1920x1080+0+0 1" ] && pass "the preview is fullscreen" ||
      fail "the preview is $geometry, fullscreen $fullscreen"
    # Part of the settings dialog's run: a desktop groups it with the dialog.
    [ "$app_id" = pendara-saver-settings ] && pass "the preview names the settings entry, as its dialog" ||
      fail "the preview has the app_id \"$app_id\", not its dialog's pendara-saver-settings"
    ticked_twice
    shot preview.png
    wl_keys a
    if wait_for 50 eval '! has_sway_window Form1'; then pass "a key closes the preview"; else fail "the preview stays after a key"; fi
    running && has_sway_window "設定画面" && pass "the dialog stays after the preview" ||
      fail "the dialog went with the preview"
  else
    fail "the preview did not open: $(sway_windows | tr '\t' ' ')"
  fi
  stop_app
else
  fail "/C opened no window named 設定画面"
  stop_app
fi
settings_unchanged && pass "the dialog and its preview left Pendara.ini as it was" || fail "Pendara.ini changed"

# --- the idle screen: swayidle starts the saver after a second of no input.
wl swayidle -w timeout 1 "$app/Pendara.scr /S" >"$work/swayidle.log" 2>&1 &
idle_pid=$!
if wait_for 100 has_sway_window Form1; then
  read -r geometry fullscreen < <(sway_window Form1 | cut -f 3,4)
  [ "$geometry $fullscreen" = "1920x1080+0+0 1" ] && pass "swayidle starts the saver fullscreen" ||
    fail "swayidle's saver is $geometry, fullscreen $fullscreen"
  wl_keys a
  if wait_for 50 eval '! has_sway_window Form1'; then pass "a key ends the idle screen"; else fail "the idle screen stays after a key"; fi
else
  fail "swayidle did not start the saver: $(tail -n 3 "$work/swayidle.log")"
fi
# swayidle with any saver that a new idle second has started meanwhile.
kill_tree "$idle_pid"
wait "$idle_pid" 2>/dev/null || true
idle_pid=""
wait_for 30 eval '! has_sway_window Form1' || fail "a saver of swayidle's stays"

# --- the X screen-saver host's switches need X, which this session lacks.
for switch in -root "-window-id 0x200001"; do
  # shellcheck disable=SC2086  # the switch and its argument are two words
  start $switch
  status_after 50
  if [ "$status" != 0 ] && [ "$status" != running ] && grep -q 'X screen-saver host' "$work/out.log" &&
    ! has_sway_window Form1; then
    pass "$switch without X: status $status, $(head -n 1 "$work/out.log")"
  else
    fail "$switch without X: status $status, said: $(head -n 1 "$work/out.log")"
  fi
done


# --- the compositor goes away under the saver, then under the preview.
compositor_stops_under() {
  local what=$1 window=$2
  shift 2
  start "$@"
  if ! wait_for 100 has_sway_window "$window"; then
    fail "$what did not open"
    stop_app
    return
  fi
  [ "$window" = Form1 ] || { wl_keys -k Tab -k Tab -k Tab -k Tab -k Tab -k space; wait_for 100 has_sway_window Form1 || true; }
  stop_sway
  status_after 50
  # A sanitizer's report ends a program with status 1 too.
  [ "$status" = 1 ] && ! grep -q 'Sanitizer\|runtime error' "$work/out.log" &&
    pass "the compositor stopped under $what: status 1" ||
    fail "the compositor stopped under $what: status $status, $(tail -n 2 "$work/out.log")"
  settings_unchanged || fail "Pendara.ini changed when the compositor stopped under $what"
  start_sway
  start_wl_pointer "$app/wayland_pointer"
}
compositor_stops_under "/S" Form1 /S
compositor_stops_under "/C with a preview" "設定画面" /C

# --- two outputs: the saver on the first, the second covered in black
# with nothing of the desktop showing, its cursor hidden; a key, a click or
# a sideways move there ends the saver, a vertical move does not.
desktop='#3F3F3F'
# The new output goes to the right of the first, at its size.
wl swaymsg create_output >/dev/null
for output in HEADLESS-1 HEADLESS-2; do wl swaymsg output "$output" background "$desktop" solid_color >/dev/null; done
# The pointer tool's 1920 x 1080 spans both outputs now: x counts twice.
over_the_cover() { wl_pointer at 1440 540; }
# The pixels of the colour on the output.
output_pixels_of() {
  wl grim -o "$1" - 2>/dev/null | convert png:- -format %c histogram:info:- |
    awk -v c="$2" 'toupper($3) == toupper(c) {n = $1} END {print n + 0}'
}
both_outputs() {
  [ "$(sway_windows | awk -F '\t' '$1 == "Form1" {print $3, $4}' | sort | tr '\n' ' ')" = \
    "1920x1080+0+0 1 1920x1080+1920+0 1 " ]
}
start_on_two_outputs() {
  over_the_cover
  start /S
  if ! wait_for 100 both_outputs; then
    fail "/S on two outputs: $(sway_windows | tr '\t\n' ' ;')"
    stop_app
    return 1
  fi
  ticked_twice
}
colours_at_cover_pointer() { wl grim -g "2860,520 40x40" - 2>/dev/null | convert png:- -format %k info:- 2>/dev/null; }
over_the_cover
wait_for 50 eval '[ "$(colours_at_cover_pointer)" -gt 1 ]' || true
before=$(colours_at_cover_pointer)
if start_on_two_outputs; then
  pass "/S is fullscreen on both outputs"
  shot two-outputs.png
  wl grim -o HEADLESS-2 - >"$work/second.png" 2>/dev/null || true
  [ "$(output_pixels_of HEADLESS-2 '#000000')" = $((1920 * 1080)) ] && pass "the second output is black" ||
    fail "the second output is not all black: $(convert "$work/second.png" -format %c histogram:info:- | sort -rn | head -n 3 | tr '\n' ' ')"
  for output in HEADLESS-1 HEADLESS-2; do
    [ "$(output_pixels_of "$output" "$desktop")" = 0 ] && pass "nothing of the desktop shows on $output" ||
      fail "the desktop shows on $(output_pixels_of "$output" "$desktop") pixels of $output"
  done
  case $(wl_pixel 0 0) in
    *'(0,0,0)'*|'') fail "the saver's output shows no background colour" ;;
    *) pass "the saver's output shows the background colour" ;;
  esac
  wait_for 50 eval '[ "$(colours_at_cover_pointer)" = 1 ]' || true
  during=$(colours_at_cover_pointer)
  [ "$before" -gt 1 ] && [ "$during" = 1 ] && pass "the cursor hides over the second output ($before colours, then $during)" ||
    fail "the cursor shows over the second output (colours at the pointer: $before before, $during during)"
  wl_pointer by 0 -40
  ticked_twice
  running && pass "a vertical move over the second output keeps the saver" ||
    fail "a vertical move over the second output ended the saver"
  stop_app
fi
for way in "wl_keys a" "wl_pointer click" "wl_pointer by 20 0"; do
  start_on_two_outputs || continue
  $way
  status_after 50
  [ "$status" = 0 ] && pass "$way over the second output ends the saver" ||
    fail "after $way over the second output: status $status"
  wait_for 50 eval '[ -z "$(sway_window Form1)" ]' || fail "a window of the saver stays after $way"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
