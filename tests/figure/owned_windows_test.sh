#!/usr/bin/env bash
# Pendara' under a real window manager (openbox on an Xvfb of its own): the
# board, 確認, 画質設定 and a message box each tell the window manager their
# owner (WM_TRANSIENT_FOR), so that it keeps them above it: the board stays
# above the main window after a click on the main window. The windows open
# where they did (the board centred over the main window) and the main
# window takes no input while the board is open.
#
#   owned_windows_test.sh PENDARA_FIGURE
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set).
# Exit 77: skipped. With PENDARA_SCREENSHOT_DIR set, a screenshot of the
# stack of windows is left there.
set -euo pipefail

# shellcheck source=../display_lib.sh
. "$(dirname "$0")/../display_lib.sh"
skip_without_test_display
if [ $# -ne 1 ]; then
  echo "usage: owned_windows_test.sh PENDARA_FIGURE" >&2
  exit 2
fi
exe=$1
for tool in openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

running() { kill -0 "$app_pid" 2>/dev/null; }

# The program's window whose title matches the pattern, as a decimal id.
window_of() { xdotool search --all --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
# The owner the window names (WM_TRANSIENT_FOR), as a decimal id; empty for none.
owner_of() {
  local id
  id=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && printf '%d\n' "$id"
}
# The client windows from the bottom of the stack to the top, decimal ids.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^.*# //; s/,/ /g' |
    tr ' ' '\n' | sed -n 's/^\(0x[0-9a-f]*\)$/\1/p' | while read -r id; do printf '%d\n' "$id"; done
}
# True when window $1 lies above window $2 in the stacking order.
above() {
  local order
  order=$(stacking)
  local a b
  a=$(grep -nx "$1" <<<"$order" | cut -d: -f1)
  b=$(grep -nx "$2" <<<"$order" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}
# The client area on the screen: "X Y WIDTH HEIGHT".
geometry_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
top_of() { xwininfo -id "$1" | awk '/Absolute upper-left Y:/ {print $4}'; }
# The client area's top-left corner on the screen: "X Y".
corner_of() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'; }
# Window $2's client area lies centred over window $3's: half their
# difference in size in from its left (and, unless $4 is "across", its top).
expect_centred() {
  local what=$1 x y w h ox oy ow oh
  read -r x y w h <<<"$(geometry_of "$2")"
  read -r ox oy ow oh <<<"$(geometry_of "$3")"
  local want_x=$((ox + (ow - w) / 2)) want_y=$((oy + (oh - h) / 2))
  [ "${4:-}" = across ] && want_y=$y
  if [ "$x $y" = "$want_x $want_y" ]; then
    pass "$what opens centred over its owner"
  else
    fail "$what opens at $x,$y, centred over its owner would be $want_x,$want_y"
  fi
}
shot() {
  if [ -n "${PENDARA_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$PENDARA_SCREENSHOT_DIR"
    import -window root "$PENDARA_SCREENSHOT_DIR/$1" || true
  fi
}
expect_owner() {
  local what=$1 window=$2 owner=$3
  if [ "$(owner_of "$window")" = "$owner" ]; then pass "$what names its owner"; else
    fail "$what names the owner '$(owner_of "$window")', not $owner"
  fi
}

# --- a display of our own, with a window manager on it
start_own_xvfb 1280x1024x24
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 100 wm_running || { echo "FAIL: openbox did not start: $(tail -n 5 "$work/openbox.log")"; exit 1; }

# No print service: printing fails with a message box.
CUPS_SERVER=127.0.0.1:9 "$exe" >"$work/out.log" 2>&1 &
app_pid=$!
wait_for 100 has_window '^リサージュ曲線$' || { echo "FAIL: the main window did not appear"; exit 1; }
main=$(window_of '^リサージュ曲線$')
# The design position is the client area's, not the frame's the window
# manager adds: 5205, 2250 twips.
[ "$(corner_of "$main")" = "347 150" ] && pass "the main window's client area is at its design position" ||
  fail "the main window's client area is at $(corner_of "$main"), not 347 150"
[ -z "$(owner_of "$main")" ] && pass "the main window has no owner" || fail "the main window names an owner"

# --- the board: owned by the main window, centred over it
# "絵画": left 2520, top 135, 1275 x 870 twips; its centre in pixels.
xdotool mousemove --window "$main" 210 38 click 1
wait_for 100 has_window '^X = Cos' || { echo "FAIL: the board did not open"; exit 1; }
board=$(window_of '^X = Cos')
expect_owner "the board" "$board" "$main"
# Centred up and down, it would stick out above the screen: it is pushed down
# just so far that its title bar is on the screen.
expect_centred "the board" "$board" "$main" across
frame_top=$(xprop -id "$board" _NET_FRAME_EXTENTS | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p')
if [ -n "$frame_top" ] && [ "$(top_of "$board")" = "$frame_top" ]; then pass "the board's title bar is at the screen's top"; else
  fail "the board's client area is at y $(top_of "$board"), its title bar ${frame_top:-?} high"
fi
wait_for 50 above "$board" "$main" && pass "the board opens above the main window" ||
  fail "the board opens beneath the main window"

# Moved aside, the board uncovers the main window; a click on it (on
# "終了": 120, 3000 twips, 1575 x 255) neither raises it over the board nor
# reaches it: the board is modal.
# The click waits for the move to show, so that it lands on the main window
# and not on the board still over it.
board_was=$(corner_of "$board")
xdotool windowmove "$board" 500 300
wait_for 50 eval '[ "$(corner_of "$board")" != "$board_was" ]' || fail "the board could not be moved aside"
xdotool mousemove --window "$main" 60 208 click 1
sleep 0.5
# And on its title bar, which the window manager takes itself.
read -r main_left main_top <<<"$(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')"
xdotool mousemove $((main_left + 60)) $((main_top - 8)) click 1
sleep 0.5
if above "$board" "$main"; then pass "the board stays above the main window after a click on it"; else
  fail "a click on the main window raised it over the board (stacking: $(stacking | tr '\n' ' '))"
fi
running && has_window '^リサージュ曲線$' && pass "the main window takes no input while the board is open" ||
  fail "the click on 終了 reached the main window"

# --- 確認 over the board, 画質設定 over 確認
# The board's "印刷": 5760, 5160 twips, 1815 x 615.
xdotool mousemove --window "$board" 444 364 click 1
wait_for 100 has_window '^確認$' || { echo "FAIL: 確認 did not open"; exit 1; }
insatu=$(window_of '^確認$')
expect_owner "確認" "$insatu" "$board"
expect_centred "確認" "$insatu" "$board"
wait_for 50 above "$insatu" "$board" && pass "確認 opens above the board" || fail "確認 opens beneath the board"
# "画質設定": 1440, 4920 twips, 1095 x 615.
xdotool mousemove --window "$insatu" 132 348 click 1
wait_for 100 has_window '^画質設定$' || { echo "FAIL: 画質設定 did not open"; exit 1; }
gasitu=$(window_of '^画質設定$')
expect_owner "画質設定" "$gasitu" "$insatu"
expect_centred "画質設定" "$gasitu" "$insatu"
wait_for 50 above "$gasitu" "$insatu" && pass "画質設定 opens above 確認" || fail "画質設定 opens beneath 確認"
# "キャンセル": 1800, 720 twips, 1455 x 375.
xdotool mousemove --window "$gasitu" 168 60 click 1
wait_for 100 eval '! has_window "^画質設定$"' || fail "キャンセル did not close 画質設定"

# --- a message box over 確認: its "印刷" (240, 4920 twips) finds no printer
xdotool mousemove --window "$insatu" 52 348 click 1
message_box() {
  local w
  for w in $(xdotool search --all --pid "$app_pid" --name "^Pendara'\$" 2>/dev/null); do
    [ "$(xwininfo -id "$w" | awk '/Width:/ {print $2}')" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 1
}
if wait_for 100 message_box; then
  box=$(message_box)
  expect_owner "the message box" "$box" "$insatu"
  wait_for 50 above "$box" "$insatu" && pass "the message box opens above 確認" || fail "the message box opens beneath 確認"
  shot owned-windows.png
else
  fail "printing without a print service showed no message box"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
