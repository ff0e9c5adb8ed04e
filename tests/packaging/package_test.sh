#!/usr/bin/env bash
# Builds the Debian package from the built programs (cpack into a folder of
# its own) and checks it: the files it installs, the settings as a conffile
# in /etc with the link to them beside the saver, its dependencies, that
# lintian (pedantic) finds no error and no other tag the README does not
# name, that the versions of its changelog and metainfo are the package's,
# that it is reproducible under SOURCE_DATE_EPOCH, that its Installed-Size is
# what its files take, that both programs'
# --version say the package's version, that its manual pages are well-formed and its metainfo draws no hint of
# appstreamcli, and that the packaged saver, unpacked, starts and answers
# /P with status 0. Where it runs as root and no pendara is installed, it
# installs the package, has root change the settings in the dialog
# (OK_HELPER), reinstalls it, installs new defaults over it and purges it.
#
#   package_test.sh BUILD_DIR SOURCE_DIR OK_HELPER
set -euo pipefail
build=$1 source=$2 ok_helper=$3
work=$(mktemp -d)
# shellcheck source=../install_records_lib.sh
. "$(dirname "$0")/../install_records_lib.sh"
keep_install_records "$build" "$work/records"
trap 'restore_install_records; rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli man; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 1; }
done

# The list the uninstall target reads names the last real install; making
# the package (whose staging is no install) leaves it alone.
printf '/opt/an/earlier/install/bin/pendara\n' > "$build/installed_files.txt"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
[ "$(cat "$build/installed_files.txt")" = /opt/an/earlier/install/bin/pendara ] ||
  bad "making the package replaced the list of the last install: $(head -n 2 "$build/installed_files.txt")"
