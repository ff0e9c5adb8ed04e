#!/usr/bin/env bash
# Installs the build the ways people do and checks each install: staged for
# a package (DESTDIR, prefix /usr), into a prefix of a user's, and into a
# prefix whose path needs quoting in a menu entry. Every file and link must
# be in place, recorded, and under the stage only once; the settings file
# must lie in the sysconfdir of the prefix (/etc for /usr) with a link to it
# beside the saver; the menu entries must start the launchers; a second
# install keeps the settings, and one over an earlier install takes over
# the plain settings file that install left beside the saver; and the
# uninstall takes away every file and link, and nothing else.
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
uninstall=$(cd "$(dirname "$0")/.." && pwd)/packaging/uninstall.cmake
work=$(mktemp -d)
# shellcheck source=install_records_lib.sh
. "$(dirname "$0")/install_records_lib.sh"
keep_install_records "$build" "$work/records"
trap 'restore_install_records; rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL ($label): $*"; fail=1; }

# What every install holds, relative to its prefix.
expected=(
  "lib/pendara/Pendara'" lib/pendara/Pendara.scr
  bin/pendara bin/pendara-saver libexec/xscreensaver/pendara-saver
  share/applications/pendara.desktop share/applications/pendara-saver-settings.desktop
  share/xscreensaver/config/pendara-saver.xml
  share/man/man6/pendara.6.gz share/man/man6/pendara-saver.6.gz
  share/metainfo/org.example.pendara.metainfo.xml
  share/doc/pendara/copyright share/doc/pendara/changelog.gz
  share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/pendara.png
  share/icons/hicolor/scalable/apps/pendara.svg
  share/pendara/translations/pendara_ja.qm
)
# Links, each LINK:TARGET: the launchers and xscreensaver's hack.
links=(
  "bin/pendara:lib/pendara/Pendara'"
  "bin/pendara-saver:lib/pendara/Pendara.scr"
  "libexec/xscreensaver/pendara-saver:lib/pendara/Pendara.scr"
)

# install_to ROOT PREFIX: an install with DESTDIR=ROOT (empty: none). The
# build folder holds one set of install records, which another test's
# install may overwrite meanwhile: they are copied at once and the install
# is repeated until the copies are this install's.
install_to() {
  local try
  for try in 1 2 3 4 5; do
    DESTDIR=$1 cmake --install "$build" --prefix "$2" > "$work/install.log" 2>&1 ||
      { cat "$work/install.log"; bad "the install failed"; return 1; }
    cp "$build/install_manifest.txt" "$work/manifest"
    cp "$build/installed_files.txt" "$work/installed"
    if ! grep -q -v -F -e "$2/" -e "$settings" "$work/manifest" &&
       ! grep -q -v -F -e "$1$2/" -e "$1$settings" "$work/installed"; then
      return 0
    fi
    sleep 1
  done
  bad "the install records never were this install's"
}

