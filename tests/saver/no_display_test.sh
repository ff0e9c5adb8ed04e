#!/usr/bin/env bash
# Both programs started where there is no display to open (no DISPLAY, an X
# server that does not answer, a Wayland session without X): "/P" needs none
# and ends with status 0; everything that would show a window says why on
# stderr and ends with status 1, never with Qt's abort; a screen-saver
# host's request says that it needs an X screen-saver host. The settings
# file stays as it was.
#
#   no_display_test.sh PENDARA_SCR PENDARA_INI PENDARA_FIGURE
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: no_display_test.sh PENDARA_SCR PENDARA_INI PENDARA_FIGURE" >&2
  exit 2
fi
scr=$1 ini=$2 figure=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cp "$scr" "$ini" "$work/"
saver=$work/$(basename "$scr")
settings=$work/Pendara.ini
before=$(cksum <"$settings")
runtime=$work/runtime
mkdir -m 0700 "$runtime"
: >"$work/out.log"
listing=$(ls -A "$work")

# An X display number that nothing listens on, and a Wayland socket name
# that does not exist.
absent_x=":$((RANDOM % 1000 + 5000))"
absent_wayland="wayland-pendara-absent-$$"

cannot_open="cannot open a display"
needs_x_host="X screen-saver host"
bad_id="needs the ID of a window"

# name | environment (VAR=value, space separated; "-" for none) | program | arguments | status | what stderr says
while IFS='|' read -r name environment program arguments status said; do
  [ -n "$name" ] || continue
  env_args=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XSCREENSAVER_WINDOW XDG_RUNTIME_DIR="$runtime")
  if [ "$environment" != - ]; then
    read -ra extra <<<"$environment"
    env_args+=("${extra[@]}")
  fi
  exe=$saver
  [ "$program" = figure ] && exe=$figure
  read -ra args <<<"$arguments"
  got=0
  timeout 30 env "${env_args[@]}" "$exe" "${args[@]}" >"$work/out.log" 2>&1 || got=$?
  message=$(cat "$work/out.log")
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status: $message"
  if [ -n "$said" ] && ! grep -q "$said" "$work/out.log"; then fail "$name: stderr does not say \"$said\": $message"; fi
  if [ -z "$said" ] && [ -s "$work/out.log" ]; then fail "$name: said something: $message"; fi
  if grep -qE 'Sanitizer|runtime error:' "$work/out.log"; then fail "$name: a sanitizer reported: $message"; fi
  [ "$(cksum <"$settings")" = "$before" ] || fail "$name: the settings file changed"
  [ "$(ls -A "$work")" = "$listing" ] || fail "$name: files appeared: $(ls -A "$work" | tr '\n' ' ')"
done <<ROWS
preview|-|saver|/P|0|
preview_with_a_handle|-|saver|/p 123|0|
preview_with_an_absent_x_server|DISPLAY=$absent_x|saver|/P|0|
saver|-|saver|/S|1|$cannot_open
settings|-|saver|/C|1|$cannot_open
empty_command_line|-|saver||1|$cannot_open
x_server_that_does_not_answer|DISPLAY=$absent_x|saver|/S|1|$cannot_open
wayland_compositor_absent|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$absent_wayland|saver|/C|1|$cannot_open
root_without_x|-|saver|-root|1|$needs_x_host
window_id_without_x|-|saver|--window-id 0x400001|1|$needs_x_host
host_variable_without_x|XSCREENSAVER_WINDOW=0x400001|saver||1|$needs_x_host
root_in_a_wayland_session|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$absent_wayland|saver|-root|1|$needs_x_host
root_with_an_absent_x_server|DISPLAY=$absent_x|saver|-root|1|$cannot_open
window_id_missing|-|saver|-window-id|1|$bad_id
window_id_not_a_number|DISPLAY=$absent_x|saver|-fps -window-id zz|1|$bad_id
drawing_program|-|figure||1|$cannot_open
drawing_program_absent_x_server|DISPLAY=$absent_x|figure||1|$cannot_open
ROWS

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
