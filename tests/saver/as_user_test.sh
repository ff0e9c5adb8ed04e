#!/usr/bin/env bash
# Runs the test cases that only an ordinary user can pass (permission bits
# stop nobody else) as one: under root, as in CI, as "nobody"; otherwise as
# the user running the tests. A case that is skipped fails this test.
#
#   as_user_test.sh TEST_BINARY GTEST_FILTER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: as_user_test.sh TEST_BINARY GTEST_FILTER" >&2; exit 2; }

# shellcheck source=../test_user_lib.sh
. "$(dirname "$0")/../test_user_lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
home=$(test_user_dir "$work")
# The build folder may lie where the test user cannot reach it.
cp "$1" "$work/test"
chmod 0755 "$work/test"

out=$work/out.txt
status=0
as_test_user env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  "$work/test" --gtest_filter="$2" > "$out" 2>&1 || status=$?
cat "$out"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^\[  SKIPPED \]' "$out"; then
  echo "as_user_test: cases were skipped although they ran as $test_user" >&2
  exit 1
fi
grep -q '^\[  PASSED  \] [1-9]' "$out" || { echo "as_user_test: no case ran" >&2; exit 1; }