# The Exec line of a menu entry as the words a launcher runs: the string
# escapes of the entry format, its shell-like quoting, then "%%" for "%".
exec_words() {
  local value i
  value=$(sed -n 's/^Exec=//p' "$1")
  value=${value//\\\\/\\}
  eval "words=($value)"
  for i in "${!words[@]}"; do words[i]=${words[i]//%%/%}; done
}

# check_install ROOT PREFIX EXEC: EXEC is "name" where the menu entries
# should name the launchers, "path" where they need the full path. The
# settings file is $settings, and lib/pendara/Pendara.ini a link holding
# $settings_link.
check_install() {
  local root=$1 prefix=$2 how=$3 top=$1$2 f l
  for f in "${expected[@]}"; do [ -e "$top/$f" ] || bad "missing $f"; done
  [ -f "$root$settings" ] && [ ! -L "$root$settings" ] || bad "no settings file $settings"
  local ini=$top/lib/pendara/Pendara.ini
  [ -L "$ini" ] && [ "$(readlink "$ini")" = "$settings_link" ] ||
    bad "lib/pendara/Pendara.ini is not a link to $settings_link: $(ls -l "$ini" 2>&1)"
  for l in "${links[@]}"; do
    local link=$top/${l%%:*} target=$top/${l#*:}
    if [ ! -L "$link" ] || [ ! "$link" -ef "$target" ]; then
      bad "${l%%:*} does not lead to ${l#*:}"
    elif [[ $(readlink "$link") == /* ]]; then
      bad "${l%%:*} is an absolute link: it breaks where a staged install lands"
    fi
  done

  # Every file and link is recorded: the manifest without DESTDIR, the
  # uninstall's list with it; nothing lies outside the prefix.
  find "$work/root" ! -type d | sort > "$work/on-disk"
  sort "$work/installed" > "$work/installed-sorted"
  diff -u "$work/installed-sorted" "$work/on-disk" > "$work/diff" ||
    { bad "files on disk and the uninstall's list differ:"; cat "$work/diff"; }
  sed "s|^|$root|" "$work/manifest" | sort | diff -u - "$work/on-disk" > "$work/diff" ||
    { bad "files on disk and install_manifest.txt differ:"; cat "$work/diff"; }
  if grep -v -F -e "$top/" -e "$root$settings" "$work/on-disk"; then bad "files outside $top (above)"; fi

  local entry program
  for entry in pendara:pendara pendara-saver-settings:pendara-saver; do
    program=${entry#*:}
    local file=$top/share/applications/${entry%%:*}.desktop
    exec_words "$file"
    if [ "$how" = name ]; then
      [ "${words[0]}" = "$program" ] || bad "${file##*/} runs '${words[0]}', not $program"
    else
      [ "${words[0]}" = "$prefix/bin/$program" ] || bad "${file##*/} runs '${words[0]}', not $prefix/bin/$program"
      [ -x "$root${words[0]}" ] || bad "${file##*/}: '${words[0]}' does not start"
    fi
  done
  exec_words "$top/share/applications/pendara-saver-settings.desktop"
  [ "${words[*]:1}" = "/C" ] || bad "the settings entry does not open the dialog: '${words[*]:1}'"
  grep -qx 'Name=Lissajous Curves' "$top/share/applications/pendara.desktop" || bad "English menu name"
  grep -qx 'Name\[ja\]=リサージュ曲線' "$top/share/applications/pendara.desktop" || bad "Japanese menu name"
  grep -qx 'Name\[ja\]=リサージュ曲線 スクリーンセーバー設定' "$top/share/applications/pendara-saver-settings.desktop" ||
    bad "Japanese name of the settings entry"
  desktop-file-validate "$top"/share/applications/*.desktop || bad "desktop-file-validate"
}

# check_uninstall ROOT PREFIX: the uninstall step (what the "uninstall"
# target runs, here on this install's own list) leaves no file and no link
# of ours, the programs' folder is gone, and a file of someone else's stays.
check_uninstall() {
  local top=$1$2
  cmake -DINSTALLED="$work/installed" -P "$uninstall" > "$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; bad "uninstall failed"; return; }
  local left
  left=$(find "$work/root" ! -type d ! -path "$top/share/applications/other.desktop")
  [ -z "$left" ] || bad "left after uninstall: $left"
  [ ! -e "$top/lib/pendara" ] || bad "the programs' folder is left"
  [ ! -e "$1${settings%/*}" ] || bad "the settings' folder is left"
  [ -e "$top/share/applications/other.desktop" ] || bad "uninstall removed another program's file"
}

command -v desktop-file-validate > /dev/null || { echo "desktop-file-validate is not installed (desktop-file-utils)"; exit 1; }

# --- staged for a package, under prefixes on the standard PATH and one in
# /opt; the settings where GNUInstallDirs puts the sysconfdir of each, the
# link absolute where they lie outside the prefix ---
# prefix | how the menu entries start the launchers | settings | the link's target
while IFS='|' read -r prefix exec settings settings_link; do
  label="DESTDIR=stage, prefix $prefix"
  mkdir -p "$work/root"
  stage=$work/root/stage
  install_to "$stage" "$prefix"
  check_install "$stage" "$prefix" "$exec"
  [ ! -e "$stage$stage" ] || bad "DESTDIR applied twice"
  mkdir -p "$stage$prefix/share/applications" && touch "$stage$prefix/share/applications/other.desktop"
  check_uninstall "$stage" "$prefix"
  rm -rf "$work/root"
done <<'ROWS'
/usr|name|/etc/pendara/Pendara.ini|/etc/pendara/Pendara.ini
/usr/local|name|/usr/local/etc/pendara/Pendara.ini|../../etc/pendara/Pendara.ini
/opt/lissajous|path|/etc/opt/lissajous/pendara/Pendara.ini|/etc/opt/lissajous/pendara/Pendara.ini
ROWS

# --- staged with a DESTDIR relative to where the install runs: the list
# names the files where they are, so that an uninstall run elsewhere (the
# target runs in the build folder) finds them ---
label="DESTDIR relative"
settings=/etc/pendara/Pendara.ini
mkdir -p "$work/root"
(cd "$work/root" && DESTDIR=stage cmake --install "$build" --prefix /usr) > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; bad "the install failed"; }
cp "$build/installed_files.txt" "$work/installed"
if grep -q -v -F -e "$work/root/stage/usr/" -e "$work/root/stage$settings" "$work/installed"; then
  bad "the uninstall's list does not name the files where they are: $(grep -v -F -e "$work/root/stage/usr/" \
    -e "$work/root/stage$settings" "$work/installed" | head -n 1)"
fi
mkdir -p "$work/root/stage/usr/share/applications" && touch "$work/root/stage/usr/share/applications/other.desktop"
pushd / > /dev/null
check_uninstall "$work/root/stage" /usr
popd > /dev/null
rm -rf "$work/root"

# --- a user's prefix, installed twice, and one that needs quoting ---
for prefix in "$work/root/home/.local" "$work/root/my apps \$HOME 100%"; do
  label="prefix $prefix"
  settings=$prefix/etc/pendara/Pendara.ini settings_link=../../etc/pendara/Pendara.ini
  mkdir -p "$work/root"
  install_to "" "$prefix"
  check_install "" "$prefix" path
  if command -v identify > /dev/null; then
    for size in 16 32 256; do
      got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/pendara.png")
      [ "$got" = "${size}x${size}" ] || bad "icon ${size}: $got"
    done
  fi
  # A second install keeps the settings the user saved (through the link),
  # and still records them.
  printf '[Data]\r\nM=7\r\n' > "$prefix/lib/pendara/Pendara.ini"
  install_to "" "$prefix"
  [ "$(cat "$settings")" = "$(printf '[Data]\r\nM=7\r')" ] || bad "the settings file was overwritten"
  check_install "" "$prefix" path
  mkdir -p "$prefix/share/applications" && touch "$prefix/share/applications/other.desktop"
  check_uninstall "" "$prefix"
  rm -rf "$work/root"
done

# --- over an earlier install, which kept the settings as a plain file beside
# the saver: they become the settings file, and the link takes their place ---
prefix=$work/root/home/.local
label="over an earlier install, prefix $prefix"
settings=$prefix/etc/pendara/Pendara.ini settings_link=../../etc/pendara/Pendara.ini
mkdir -p "$prefix/lib/pendara"
printf '[Data]\r\nM=5\r\n' > "$prefix/lib/pendara/Pendara.ini"
install_to "" "$prefix"
[ "$(cat "$settings" 2>&1)" = "$(printf '[Data]\r\nM=5\r')" ] || bad "the earlier settings are not the settings file"
check_install "" "$prefix" path
rm -rf "$work/root"

[ $fail = 0 ] && echo "install: all files in place, recorded and removed"
exit $fail