version=$(sed -n 's/^project(pendara VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
deb=$work/out/pendara_${version}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no pendara_${version}_amd64.deb"; ls "$work/out"; exit 1; }

# With SOURCE_DATE_EPOCH the package is reproducible: made again a second
# later, it has the same bytes.
for again in 1 2; do
  SOURCE_DATE_EPOCH=1766397600 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/again$again" \
    > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  sleep 1
done
cmp -s "$work"/again1/*.deb "$work"/again2/*.deb || bad "two packages made with the same SOURCE_DATE_EPOCH differ"

# --- what it installs ---
dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); print $6 }' > "$work/files"
for path in /usr/bin/pendara /usr/bin/pendara-saver \
            "/usr/lib/pendara/Pendara'" /usr/lib/pendara/Pendara.scr /usr/lib/pendara/Pendara.ini \
            /etc/pendara/Pendara.ini \
            /usr/libexec/xscreensaver/pendara-saver /usr/share/xscreensaver/config/pendara-saver.xml \
            /usr/share/applications/pendara.desktop /usr/share/applications/pendara-saver-settings.desktop \
            /usr/share/icons/hicolor/48x48/apps/pendara.png /usr/share/icons/hicolor/256x256/apps/pendara.png \
            /usr/share/icons/hicolor/scalable/apps/pendara.svg /usr/share/pendara/translations/pendara_ja.qm \
            /usr/share/man/man6/pendara.6.gz /usr/share/man/man6/pendara-saver.6.gz \
            /usr/share/metainfo/org.example.pendara.metainfo.xml \
            /usr/share/doc/pendara/copyright /usr/share/doc/pendara/changelog.gz; do
  grep -qxF "$path" "$work/files" || bad "the package lacks $path"
done

# The system's settings: the conffile in /etc, which the saver finds through
# the link beside itself; nothing else is a conffile, and nothing else lies
# in /etc. The package removes the settings' folder on purge.
settings=/etc/pendara/Pendara.ini
link=$(dpkg-deb -c "$deb" | sed -n 's|.* \./usr/lib/pendara/Pendara\.ini -> ||p')
[ "$link" = "$settings" ] || bad "/usr/lib/pendara/Pendara.ini is not a link to $settings: '$link'"
dpkg-deb -I "$deb" conffiles > "$work/conffiles" 2>&1 || bad "the package has no conffiles"
[ "$(cat "$work/conffiles")" = "$settings" ] || bad "the conffiles are not $settings alone: $(cat "$work/conffiles")"
grep -q '^/etc/' "$work/files" &&
  [ "$(grep '^/etc/' "$work/files" | grep -v '/$')" = "$settings" ] || bad "files in /etc other than $settings"
dpkg-deb -I "$deb" postrm 2>/dev/null | grep -q 'purge' || bad "no postrm that acts on purge"

field() { dpkg-deb -f "$deb" "$1"; }
for dependency in fonts-ipafont-gothic libqt6widgets6 libcups2; do
  field Depends | grep -q "\\b$dependency\\b" || bad "Depends lacks $dependency: $(field Depends)"
done
field Recommends | grep -q '\bqt6-wayland\b' || bad "qt6-wayland is not recommended"
[ -n "$(field Description | sed 1d)" ] || bad "no long description"
# Installed-Size as dpkg-gencontrol counts it: each file in KiB, rounded up;
# each folder and link 1 KiB.
size=$(dpkg-deb -c "$deb" | awk '{ if ($1 ~ /^-/) kib += int(($3 + 1023) / 1024); else kib += 1 } END { print kib }')
[ "$(field Installed-Size)" = "$size" ] || bad "Installed-Size is $(field Installed-Size) KiB, the files take $size"

# --- lintian, pedantic: no error; each other tag named in the README ---
lintian --pedantic --display-info --fail-on none "$deb" > "$work/lintian.log" 2>&1 || true
grep '^E: ' "$work/lintian.log" && bad "lintian reports errors"
while read -r tag; do
  grep -qF "$tag" "$source/README.md" || bad "lintian tags $tag, which the README does not name"
done < <(sed -n 's/^[WIP]: [^ ]* \([a-z0-9-]*\).*/\1/p' "$work/lintian.log" | sort -u)

# --- the unpacked package ---
root=$work/root
dpkg-deb -x "$deb" "$root"
docs=$root/usr/share/doc/pendara
[ "$(zcat "$docs/changelog.gz" | sed -n '1s/^pendara (\([^)]*\)).*/\1/p')" = "$version" ] ||
  bad "the changelog's newest entry is not $version"
[ "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$root"/usr/share/metainfo/*.xml)" = "$version" ] ||
  bad "the metainfo's newest release is not $version"
for command in pendara pendara-saver; do
  shown=$("$root/usr/bin/$command" --version 2>&1) || true
  [ "$shown" = "$command $version" ] || bad "$command --version says '$shown', not $version"
done
# Not even a pedantic hint (an upper-case letter in the id is one), and the
# file is named after the id, as software centres look it up.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "${metainfo[@]}" > "$work/appstream.log" 2>&1 ||
  bad "appstreamcli validate failed"
if grep -qE '^[EWIP]: ' "$work/appstream.log"; then bad "appstreamcli validate --pedantic:"; cat "$work/appstream.log"; fi
for file in "${metainfo[@]}"; do
  id=$(xmllint --xpath 'string(/component/id)' "$file")
  [ "${file##*/}" = "$id.metainfo.xml" ] || bad "the metainfo of $id is named ${file##*/}"
done
for page in pendara pendara-saver; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/$page.6.gz" 2>&1 > "$work/$page.txt")
  [ -z "$warnings" ] || bad "man $page: $warnings"
  grep -q "^NAME" "$work/$page.txt" || bad "man $page renders no NAME"
done
# What each page must tell: page | text.
while IFS='|' read -r page text; do
  grep -qF -- "$text" "$work/$page.txt" || bad "man $page does not tell $text"
done <<'ROWS'
pendara|LPDEST
pendara|--version
pendara|EXIT STATUS
pendara-saver|-window-id
pendara-saver|--help
pendara-saver|EXIT STATUS
pendara-saver|swayidle
pendara-saver|/etc/pendara/Pendara.ini
pendara-saver|XDG_CONFIG_HOME
pendara|-h, --help
pendara|絵画
pendara|一時停止
pendara|画質設定
pendara|簡易印刷
pendara|バージョン情報
pendara-saver|-h, --help
pendara-saver|プレビュー
pendara-saver|変化なし
pendara-saver|ENVIRONMENT
pendara-saver|XSCREENSAVER_WINDOW
pendara-saver|WAYLAND_DISPLAY
pendara-saver|QT_QPA_PLATFORM
pendara-saver|HOME
ROWS

# The saver as installed: through its launcher, beside its settings file.
runtime=$work/runtime
mkdir -m 0700 "$runtime"
status=0
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime HOME=$work \
  timeout 30 "$root/usr/bin/pendara-saver" /P > "$work/saver.log" 2>&1 || status=$?
[ "$status" = 0 ] || { bad "the packaged pendara-saver /P ended with $status"; cat "$work/saver.log"; }

# --- installed on this system, where the test may: root, no pendara of
# anyone's installed, its dependencies there. Root's OK in the settings
# dialog writes the conffile through the link; dpkg keeps that change over
# a reinstall and over new packaged defaults, and a purge takes it away. ---
installed=""
installed_note="not installed here"
skip_install() { installed_note="not installed here: $*"; }
dependencies_met() { # prints the first dependency that is not installed
  local item alternative name met
  IFS=',' read -ra items <<< "$(field Depends)"
  for item in "${items[@]}"; do
    met=0
    IFS='|' read -ra alternatives <<< "$item"
    for alternative in "${alternatives[@]}"; do
      read -r name _ <<< "$alternative"
      dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null | grep -q '^ii' && met=1
    done
    [ $met = 1 ] || { echo "$item"; return 1; }
  done
}
# dpkg waits for no lock of its own: another package manager run is waited for.
dpkg_run() {
  local waited=0
  until dpkg "$@" > "$work/dpkg.log" 2>&1 < /dev/null; do
    if ! grep -q 'lock' "$work/dpkg.log" || [ $waited -ge 600 ]; then cat "$work/dpkg.log"; return 1; fi
    sleep 2
    waited=$((waited + 2))
  done
}
not_installed() { ! dpkg-query -W -f='${db:Status-Status}' pendara 2>/dev/null | grep -qv '^not-installed$'; }
# The lines of dpkg --verify for the package, a file's "c" marking a conffile.
verify() { dpkg --verify pendara 2>&1 || true; }
# The dialog or the start-up of the installed saver (ok_helper ARGS...), run
# by root with a home of its own, where no copy of root's is in the way.
as_root_helper() {
  local home
  home=$(mktemp -d "$work/root-home.XXXXXX")
  env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    timeout 60 "$ok_helper" /usr/lib/pendara "$@"
}
ok_as_root() { as_root_helper ok "$1" 3 30 45 1 2 > "$work/ok.log" 2>&1; } # M: OK with m = M
m_of() { sed -n 's/^M=\([^\r]*\).*/\1/p' "$1"; }
purge_installed() { [ -z "$installed" ] || dpkg_run --purge pendara || true; installed=""; }

if [ "$(id -u)" -ne 0 ]; then
  skip_install "installing needs root"
elif ! missing=$(dependencies_met); then
  skip_install "the dependency $missing is not installed"
else
  # Test runs side by side on this system take turns.
  exec 9> /run/lock/pendara-package-test.lock
  flock -w 900 9 || bad "another test run holds the package for 15 minutes"
  trap 'purge_installed; restore_install_records; rm -rf "$work"' EXIT
  if ! not_installed; then
    skip_install "a pendara is installed ($(dpkg-query -W -f='${db:Status-Status} ${Version}' pendara))"
  else
    installed=yes # from here on the cleanup purges it
    if ! dpkg_run --install "$deb"; then
      bad "dpkg --install failed"
    else
      [ "$(readlink /usr/lib/pendara/Pendara.ini)" = "$settings" ] ||
        bad "installed, Pendara.ini beside the saver is not the link to $settings"
      dpkg-query -W -f='${Conffiles}\n' pendara | grep -q "^ $settings " ||
        bad "dpkg does not hold $settings as a conffile: $(dpkg-query -W -f='${Conffiles}' pendara)"
      [ -z "$(verify)" ] || bad "dpkg --verify of the new install: $(verify)"

      before_usr=$(ls -la /usr/lib/pendara)
      ok_as_root 11 || bad "root's OK: $(cat "$work/ok.log")"
      [ "$(m_of "$settings")" = 11 ] || bad "root's OK did not write M=11 to $settings: $(cat "$settings")"
      [ "$(ls -la /usr/lib/pendara)" = "$before_usr" ] ||
        bad "root's OK changed the folder dpkg owns: $(ls -la /usr/lib/pendara)"
      [ "$(ls -A /etc/pendara)" = Pendara.ini ] || bad "root's OK left in /etc/pendara: $(ls -A /etc/pendara)"
      [ "$(stat -c '%U:%G %a' "$settings")" = "root:root 644" ] ||
        bad "root's OK left $settings as $(stat -c '%U:%G %a' "$settings")"
      # dpkg reports the administrator's change of a conffile ("c"), and nothing else.
      [ "$(verify)" = "??5?????? c $settings" ] || bad "dpkg --verify after root's OK: $(verify)"
      as_root_helper startup > "$work/startup.log" 2>&1 && [ "$(sed -n 3p "$work/startup.log")" = 11 ] ||
        bad "the start-up does not read root's M: $(cat "$work/startup.log")"

      dpkg_run --install "$deb" || bad "the reinstall failed"
      [ "$(m_of "$settings")" = 11 ] || bad "the reinstall did not keep root's M: $(cat "$settings")"
      [ "$(verify)" = "??5?????? c $settings" ] || bad "dpkg --verify after the reinstall: $(verify)"

      # The same package with other defaults: dpkg sees both sides changed and
      # asks; keeping root's file puts the new defaults beside it.
      variant=$work/variant
      dpkg-deb -R "$deb" "$variant"
      sed -i 's/^M=.*/M=13\r/' "$variant$settings"
      (cd "$variant" && find etc usr -type f -exec md5sum {} + > DEBIAN/md5sums)
      dpkg-deb --root-owner-group -b "$variant" "$work/variant.deb" > /dev/null
      dpkg_run --force-confold --install "$work/variant.deb" || bad "the install of new defaults failed"
      grep -q 'Configuration file .*Pendara.ini' "$work/dpkg.log" ||
        bad "dpkg did not ask about the changed settings: $(cat "$work/dpkg.log")"
      [ "$(m_of "$settings")" = 11 ] || bad "new defaults replaced root's M: $(cat "$settings")"
      [ "$(m_of "$settings.dpkg-dist" 2>/dev/null)" = 13 ] || bad "the new defaults are not in $settings.dpkg-dist"

      # A write the saver was killed in leaves its temporary file; the purge
      # takes that too.
      touch /etc/pendara/.Pendara.ini.tmp-99999-1
      dpkg_run --purge pendara || bad "the purge failed"
      installed=""
      [ ! -e /etc/pendara ] || bad "the purge left /etc/pendara: $(ls -A /etc/pendara)"
      [ ! -e /usr/lib/pendara ] || bad "the purge left /usr/lib/pendara"
      not_installed || bad "dpkg still knows pendara after the purge"
      installed_note="installed: root's settings kept in $settings, purged"
    fi
  fi
  purge_installed
fi

[ $fail = 0 ] && echo "package: pendara_${version}_amd64.deb complete, lintian clean, its saver runs; $installed_note"
exit $fail
