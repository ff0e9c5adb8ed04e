#!/usr/bin/env bash
# A system-wide install used by an ordinary user: the installed Pendara.ini
# lies in a folder the user cannot write. The dialog's OK leaves it byte for
# byte and writes the user's own copy; the next dialog and the saver's
# start-up read that copy; where no copy can be made, OK says so and the
# installed file stays as it was. The installed Pendara.ini is the link to
# the settings in the prefix's etc/; root's OK replaces the file it names
# and leaves the link and the programs' folder as they are.
#
#   system_install_test.sh BUILD_DIR OK_HELPER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: system_install_test.sh BUILD_DIR OK_HELPER" >&2; exit 2; }
build=$1
helper=$2

# shellcheck source=../test_user_lib.sh
. "$(dirname "$0")/../test_user_lib.sh"

work=$(mktemp -d)
# shellcheck source=../install_records_lib.sh
. "$(dirname "$0")/../install_records_lib.sh"
keep_install_records "$build" "$work/records"
cleanup() { restore_install_records; chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
chmod 0755 "$work"
fail=0
check() { # MESSAGE COMMAND...
  local message=$1; shift
  "$@" || { echo "FAILED: $message"; fail=1; }
}

cmake --install "$build" --prefix "$work/prefix" > /dev/null
scr=$(find "$work/prefix" -name Pendara.scr -type f | head -n 1)
[ -n "$scr" ] || { echo "FAILED: no Pendara.scr installed"; exit 1; }
app=$(dirname "$scr")
ini=$app/Pendara.ini
[ -f "$ini" ] || { echo "FAILED: no Pendara.ini beside $scr"; exit 1; }
settings=$work/prefix/etc/pendara/Pendara.ini
[ -L "$ini" ] && [ "$ini" -ef "$settings" ] || { echo "FAILED: $ini is not a link to $settings"; exit 1; }
# Comments and a section of its own show that the copy keeps them.
printf '; installed by the system\r\n[Data]\r\nM=6\r\nN=8\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n[Site]\r\nK=1\r\n' > "$ini"
mkdir "$work/bin"
cp "$helper" "$work/bin/ok_helper"

# What OK makes of the installed file where it may write it.
mkdir "$work/expected"
cp "$ini" "$work/expected/Pendara.ini"
"$work/bin/ok_helper" "$work/expected" ok 2.5 3 -8 8.5 2 3 > /dev/null
expected=$work/expected/Pendara.ini

# The install is out of the user's reach: root's under root, read-only otherwise.
if [ "$(id -u)" -eq 0 ]; then
  chown -R root:root "$work/prefix"
  chmod -R go-w "$work/prefix"
else
  chmod a-w "$ini" "$app"
fi
before=$(sha256sum < "$ini")

home=$(test_user_dir "$work")
as_user() { as_test_user env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" "$@"; }
copy=$home/.config/pendara/Pendara.ini

# OK: the user's copy.
out=$(as_user "$work/bin/ok_helper" "$app" ok 2.5 3 -8 8.5 2 3 2>&1) || { echo "FAILED: OK: $out"; fail=1; }
check "the installed file changed" [ "$(sha256sum < "$ini")" = "$before" ]
check "no user copy at $copy" [ -f "$copy" ]
check "the user copy is not the installed file with the six values" cmp -s "$copy" "$expected"
check "OK named another file: $out" [ "$(echo "$out" | tail -n 1)" = "$copy" ]

# A second dialog shows what the first wrote, from the copy.
shown=$(as_user "$work/bin/ok_helper" "$app" show 2>&1 | tr '\n' ' ')
check "the second dialog shows: $shown" [ "$shown" = "2.5 3 -8 8.5 2 3 $copy " ]

# The start-up reads the copy; the installed saver itself ends at once on /P.
started=$(as_user "$work/bin/ok_helper" "$app" startup 2>&1 | tr '\n' ' ')
check "the start-up read: $started" [ "$started" = "0.05 3 2.5 -8 8 6 $copy " ]
check "the installed Pendara.scr /P" as_user env QT_QPA_PLATFORM=offscreen timeout 20 "$scr" /P

# Where no copy can be made (a file where its folder should be), OK says so
# and names the copy; nothing changes.
home2=$(test_user_dir "$work")
as_test_user touch "$home2/.config"
status=0
out=$(as_test_user env -u XDG_CONFIG_HOME HOME="$home2" XDG_RUNTIME_DIR="$home2" \
  "$work/bin/ok_helper" "$app" ok 7 7 7 7 1 1 2>&1) || status=$?
check "OK without a place for the copy ended with status $status" [ "$status" -eq 3 ]
check "the message names the copy: $out" grep -q "$home2/.config/pendara/Pendara.ini" <<< "$out"
check "the message gives the reason: $out" grep -q "Not a directory" <<< "$out"
check "the installed file changed" [ "$(sha256sum < "$ini")" = "$before" ]
check "the first user's copy changed" cmp -s "$copy" "$expected"

# Root's OK, where root may write the settings: into the file the link
# names, which keeps its owner and mode; the link, the programs' folder and
# the users' copies stay as they are, and root gets no copy of its own.
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/expected-root"
  cp "$settings" "$work/expected-root/Pendara.ini"
  "$work/bin/ok_helper" "$work/expected-root" ok 4 5 6 7 1 1 > /dev/null
  link_before=$(readlink "$ini")
  app_before=$(ls -la "$app")
  settings_state() { stat -c '%U:%G %a' "$settings"; ls -A "$(dirname "$settings")"; }
  state_before=$(settings_state)
  root_home=$(mktemp -d "$work/root-home.XXXXXX")
  root_runtime=$(mktemp -d "$work/root-runtime.XXXXXX")
  out=$(env -u XDG_CONFIG_HOME HOME="$root_home" XDG_RUNTIME_DIR="$root_runtime" \
    "$work/bin/ok_helper" "$app" ok 4 5 6 7 1 1 2>&1) || { echo "FAILED: root's OK: $out"; fail=1; }
  check "root's OK did not write the settings file" cmp -s "$settings" "$work/expected-root/Pendara.ini"
  check "root's OK replaced the link: $(ls -l "$ini")" [ -L "$ini" ] && [ "$(readlink "$ini")" = "$link_before" ]
  check "root's OK changed the programs' folder: $(ls -la "$app")" [ "$(ls -la "$app")" = "$app_before" ]
  check "root's OK left the settings as: $(settings_state)" [ "$(settings_state)" = "$state_before" ]
  check "root's OK made a copy of its own: $(ls -A "$root_home")" [ -z "$(ls -A "$root_home")" ]
  check "root's OK changed the user's copy" cmp -s "$copy" "$expected"
fi

exit $fail
