#!/usr/bin/env bash
# Both programs started where there is no display to open (no DISPLAY, an X
# server that does not answer, a Wayland session without X or without Qt's
# Wayland plugin): "/P" needs none and ends with status 0, also after Qt's
# own options; everything that would show a window says why on stderr in one
# line, without Qt's lines, and ends with status 1, never with Qt's abort; a
# screen-saver host's request says that it needs an X screen-saver host;
# -h, --help and --version answer on stdout with status 0. The settings file
# stays as it was.
#
#   no_display_test.sh PENDARA_SCR PENDARA_INI PENDARA_FIGURE VERSION QT_PLATFORM_PLUGINS
#
# QT_PLATFORM_PLUGINS: the folder of Qt's platform plugins (libqxcb.so ...).
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: no_display_test.sh PENDARA_SCR PENDARA_INI PENDARA_FIGURE VERSION QT_PLATFORM_PLUGINS" >&2
  exit 2
fi
scr=$1 ini=$2 figure=$(cd "$(dirname "$3")" && pwd)/$(basename "$3") version=$4 platforms=$5

work=$(mktemp -d)
refusing_pid=""
cleanup() {
  [ -n "$refusing_pid" ] && kill "$refusing_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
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
: >"$work/err.log"
# The launchers' names, as the install makes them.
mkdir "$work/bin"
ln -s "$saver" "$work/bin/pendara-saver"
ln -s "$figure" "$work/bin/pendara"
# Both programs where Qt has every plugin but the Wayland platform's: a
# qt.conf beside them names a plugin folder without it.
plain=$work/no-wayland
mkdir -p "$plain/plugins/platforms"
for entry in "$(dirname "$platforms")"/*; do
  [ "$entry" = "$platforms" ] || ln -s "$entry" "$plain/plugins/"
done
for plugin in "$platforms"/*; do
  case $(basename "$plugin") in *wayland*) ;; *) ln -s "$plugin" "$plain/plugins/platforms/" ;; esac
done
printf '[Paths]\nPlugins=%s\n' "$plain/plugins" >"$plain/qt.conf"
cp "$scr" "$figure" "$plain/"
# An X server that refuses the program: it asks for a cookie the program
# lacks. Xlib says so on stderr itself, past Qt's messages.
refusing_x=""
if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
  mkdir "$work/refusing"
  xauth -f "$work/refusing/cookie" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" 2>/dev/null
  exec 3>"$work/refusing/display"
  Xvfb -displayfd 3 -auth "$work/refusing/cookie" -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
  refusing_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/refusing/display" ] && break; sleep 0.1; done
  [ -s "$work/refusing/display" ] && refusing_x=":$(cat "$work/refusing/display")"
fi
[ -n "$refusing_x" ] || echo "skipped the X server that refuses the program: Xvfb or xauth is missing, or it did not start"
listing=$(ls -A "$work")

# An X display number that nothing listens on, and a Wayland socket name
# that does not exist.
absent_x=":$((RANDOM % 1000 + 5000))"
absent_wayland="wayland-pendara-absent-$$"

cannot_open="cannot open a display"
needs_x_host="X screen-saver host"
bad_id="needs the ID of a window"
no_wayland_plugin="Qt's Wayland platform plugin is missing: install qt6-wayland, or start the program with QT_QPA_PLATFORM=xcb under Xwayland"

# name | environment (VAR=value, space separated; "-" for none) | program | arguments | status | what stderr says
while IFS='|' read -r name environment program arguments status said; do
  [ -n "$name" ] || continue
  case $environment in *"DISPLAY= "*|*"DISPLAY=") continue ;; esac  # no such server here
  # Also nothing of the session this test runs in picks Qt's platform.
  env_args=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XSCREENSAVER_WINDOW -u XDG_SESSION_TYPE
    -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_RUNTIME_DIR="$runtime")
  if [ "$environment" != - ]; then
    read -ra extra <<<"$environment"
    env_args+=("${extra[@]}")
  fi
  case $program in
    saver) exe=$saver ;;
    figure) exe=$figure ;;
    saver_without_wayland) exe=$plain/$(basename "$scr") ;;
    figure_without_wayland) exe=$plain/$(basename "$figure") ;;
  esac
  read -ra args <<<"$arguments"
  got=0
  timeout 30 env "${env_args[@]}" "$exe" "${args[@]}" >"$work/out.log" 2>"$work/err.log" || got=$?
  message=$(cat "$work/out.log" "$work/err.log")
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status: $message"
  [ -s "$work/out.log" ] && fail "$name: wrote to stdout: $message"
  if [ -n "$said" ] && ! grep -qF "$said" "$work/err.log"; then fail "$name: stderr does not say \"$said\": $message"; fi
  if [ -z "$said" ] && [ -s "$work/err.log" ]; then fail "$name: said something: $message"; fi
  # The one message is all: none of Qt's lines about its plugins before it.
  if [ -n "$said" ] && [ "$(wc -l <"$work/err.log")" -ne 1 ]; then fail "$name: more than one line: $message"; fi
  if [ "$said" != "$no_wayland_plugin" ] && grep -q qt6-wayland "$work/err.log"; then
    fail "$name: blames Qt's Wayland plugin: $message"
  fi
  if grep -qE 'Sanitizer|runtime error:' "$work/err.log"; then fail "$name: a sanitizer reported: $message"; fi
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
x_server_that_refuses|DISPLAY=$refusing_x XAUTHORITY=$work/refusing/none|saver|/C|1|$cannot_open
drawing_program_refused_by_the_x_server|DISPLAY=$refusing_x XAUTHORITY=$work/refusing/none|figure||1|$cannot_open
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
help_only_as_the_first_argument|-|saver|/C --help|1|$cannot_open
short_help_only_as_the_first_argument|-|saver|/C -h|1|$cannot_open
qt_options_before_the_preview|DISPLAY=$absent_x|saver|-display $absent_x --platform xcb -style fusion /P|0|
qt_option_before_a_host_request|-|saver|-display $absent_x -root|1|$needs_x_host
wayland_session_without_the_plugin|WAYLAND_DISPLAY=$absent_wayland|saver_without_wayland|/S|1|$no_wayland_plugin
wayland_asked_for_without_the_plugin|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$absent_wayland|saver_without_wayland|/C|1|$no_wayland_plugin
drawing_program_without_the_plugin|WAYLAND_DISPLAY=$absent_wayland|figure_without_wayland||1|$no_wayland_plugin
x_asked_for_without_the_wayland_plugin|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=$absent_wayland|saver_without_wayland|/S|1|$cannot_open
wayland_session_whose_compositor_is_absent|WAYLAND_DISPLAY=$absent_wayland|saver|/S|1|$cannot_open
ROWS

# --help and --version as the first argument, without a display: the first
# line of stdout, nothing on stderr, status 0. The name is the one the
# program was started under.
#   name | program | arguments | first line of stdout
while IFS='|' read -r name program arguments first; do
  [ -n "$name" ] || continue
  case $program in
    saver) exe=$saver ;;
    figure) exe=$figure ;;
    *) exe=$work/bin/$program ;;
  esac
  read -ra args <<<"$arguments"
  got=0
  timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" "$exe" "${args[@]}" \
    >"$work/out.log" 2>"$work/err.log" || got=$?
  message=$(cat "$work/out.log" "$work/err.log")
  [ "$got" -eq 0 ] || fail "$name: status $got: $message"
  [ "$(head -n 1 "$work/out.log")" = "$first" ] || fail "$name: the first line is not \"$first\": $message"
  [ -s "$work/err.log" ] && fail "$name: said something on stderr: $message"
  case $arguments in
    --version*) [ "$(wc -l <"$work/out.log")" -eq 1 ] || fail "$name: more than the version: $message" ;;
  esac
  [ "$(cksum <"$settings")" = "$before" ] || fail "$name: the settings file changed"
  [ "$(ls -A "$work")" = "$listing" ] || fail "$name: files appeared: $(ls -A "$work" | tr '\n' ' ')"
done <<ROWS
saver_help|saver|--help|Usage: $(basename "$saver") [/S | /C | /P]
saver_version|saver|--version|$(basename "$saver") $version
saver_version_before_a_switch|saver|--version /C|$(basename "$saver") $version
saver_launcher_help|pendara-saver|--help|Usage: pendara-saver [/S | /C | /P]
saver_short_help|pendara-saver|-h|Usage: pendara-saver [/S | /C | /P]
saver_launcher_version|pendara-saver|--version|pendara-saver $version
figure_help|figure|--help|Usage: $(basename "$figure")
figure_version|figure|--version|$(basename "$figure") $version
figure_launcher_help|pendara|--help|Usage: pendara
figure_short_help|pendara|-h|Usage: pendara
figure_launcher_version|pendara|--version|pendara $version
ROWS

# What the saver's help says: every switch, the settings file beside the
# program and the rule of the user's copy.
help=$(env -u DISPLAY "$saver" --help 2>&1)
for said in /S /C /P "-root" "-window-id ID" "$settings" '${XDG_CONFIG_HOME:-~/.config}/pendara/Pendara.ini'; do
  grep -qF -- "$said" <<<"$help" || fail "the saver's help does not name $said: $help"
done
# The drawing program's: no option but help and the version.
options=$(env -u DISPLAY "$figure" --help 2>&1 | grep -oE '(^|[[:space:]])--?[a-z][a-z-]*' | tr -d ' ' | sort -u | tr '\n' ' ')
[ "$options" = "$(printf '%s\n' -h --help --version | sort -u | tr '\n' ' ')" ] ||
  fail "the drawing program's help names the options $options"

# An answer that stdout does not take is a failure, said on stderr.
for exe in "$saver" "$figure"; do
  got=0
  env -u DISPLAY "$exe" --version >/dev/full 2>"$work/err.log" || got=$?
  [ "$got" -eq 1 ] && grep -q "cannot write" "$work/err.log" ||
    fail "$(basename "$exe") --version on a full disk: status $got, $(cat "$work/err.log")"
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
