#!/usr/bin/env bash
# Both programs draw with the CPU alone (Qt's raster engine into shared
# memory or X images): once their windows show, neither has a GL or EGL
# driver stack mapped, Mesa's drivers (*_dri.so, libgallium, libglapi), its
# EGL and GLX vendor libraries or LLVM, which cost tens of megabytes of
# memory for nothing. Checked for Pendara.scr /S and for Pendara' with its
# board open, on X11 (an Xvfb of the test's own) and on Wayland (a headless
# sway). The glvnd dispatch libraries (libEGL.so.1, libGLX, libOpenGL,
# libGLdispatch) are linked by Qt's GUI library itself and may stay: they
# load no driver by themselves. Neither maps libcups nor Qt's print
# support before it first needs a printer: the saver never, the drawing
# program at 確認's 印刷; with libcups out of its reach (a mount namespace
# of the test's own, where root may make one) the drawing program runs its
# board all the same, and 印刷 says there is no printer. Each program's peak
# memory (VmHWM) and the number of libraries it maps are printed for
# information.
#
#   mapped_libraries_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI
#
# With PENDARA_WAYLAND_WITHOUT_GL=1 the Wayland half must pass as the X11
# half does; otherwise what it finds there is only reported (Qt's Wayland
# platform loads its EGL client-buffer integration unless told not to).
# The X11 half runs where the tests have a display (PENDARA_TEST_DISPLAY),
# the Wayland half where sway and its tools are installed. Exit 77: neither.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: mapped_libraries_test.sh PENDARA_FIGURE PENDARA_SCR PENDARA_INI" >&2
  exit 2
fi
here=$(dirname "$0")
# shellcheck source=display_lib.sh
. "$here/display_lib.sh"
# shellcheck source=test_user_lib.sh
. "$here/test_user_lib.sh"
# shellcheck source=wayland_lib.sh
. "$here/wayland_lib.sh"
with_x11=0
with_wayland=0
[ -n "${PENDARA_TEST_DISPLAY:-}" ] && command -v xdotool >/dev/null && with_x11=1
wayland_tools_present && with_wayland=1
if [ $with_x11 = 0 ] && [ $with_wayland = 0 ]; then
  echo "skipped: no test display (PENDARA_TEST_DISPLAY) and no sway with its tools"
  exit 77
fi

open_wayland_work
xvfb_pid=""
test_cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }

# The programs and the saver's settings in a folder the test user can reach.
app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$1" "$app/Pendara'"
cp "$2" "$app/Pendara.scr"
cp "$3" "$app/Pendara.ini"
cd "$app"

main_title="リサージュ曲線"
board_title="X = Cos  5θ     Y = Sin  6θ"
# The driver stack, by the names of the files mapped.
unwanted='(_dri\.so|^libLLVM|^libEGL_mesa|^libGLX_mesa|^libgallium|^libglapi)'
# Printing's libraries, loaded at the first print only.
printing='(^libcups\.|^libQt6PrintSupport)'
mapped() { awk '$6 ~ /^\// { n = split($6, p, "/"); print p[n] }' "/proc/$1/maps" | sort -u; }

# Checks the process $2 (what it is: $1): what it maps of the driver stack,
# a failure unless $3 says to report only; and its peak memory.
check_maps() {
  local what=$1 pid=$2 strict=$3 found peak printing_found
  found=$(mapped "$pid" | grep -E "$unwanted" | paste -sd ' ' - || true)
  peak=$(awk '/^VmHWM:/ { print $2, $3 }' "/proc/$pid/status")
  echo "info: $what peaks at $peak (VmHWM), $(mapped "$pid" | grep -c '\.so') libraries mapped"
  printing_found=$(mapped "$pid" | grep -E "$printing" | paste -sd ' ' - || true)
  if [ -z "$printing_found" ]; then
    pass "$what maps none of printing's libraries"
  else
    fail "$what maps $printing_found before any print"
  fi
  if [ -z "$found" ]; then
    pass "$what maps no GL or EGL driver"
  elif [ "$strict" = 1 ]; then
    fail "$what maps $found"
  else
    echo "not held yet (PENDARA_WAYLAND_WITHOUT_GL is not 1): $what maps $found"
  fi
}

