#!/usr/bin/env bash
# Builds the Debian package from the built programs (cpack into a folder of
# its own) and checks it: the files it installs, its dependencies, that
# lintian finds no error and no warning the README does not name, that the
# versions of its changelog and metainfo are the package's, that its manual
# pages are well-formed and its metainfo draws no hint of appstreamcli, and
# that the packaged saver, unpacked, starts and answers /P with status 0.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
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

# --- what it installs ---
dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); print $6 }' > "$work/files"
for path in /usr/bin/pendara /usr/bin/pendara-saver \
            "/usr/lib/pendara/Pendara'" /usr/lib/pendara/Pendara.scr /usr/lib/pendara/Pendara.ini \
            /usr/libexec/xscreensaver/pendara-saver /usr/share/xscreensaver/config/pendara-saver.xml \
            /usr/share/applications/pendara.desktop /usr/share/applications/pendara-saver-settings.desktop \
            /usr/share/icons/hicolor/48x48/apps/pendara.png /usr/share/icons/hicolor/256x256/apps/pendara.png \
            /usr/share/man/man6/pendara.6.gz /usr/share/man/man6/pendara-saver.6.gz \
            /usr/share/metainfo/org.example.pendara.metainfo.xml \
            /usr/share/doc/pendara/copyright /usr/share/doc/pendara/changelog.gz; do
  grep -qxF "$path" "$work/files" || bad "the package lacks $path"
done

field() { dpkg-deb -f "$deb" "$1"; }
for dependency in fonts-ipafont-gothic libqt6widgets6 libqt6printsupport6 libcups2; do
  field Depends | grep -q "\\b$dependency\\b" || bad "Depends lacks $dependency: $(field Depends)"
done
field Recommends | grep -q '\bqt6-wayland\b' || bad "qt6-wayland is not recommended"
[ -n "$(field Description | sed 1d)" ] || bad "no long description"

# --- lintian: no error; each warning named in the README ---
lintian --fail-on none "$deb" > "$work/lintian.log" 2>&1 || true
grep '^E: ' "$work/lintian.log" && bad "lintian reports errors"
while read -r tag; do
  grep -qF "$tag" "$source/README.md" || bad "lintian warns $tag, which the README does not name"
done < <(sed -n 's/^W: [^ ]* \([a-z0-9-]*\).*/\1/p' "$work/lintian.log" | sort -u)

# --- the unpacked package ---
root=$work/root
dpkg-deb -x "$deb" "$root"
docs=$root/usr/share/doc/pendara
[ "$(zcat "$docs/changelog.gz" | sed -n '1s/^pendara (\([^)]*\)).*/\1/p')" = "$version" ] ||
  bad "the changelog's newest entry is not $version"
[ "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$root"/usr/share/metainfo/*.xml)" = "$version" ] ||
  bad "the metainfo's newest release is not $version"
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
grep -q -- '-window-id' "$work/pendara-saver.txt" && grep -q 'XDG_CONFIG_HOME' "$work/pendara-saver.txt" ||
  bad "man pendara-saver does not tell -window-id or the user's settings"

# The saver as installed: through its launcher, beside its settings file.
runtime=$work/runtime
mkdir -m 0700 "$runtime"
status=0
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime HOME=$work \
  timeout 30 "$root/usr/bin/pendara-saver" /P > "$work/saver.log" 2>&1 || status=$?
[ "$status" = 0 ] || { bad "the packaged pendara-saver /P ended with $status"; cat "$work/saver.log"; }

[ $fail = 0 ] && echo "package: pendara_${version}_amd64.deb complete, lintian clean, its saver runs"
exit $fail
