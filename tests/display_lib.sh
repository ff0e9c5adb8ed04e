# Shared by the tests that run programs on an X display (sourced, not run).
# Needs $work, a temporary folder of the test's own.

failures=0

# Ends the test as skipped (status 77) where the tests have no display.
skip_without_test_display() {
  if [ -z "${PENDARA_TEST_DISPLAY:-}" ]; then
    echo "skipped: no test display (PENDARA_TEST_DISPLAY is not set)"
    exit 77
  fi
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Polls up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  until "$@" >/dev/null 2>&1; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Starts an Xvfb of the test's own with one screen of each size given
# (WxHxD: screen 0, then 1 ...): Xvfb picks a free display number itself and
# says which, so tests running side by side never share one. Sets DISPLAY
# (its screen 0) and xvfb_pid; the programs run on it with the real X
# platform. $xvfb_options: more options for Xvfb (words), if set.
start_own_xvfb() {
  local screens=() n=0 size
  for size in "$@"; do
    screens+=(-screen "$n" "$size")
    n=$((n + 1))
  done
  exec 3>"$work/display"
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 "${screens[@]}" ${xvfb_options:-} -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  wait_for 100 test -s "$work/display" || { echo "FAIL: could not start Xvfb"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  wait_for 100 xdpyinfo || { echo "FAIL: Xvfb does not answer"; exit 1; }
  unset QT_QPA_PLATFORM
}

# Splits the X screen of size $1 (WxHxD) into monitors side by side, one for
# each scale of $2 (comma-separated), named M1, M2 ...: RandR monitors, which
# Qt takes as screens of their own. The first takes the server's one output
# (so that the whole screen is not a monitor too), the others none. Sets
# QT_SCREEN_SCALE_FACTORS to their scales. Needs a server started with
# -noreset (a reset forgets the monitors).
split_into_monitors() {
  local width height scales factors="" i
  IFS=x read -r width height _ <<< "$1"
  IFS=, read -r -a scales <<< "$2"
  local part=$((width / ${#scales[@]}))
  for i in "${!scales[@]}"; do
    local output=none
    [ "$i" -eq 0 ] && output=$(xrandr | awk '/ connected/ { print $1; exit }')
    # Sizes in millimetres at 96 dots an inch.
    xrandr --setmonitor "M$((i + 1))" "$part/$((part * 254 / 960))x$height/$((height * 254 / 960))+$((i * part))+0" \
      "$output" >/dev/null || { echo "FAIL: could not set monitor M$((i + 1))"; exit 1; }
    factors+="${factors:+;}M$((i + 1))=${scales[$i]}"
  done
  export QT_SCREEN_SCALE_FACTORS="$factors"
}
