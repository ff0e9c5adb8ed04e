#!/bin/bash
# Both programs' windows as a screen reader reads them (accessibility_tree.py),
# on an Xvfb and a session bus of the test's own with AT-SPI's bus on it.
#
#   accessibility_test.sh FIGURE_PROGRAM SAVER_PROGRAM THEME LANGUAGE
#
# THEME: qt (Qt's own) or gtk (the GTK platform theme, GNOME's dark style);
# LANGUAGE: en or ja, the locale the programs run in. Exit 77: skipped.
set -uo pipefail
figure=${1:?usage: accessibility_test.sh FIGURE SAVER THEME LANGUAGE}
saver=${2:?}
theme=${3:?}
language=${4:?}
here=$(dirname "$0")

work=$(mktemp -d)
# shellcheck source=display_lib.sh
. "$here/display_lib.sh"
skip_without_test_display
launcher=/usr/libexec/at-spi-bus-launcher
for needed in /usr/bin/python3 dbus-run-session xdotool "$launcher"; do
  command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_own_xvfb 1280x1024x24

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset LC_ALL LC_MESSAGES LANGUAGE
case $language in
  ja)
    # The locale as a Japanese system has it, made here where the system
    # has none (Qt takes the language from LANG either way).
    mkdir "$work/locales"
    if localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" >/dev/null 2>&1; then
      export LOCPATH=$work/locales
    fi
    export LANG=ja_JP.UTF-8 ;;
  *) export LANG=C.UTF-8 ;;
esac
case $theme in
  gtk)
    [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ] ||
      ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1 ||
      { echo "skipped: qt6-gtk-platformtheme is not installed"; exit 77; }
    export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark ;;
  *) unset QT_QPA_PLATFORMTHEME ;;
esac

dbus-run-session -- bash -c '
  "$1" --launch-immediately &
  launcher=$!
  /usr/bin/python3 "$2" "$3" "$4" "$5"
  status=$?
  kill "$launcher"
  exit $status' - "$launcher" "$here/accessibility_tree.py" "$figure" "$saver" "$language" 2>"$work/err.log"
status=$?
[ $status = 0 ] || grep -v -E 'dbus-daemon|SpiRegistry|AT-SPI|dbind' "$work/err.log" | tail -n 20
exit $status
