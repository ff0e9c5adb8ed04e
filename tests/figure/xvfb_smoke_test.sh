#!/bin/bash
# Pendara' on a real X display: the main window appears, a click on "絵画"
# opens the drawing board, and θ counts up in the board's caption.
# Runs only when PENDARA_TEST_DISPLAY names a running X server (an Xvfb);
# otherwise it reports itself skipped (exit code 77).
set -u
program=${1:?usage: xvfb_smoke_test.sh PROGRAM}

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

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$runtime"' EXIT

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
xdotool mousemove --window "$main" $(((2520 + 1275 / 2) / 15)) $(((135 + 870 / 2) / 15)) click 1

poll 20 find_window '^X = Cos  5θ     Y = Sin  6θ' || fail "the board did not open"
board=$window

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
