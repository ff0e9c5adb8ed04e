#!/usr/bin/env bash
# The shared libraries include one another one way only, and the model and
# the settings file stay free of Qt (ARCHITECTURE.md).
#   layering_test.sh SOURCE_ROOT
set -euo pipefail
root=$1

# Folder: the folders of ours it may include, besides itself.
declare -A may_use=(
  [curve/model]=""
  [curve/drawing]="curve/model"
  [curve/native]=""
  [curve/toolkit]="curve/drawing curve/native curve/model"
  [curve/print]="curve/toolkit curve/drawing curve/model"
  [saver/profile]=""
)
qt_free=(curve/model saver/profile)

failed=0
for folder in "${!may_use[@]}"; do
  allowed=" $folder ${may_use[$folder]} "
  while IFS=: read -r file _ included; do
    target=$(sed -E 's/^#include "([^"]+)\/[^/]+".*/\1/' <<<"$included")
    case $target in curve/*|saver/*|figure/*) ;; *) continue ;; esac
    if [[ $allowed != *" $target "* ]]; then
      echo "FAIL: ${file#"$root"/} includes $target, which $folder may not use"
      failed=1
    fi
  done < <(grep -Hn '^#include "' "$root/$folder"/*.h "$root/$folder"/*.cpp 2>/dev/null)
done

for folder in "${qt_free[@]}"; do
  if grep -Hn '^#include <Q' "$root/$folder"/*.h "$root/$folder"/*.cpp 2>/dev/null; then
    echo "FAIL: $folder includes a Qt header"
    failed=1
  fi
done

# Nothing stays at curve/'s top: each part is a folder of its own.
for file in "$root"/curve/*.h "$root"/curve/*.cpp; do
  [ -e "$file" ] || continue
  echo "FAIL: ${file#"$root"/} lies outside curve/'s folders"
  failed=1
done

[ $failed -eq 0 ] && echo "PASS: includes run one way; the model and the settings file use no Qt"
exit $failed
