# Shared by the Wayland benchmarks (sourced, not run): the test suite's
# libraries for a headless sway session as an ordinary user, and the check
# that the compositor's tools and the build's programs are there.
#   wayland_bench_ready NAME FILE...   (FILE relative to $build)
# ends the script with status 1 and a message naming NAME when one is not.
# Needs $root (the source tree) and $build.

# shellcheck source=../tests/display_lib.sh
. "$root/tests/display_lib.sh"
# shellcheck source=../tests/test_user_lib.sh
. "$root/tests/test_user_lib.sh"
# shellcheck source=../tests/wayland_lib.sh
. "$root/tests/wayland_lib.sh"

wayland_bench_ready() {
  local name=$1 file
  shift
  wayland_tools_present || { echo "$name: sway, grim, wtype or jq is missing (scripts/setup.sh --for-tests installs them)" >&2; exit 1; }
  for file in "$@"; do
    [ -x "$build/$file" ] || { echo "$name: $build/$file is missing (scripts/setup.sh --for-tests builds it)" >&2; exit 1; }
  done
}
