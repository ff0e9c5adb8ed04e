#!/usr/bin/env bash
# The windows of a program started from its menu entry name that entry, so
# that a desktop shows the entry's icon and name for them and groups them
# under its launcher: on Wayland the window's app_id is the entry's name
# (pendara for pendara.desktop), on X11 the window's class (WM_CLASS) is
# the entry's name or the entry's StartupWMClass. Each program is started
# the way its entry's Exec starts it: through its launcher's name.
#
#   menu_entry_windows_test.sh PENDARA_FIGURE PENDARA_SCR PACKAGING_DIR
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set); the
# Wayland half also needs sway and its tools. Exit 77: skipped.
set -euo pipefail

here=$(dirname "$0")
# shellcheck source=display_lib.sh
. "$here/display_lib.sh"
skip_without_test_display
if [ $# -ne 3 ]; then
  echo "usage: menu_entry_windows_test.sh PENDARA_FIGURE PENDARA_SCR PACKAGING_DIR" >&2
  exit 2
fi
figure=$1 scr=$2 packaging=$(cd "$3" && pwd)
# shellcheck source=test_user_lib.sh
. "$here/test_user_lib.sh"
# shellcheck source=wayland_lib.sh
. "$here/wayland_lib.sh"

open_wayland_work
xvfb_pid=""
test_cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }

# The programs in a folder of their own with the settings file, and the
# launchers as the install makes them.
app=$(test_user_dir "$work")
chmod 0755 "$app"
mkdir "$app/lib" "$app/bin"
cp "$figure" "$app/lib/Pendara'"
cp "$scr" "$app/lib/Pendara.scr"
cp "$here/../saver/Pendara.ini" "$app/lib/Pendara.ini" 2>/dev/null ||
  printf '[Data]\nM=6\nN=8\nS=0.5\nYs=30\nXs=45\nHs=2\n' > "$app/lib/Pendara.ini"
chmod -R a+rX "$app"
ln -s "../lib/Pendara'" "$app/bin/pendara"
ln -s ../lib/Pendara.scr "$app/bin/pendara-saver"

# Each menu entry: its name, the window title its program opens, its
# command line as the Exec line gives it (launcher name first).
entries=(
  "pendara|リサージュ曲線"
  "pendara-saver-settings|設定画面"
)
entry_exec() { sed -n 's/^Exec=@[A-Z_]*@//p' "$packaging/$1.desktop.in"; }
entry_launcher() { sed -n 's/^Exec=@PENDARA_\([A-Z_]*\)EXEC@.*/\1/p' "$packaging/$1.desktop.in"; }
launcher_of() {
  case $(entry_launcher "$1") in
    "") echo pendara ;;
    SAVER_) echo pendara-saver ;;
  esac
}
startup_class() { sed -n 's/^StartupWMClass=//p' "$packaging/$1.desktop.in"; }

# --- X11: the window's class is the entry's name or its StartupWMClass
start_own_xvfb 1280x1024x24
x_class_of() { xprop -id "$1" WM_CLASS | sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"/\1 \2/p'; }
for entry in "${entries[@]}"; do
  name=${entry%%|*} title=${entry#*|}
  # shellcheck disable=SC2046
  (cd "$app" && exec "$app/bin/$(launcher_of "$name")" $(entry_exec "$name")) >"$work/x-$name.log" 2>&1 &
  app_pid=$!
  x_window() { xdotool search --all --pid "$app_pid" --name "^$title\$" 2>/dev/null | head -n 1; }
  if ! wait_for 100 x_window; then
    fail "X11: $name: no window \"$title\" ($(tail -n 2 "$work/x-$name.log"))"
    stop_app
    continue
  fi
  read -r instance class <<<"$(x_class_of "$(x_window)")"
  wanted=$(startup_class "$name")
  if [ "$class" = "$name" ] || [ "$instance" = "$name" ] || { [ -n "$wanted" ] && [ "$class" = "$wanted" ]; }; then
    pass "X11: the window of $name names its entry (WM_CLASS $instance, $class)"
  else
    fail "X11: the window of $name has WM_CLASS \"$instance\", \"$class\"; the entry names ${wanted:-no StartupWMClass}"
  fi
  stop_app
done
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
unset DISPLAY

# --- Wayland: the window's app_id is the entry's name
if wayland_tools_present; then
  start_sway
  for entry in "${entries[@]}"; do
    name=${entry%%|*} title=${entry#*|}
    # shellcheck disable=SC2046
    wl "$app/bin/$(launcher_of "$name")" $(entry_exec "$name") >"$work/wl-$name.log" 2>&1 &
    app_pid=$!
    if ! wait_for 100 has_sway_window "$title"; then
      fail "Wayland: $name: no window \"$title\" ($(tail -n 2 "$work/wl-$name.log"))"
      stop_app
      continue
    fi
    app_id=$(sway_window "$title" | cut -f 2)
    [ "$app_id" = "$name" ] && pass "Wayland: the window of $name names its entry" ||
      fail "Wayland: the window of $name has the app_id \"$app_id\", not \"$name\""
    stop_app
  done
else
  echo "skipped the Wayland half: sway, swaymsg, grim, wtype or jq is not installed"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
