#!/usr/bin/env bash
# xscreensaver's settings program finds a hack's description as
# config/<command>.xml, <command> being the first word of the hack's line in
# "programs:". Stages an install under /usr and looks the saver up the same
# way from the line its manual tells users to add; the description must be
# the saver's, in the form xscreensaver reads (the schema beside this file,
# which the descriptions xscreensaver ships pass too), and the command must
# be the saver in xscreensaver's folder of hacks.
#
#   xscreensaver_config_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
schema=$here/xscreensaver_hack.xsd
work=$(mktemp -d)
# shellcheck source=../install_records_lib.sh
. "$here/../install_records_lib.sh"
keep_install_records "$build" "$work/records"
trap 'restore_install_records; rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
command -v xmllint > /dev/null || { echo "xmllint is not installed (libxml2-utils)"; exit 1; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

# The schema describes what xscreensaver itself ships.
shipped=(/usr/share/xscreensaver/config/*.xml)
if [ -e "${shipped[0]}" ]; then
  xmllint --noout --schema "$schema" "${shipped[@]}" 2> "$work/shipped.log" ||
    { bad "the schema refuses xscreensaver's own descriptions:"; grep -v validates "$work/shipped.log"; }
fi

# "Pendara" pendara-saver --root: label, command, arguments.
programs_line='"Pendara"  pendara-saver --root'
read -r -a words <<< "${programs_line#\"*\"}"
command=${words[0]} args=${words[*]:1}
xml=$stage/usr/share/xscreensaver/config/$command.xml
if [ ! -f "$xml" ]; then
  bad "no description at config/$command.xml"
else
  xmllint --noout --schema "$schema" "$xml" 2> "$work/xml.log" || { bad "the description is not in xscreensaver's form:"; cat "$work/xml.log"; }
  field() { xmllint --xpath "string($1)" "$xml"; }
  [ "$(field /screensaver/@name)" = "$command" ] || bad "name=\"$(field /screensaver/@name)\" is not the command $command"
  [ "$(field /screensaver/@_label)" = Pendara ] || bad "_label is \"$(field /screensaver/@_label)\""
  [ "$(field /screensaver/command/@arg)" = "$args" ] || bad "the description starts it with \"$(field /screensaver/command/@arg)\", not $args"
  field /screensaver/_description | grep -q 'Lissajous' || bad "the description does not describe the saver"
  # Where the settings are and how they are changed, for the package's install.
  for told in 'pendara-saver /C' /etc/pendara/Pendara.ini '~/.config/pendara/Pendara.ini'; do
    field /screensaver/_description | grep -qF "$told" || bad "the description does not tell $told"
  done
fi
hack=$stage/usr/libexec/xscreensaver/$command
[ -L "$hack" ] && [ "$hack" -ef "$stage/usr/lib/pendara/Pendara.scr" ] || bad "$command in xscreensaver's hacks does not lead to Pendara.scr"

# A file in the wrong form is caught: no label, and a stray element.
for breakage in 's/ _label="[^"]*"//' 's|<command |<commnd |' 's/ name="[^"]*"/ name="pendara saver"/'; do
  sed "$breakage" "$xml" > "$work/broken.xml"
  if xmllint --noout --schema "$schema" "$work/broken.xml" 2> /dev/null; then bad "the schema takes a description changed by $breakage"; fi
done

[ $fail = 0 ] && echo "xscreensaver: description found for $command and in xscreensaver's form"
exit $fail
