#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file is
# where it belongs, that the desktop entries are valid, and that a second
# install keeps the user's settings file.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
app="$prefix/lib/pendara"
fail=0
expect() { [ -e "$1" ] || { echo "missing: ${1#"$prefix"/}"; fail=1; }; }
expect "$app/Pendara'"
expect "$app/Pendara.scr"
expect "$app/Pendara.ini"
expect "$prefix/share/applications/pendara.desktop"
expect "$prefix/share/applications/pendara-saver-settings.desktop"
expect "$prefix/share/xscreensaver/config/pendara.xml"
for size in 16 32 48 64 128 256; do
  expect "$prefix/share/icons/hicolor/${size}x${size}/apps/pendara.png"
done
[ "$(readlink -f "$prefix/bin/pendara")" = "$(readlink -f "$app/Pendara'")" ] || { echo "bin/pendara does not lead to Pendara'"; fail=1; }
[ "$(readlink -f "$prefix/bin/pendara-saver")" = "$(readlink -f "$app/Pendara.scr")" ] || { echo "bin/pendara-saver does not lead to Pendara.scr"; fail=1; }
grep -qx 'Name=リサージュ曲線' "$prefix/share/applications/pendara.desktop" || { echo "the drawing program's menu name is wrong"; fail=1; }

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix"/share/applications/*.desktop || fail=1
else
  echo "desktop-file-validate is not installed (desktop-file-utils)"; fail=1
fi
if command -v identify > /dev/null; then
  for size in 16 32 256; do
    got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/pendara.png")
    [ "$got" = "${size}x${size}" ] || { echo "icon ${size}: $got"; fail=1; }
  done
fi

# A second install keeps the settings the user saved.
printf '[Data]\r\nM=7\r\n' > "$app/Pendara.ini"
cmake --install "$build" --prefix "$prefix" > /dev/null
[ "$(cat "$app/Pendara.ini")" = "$(printf '[Data]\r\nM=7\r')" ] || { echo "the settings file was overwritten"; fail=1; }

[ $fail = 0 ] && echo "install: all files in place"
exit $fail