# --- X11
x_window() { xdotool search --all --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1; }
x_has_window() { [ -n "$(x_window "$1")" ]; }
x_angle() { xdotool getwindowname "$(x_window "^$board_title")" 2>/dev/null | sed -n 's/.*θ= *//p'; }
# The colour of the screen's pixel at the origin.
x_corner() { import -window root -crop 1x1+0+0 txt:- 2>/dev/null | tail -n 1; }
changed_from() { [ "$("$1")" != "$2" ]; }
# Until the window has drawn two ticks: its first paint is behind it.
drawn_twice() {
  local read=$1 before
  before=$("$read")
  wait_for 50 changed_from "$read" "$before" || return 1
  before=$("$read")
  wait_for 50 changed_from "$read" "$before"
}
x_start() {
  "$app/$1" "${@:2}" >"$work/out.log" 2>&1 &
  app_pid=$!
}
# click WINDOW LEFT TOP WIDTH HEIGHT (twips): the middle of a control.
x_click() { xdotool mousemove --window "$1" $((($2 + $4 / 2) / 15)) $((($3 + $5 / 2) / 15)) click 1; }
# The board's 印刷, then 確認's: true once a job is made (its window stays
# without a message) or the message box (the program's title) shows.
print_from_board() {
  x_click "$(x_window "^$board_title")" 5760 5160 1815 615
  wait_for 100 x_has_window '^確認$' || return 1
  x_click "$(x_window '^確認$')" 240 4920 1095 615
  wait_for 150 x_has_window "^Pendara'\$" || mapped "$app_pid" | grep -qE '^libcups\.'
}
# The drawing program with libcups replaced by an empty file, in a mount
# namespace of its own.
libcups=$(ldconfig -p | awk '/libcups\.so\.2 .*x86-64/ { print $NF; exit }')
x_start_without_cups() {
  unshare --mount --propagation private sh -c \
    'mount --bind /dev/null "$1" && shift && exec "$@"' sh "$libcups" "$app/Pendara'" >"$work/out.log" 2>&1 &
  app_pid=$!
}
if [ $with_x11 = 1 ]; then
  start_own_xvfb 1280x1024x24
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 0700 "$XDG_RUNTIME_DIR"

  x_start Pendara.scr /S
  if wait_for 100 x_has_window '^Form1$' && drawn_twice x_corner; then
    check_maps "Pendara.scr /S on X11" "$app_pid" 1
  else
    fail "Pendara.scr /S on X11 showed no running saver: $(tail -n 3 "$work/out.log")"
  fi
  stop_app

  x_start "Pendara'"
  if wait_for 100 x_has_window "^$main_title\$"; then
    # 絵画 of the main window (2520, 135 twips, 1275 x 870) opens the board.
    xdotool mousemove --window "$(x_window "^$main_title\$")" $(((2520 + 1275 / 2) / 15)) \
      $(((135 + 870 / 2) / 15)) click 1
    if wait_for 100 x_has_window "^$board_title" && drawn_twice x_angle; then
      check_maps "Pendara' with its board on X11" "$app_pid" 1
      if print_from_board; then
        if mapped "$app_pid" | grep -qE '^libcups\.'; then
          pass "Pendara' maps libcups once 印刷 has asked for a printer"
        else
          fail "Pendara' printed without libcups mapped"
        fi
      else
        fail "Pendara' on X11 printed nothing and said nothing: $(tail -n 3 "$work/out.log")"
      fi
    else
      fail "Pendara' on X11 opened no running board: $(tail -n 3 "$work/out.log")"
    fi
  else
    fail "Pendara' on X11 opened no main window: $(tail -n 3 "$work/out.log")"
  fi
  stop_app

  if [ -n "$libcups" ] && [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
    x_start_without_cups
    if wait_for 100 x_has_window "^$main_title\$"; then
      x_click "$(x_window "^$main_title\$")" 2520 135 1275 870
      if wait_for 100 x_has_window "^$board_title" && drawn_twice x_angle; then
        pass "Pendara' without libcups runs its board"
        x_click "$(x_window "^$board_title")" 5760 5160 1815 615
        if wait_for 100 x_has_window '^確認$'; then
          x_click "$(x_window '^確認$')" 240 4920 1095 615
          if wait_for 150 x_has_window "^Pendara'\$" && kill -0 "$app_pid" 2>/dev/null; then
            pass "Pendara' without libcups says at 印刷 that there is no printer, and goes on"
          else
            fail "Pendara' without libcups gave no message at 印刷: $(tail -n 3 "$work/out.log")"
          fi
        else
          fail "Pendara' without libcups opened no 確認"
        fi
      else
        fail "Pendara' without libcups opened no running board: $(tail -n 3 "$work/out.log")"
      fi
    else
      fail "Pendara' without libcups opened no main window: $(tail -n 3 "$work/out.log")"
    fi
    stop_app
  else
    echo "skipped: Pendara' without libcups (needs root and a mount namespace)"
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  unset DISPLAY QT_QPA_PLATFORM
fi

# --- Wayland
wl_angle() { sway_window_field "$board_title" name | sed -n 's/.*θ= *//p'; }
wl_corner() { wl_pixel 0 0; }
wl_has_board() { [ -n "$(sway_window_field "$board_title" pid)" ]; }
wl_start() {
  wl "$app/$1" "${@:2}" >"$work/out.log" 2>&1 &
  app_pid=$!
}
if [ $with_wayland = 1 ]; then
  strict=${PENDARA_WAYLAND_WITHOUT_GL:-0}
  start_sway

  wl_start Pendara.scr /S
  if wait_for 100 has_sway_window Form1 && drawn_twice wl_corner; then
    check_maps "Pendara.scr /S on Wayland" "$(sway_window_field Form1 pid)" "$strict"
  else
    fail "Pendara.scr /S on Wayland showed no running saver: $(tail -n 3 "$work/out.log")"
  fi
  stop_app

  wl_start "Pendara'"
  if wait_for 100 has_sway_window "$main_title"; then
    wl_keys -k Return
    if wait_for 100 wl_has_board && drawn_twice wl_angle; then
      check_maps "Pendara' with its board on Wayland" "$(sway_window_field "$board_title" pid)" "$strict"
    else
      fail "Pendara' on Wayland opened no running board: $(tail -n 3 "$work/out.log")"
    fi
  else
    fail "Pendara' on Wayland opened no main window: $(tail -n 3 "$work/out.log")"
  fi
  stop_app
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
