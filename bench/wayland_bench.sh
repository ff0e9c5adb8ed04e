#!/usr/bin/env bash
# Both programs in a Wayland session: a headless sway (1920 x 1080, pixman
# renderer) started for the run, the programs as its ordinary user.
#   - the drawing board's tick rate on the Wayland platform (board_bench's
#     BM_BoardTickRate; the target is at least 316 ticks a second);
#   - Pendara.scr /S fullscreen for SECONDS (default 20): the CPU time of the
#     saver and of the compositor over that time (utime + stime from
#     /proc/PID/stat) and the saver's peak memory.
#
#   bench/wayland_bench.sh [--build-dir DIR] [SECONDS]
#
# Uses the optimised build in build/ (scripts/setup.sh makes it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
seconds=20
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift ;;
    -h|--help) sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) seconds=$1 ;;
  esac
  shift
done

# shellcheck source=../tests/display_lib.sh
. "$root/tests/display_lib.sh"
# shellcheck source=../tests/test_user_lib.sh
. "$root/tests/test_user_lib.sh"
# shellcheck source=../tests/wayland_lib.sh
. "$root/tests/wayland_lib.sh"
wayland_tools_present || { echo "wayland_bench.sh: sway, grim, wtype or jq is missing (scripts/setup.sh installs them)" >&2; exit 1; }

work=$(mktemp -d)
chmod 0755 "$work"
saver_pid=""
cleanup() {
  [ -z "$saver_pid" ] || kill_tree "$saver_pid"
  stop_sway
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$build/bench/board_bench" "$build/saver/Pendara.scr" "$root/saver/Pendara.ini" "$app/"
echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) CPUs"
start_sway

echo "== the board's tick rate on Wayland"
wl env QT_QPA_PLATFORM=wayland "$app/board_bench" --benchmark_filter='BM_BoardTickRate/'

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

echo "== Pendara.scr /S fullscreen for $seconds s"
wl "$app/Pendara.scr" /S >"$work/saver.log" 2>&1 &
saver_pid=$!
wait_for 100 has_sway_window Form1 || { echo "wayland_bench.sh: the saver did not open" >&2; exit 1; }
sleep 1 # past the first full paint
# The program itself, below the shell and runuser that started it.
saver=$saver_pid
while child=$(pgrep -P "$saver" | head -n 1) && [ -n "$child" ]; do saver=$child; done
s0=$(cpu_ticks "$saver") c0=$(cpu_ticks "$sway_pid")
sleep "$seconds"
s1=$(cpu_ticks "$saver") c1=$(cpu_ticks "$sway_pid")
hz=$(getconf CLK_TCK)
peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$saver/status")
awk -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v hz="$hz" -v t="$seconds" -v peak="$peak" 'BEGIN {
  printf "saver_cpu_s %.2f (%.1f%% of one CPU)\n", s / hz, 100 * s / hz / t
  printf "compositor_cpu_s %.2f (%.1f%% of one CPU)\n", c / hz, 100 * c / hz / t
  printf "total_cpu_s %.2f in %d s\n", (s + c) / hz, t
  printf "saver_peak_MB %s\n", peak
}'
