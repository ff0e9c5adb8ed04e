#!/bin/bash
# Pendara' on a real X display: the main window appears, a click on "絵画"
# opens the drawing board, and θ counts up in the board's caption. A board
# that another program destroys counts as closed: the main window opens it
# again, and "終了" ends the program.
# Runs only when PENDARA_TEST_DISPLAY names a running X server (an Xvfb);
# otherwise it reports itself skipped (exit code 77).
set -u
program=${1:?usage: xvfb_smoke_test.sh PROGRAM DESTROY_WINDOW}
destroy_window=${2:?usage: xvfb_smoke_test.sh PROGRAM DESTROY_WINDOW}

if [ -z "${PENDARA_TEST_DISPLAY:-}" ]; then
    echo "PENDARA_TEST_DISPLAY is not set: skipped"
    exit 77
fi
if ! command -v xdotool >/dev/null; then
    echo "xdotool is not installed: skipped"
    exit 77
fi

export DISPLAY=$PENDARA_TEST_DISPLAY QT_QPA_PLATFORM=xcb
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

"$program" 2>"$runtime/err.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; cat "$runtime/err.log"; rm -rf "$runtime"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, the
# time is up, or the program has gone.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# The program's own window whose title matches the pattern.
window=""
find_window() { window=$(xdotool search --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1); [ -n "$window" ]; }

poll 20 find_window '^リサージュ曲線$' || fail "the main window did not appear"
main=$window

# "絵画": left 2520, top 135, 1275 x 870 twips; its centre in pixels.
open_board() {
    xdotool mousemove --window "$main" $(((2520 + 1275 / 2) / 15)) $(((135 + 870 / 2) / 15)) click 1
    poll 20 find_window '^X = Cos  5θ     Y = Sin  6θ' || fail "the board did not open${1:-}"
    board=$window
}
open_board

# The angle at the end of the caption, once the first tick has written it.
angle=""
read_angle() {
    local name
    name=$(xdotool getwindowname "$board" 2>/dev/null) || return 1
    [[ $name == *"θ= "* ]] || return 1
    angle=${name##*θ= }
}
poll 20 read_angle || fail "the caption shows no angle"
first=$angle
grows() { read_angle && awk -v a="$angle" -v b="$first" 'BEGIN { exit !(a > b) }'; }
poll 20 grows || fail "θ did not count up (stays at $first)"
echo "θ counted up from $first to $angle"

# Destroyed from outside, the board counts as closed: the main window takes
# input again and opens a new board.
"$destroy_window" "$board" || fail "could not destroy the board's window"
gone() { ! xdotool getwindowname "$board" >/dev/null 2>&1; }
poll 20 gone || fail "the board's window is still there"
old_board=$board
open_board " again after its window was destroyed"
[ "$board" != "$old_board" ] || fail "the board found is the destroyed one"
poll 20 read_angle || fail "the new board shows no angle"

# "閉じる" of the board (5760, 6000 twips, 1815 x 615), then "終了" of the
# main window (120, 3000 twips, 1575 x 255): the program ends, status 0.
xdotool mousemove --window "$board" $(((5760 + 1815 / 2) / 15)) $(((6000 + 615 / 2) / 15)) click 1
board_closed() { ! xdotool getwindowname "$board" >/dev/null 2>&1; }
poll 20 board_closed || fail "閉じる left the board open"
xdotool mousemove --window "$main" $(((120 + 1575 / 2) / 15)) $(((3000 + 255 / 2) / 15)) click 1
ended() { ! kill -0 "$pid" 2>/dev/null; }
deadline=$((SECONDS + 20))
until ended || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
ended || fail "終了 did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
if grep -qE 'Sanitizer|runtime error:' "$runtime/err.log"; then fail "a sanitizer reported"; fi
echo "the destroyed board counted as closed; 終了 ended the program"
