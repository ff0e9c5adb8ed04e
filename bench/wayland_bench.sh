#!/usr/bin/env bash
# Both programs in a Wayland session against their floor clients: each
# measurement on a headless sway of its own (1920 x 1080, pixman renderer),
# the programs as its ordinary user.
#   - the drawing board's tick rate on the Wayland platform (board_bench's
#     BM_BoardTickRate; the target is at least 316 ticks a second);
#   - Pendara.scr /S fullscreen for SECONDS (default 15) against
#     wayland_saver_floor on an output of 1920 x 1080, 3840 x 2160 and
#     7680 x 4320, and Pendara' with its board open (Enter in the main
#     window) for BOARD-SECONDS (default 10) against wayland_board_floor
#     with m = 5, n = 6 and with m = 5000000, n = 6000000, in ROUNDS rounds
#     (default 4) that alternate which of the two goes first: the CPU time
#     of the client and of the compositor over that time (schedstat of
#     every thread), the board's ticks a second (read from θ in its title),
#     each client's peak memory (VmHWM) and which GL/EGL libraries it has
#     mapped; then the medians, the ratio of each program's total to its
#     floor's, and how much the saver's peak memory grows from the smallest
#     output to the largest against how much its floor's does.
#
#   bench/wayland_bench.sh [--build-dir DIR] [--rounds N] [--board-seconds N]
#                          [--only saver|board] [--env NAME=VALUE]... [SECONDS]
#
# --env sets a variable for the programs (not the floor clients), e.g.
# QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none. Uses the optimised build in
# build/ (scripts/setup.sh --for-tests makes it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
seconds=15
board_seconds=10
rounds=4
only=""
envs=()
usage() { sed -n '2,22s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
number() { [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "wayland_bench.sh: $1 takes a whole number above 0, not '$2'" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift ;;
    --rounds) number "$1" "${2-}"; rounds=$2; shift ;;
    --board-seconds) number "$1" "${2-}"; board_seconds=$2; shift ;;
    --only)
      case ${2-} in saver|board) only=$2 ;; *) usage >&2; exit 2 ;; esac
      shift ;;
    --env)
      [[ ${2-} == ?*=* ]] || { echo "wayland_bench.sh: --env takes NAME=VALUE" >&2; exit 2; }
      envs+=("$2"); shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "wayland_bench.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
    *) number seconds "$1"; seconds=$1 ;;
  esac
  shift
done

# shellcheck source=../tests/display_lib.sh
. "$root/tests/display_lib.sh"
# shellcheck source=../tests/test_user_lib.sh
. "$root/tests/test_user_lib.sh"
# shellcheck source=../tests/wayland_lib.sh
. "$root/tests/wayland_lib.sh"
wayland_tools_present || { echo "wayland_bench.sh: sway, grim, wtype or jq is missing (scripts/setup.sh --for-tests installs them)" >&2; exit 1; }
for file in bench/board_bench bench/wayland_saver_floor bench/wayland_board_floor saver/Pendara.scr "figure/Pendara'"; do
  [ -x "$build/$file" ] || { echo "wayland_bench.sh: $build/$file is missing (scripts/setup.sh --for-tests builds it)" >&2; exit 1; }
done

open_wayland_work

app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$build/bench/board_bench" "$build/bench/wayland_saver_floor" "$build/bench/wayland_board_floor" \
  "$build/saver/Pendara.scr" "$build/figure/Pendara'" "$root/saver/Pendara.ini" "$app/"
echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) CPUs"
[ ${#envs[@]} -eq 0 ] || echo "the programs' environment: ${envs[*]}"

if [ "$only" != saver ]; then
  echo "== the board's tick rate on Wayland"
  start_sway
  wl env QT_QPA_PLATFORM=wayland "${envs[@]}" "$app/board_bench" --benchmark_filter='BM_BoardTickRate/'
  stop_sway
fi

# The CPU time of every thread of a process, in nanoseconds (schedstat is
# exact; utime and stime are sampled in clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
now() { date +%s.%N; }
has_window() { [ -n "$(sway_window_field "$1" pid)" ]; }
# θ at the end of the board's title.
angle() { sway_window_field "$1" name | sed -n 's/.*θ= *//p'; }
# The GL, EGL and LLVM libraries the process has mapped, by name.
gl_libraries() {
  grep -oE '/(libEGL|libGL|libGLX|libGLdispatch|libgbm|libglapi|libLLVM|[a-z0-9_]*_dri)[^/ ]*\.so[^/ ]*$' "/proc/$1/maps" |
    sed 's|^/||; s|\.so.*||' | sort -u | paste -sd, - || true
}

board_title="X = Cos  "
# One measurement on a fresh compositor. $1: the kind (saver@WxH, the
# saver on an output of that size; board, or board-large with m and n of
# millions); $2: program or floor; $3: the round. Appends a line to
# $work/results:
#   KIND WHO ROUND CLIENT_S COMPOSITOR_S TICKS_PER_S PEAK_MB LOAD LIBRARIES
measure() {
  local kind=$1 who=$2 round=$3 name time pid
  start_sway
  case $kind in
    saver@*) wl swaymsg output HEADLESS-1 resolution "${kind#saver@}" >/dev/null ;;
  esac
  local m=5 n=6
  [ "$kind" != board-large ] || m=5000000 n=6000000
  case ${kind%@*}/$who in
    saver/program) wl env "${envs[@]}" "$app/Pendara.scr" /S >"$work/client.log" 2>&1 & name=Form1 ;;
    saver/floor) wl "$app/wayland_saver_floor" >"$work/client.log" 2>&1 & name=wayland_saver_floor ;;
    board*/program) wl env "${envs[@]}" "$app/Pendara'" >"$work/client.log" 2>&1 & name=$board_title ;;
    board*/floor) wl "$app/wayland_board_floor" $m $n >"$work/client.log" 2>&1 & name=$board_title ;;
  esac
  app_pid=$!
  if [ "${kind%@*}/$who" = board/program ] || [ "$kind/$who" = board-large/program ]; then
    wait_for 100 has_window "リサージュ曲線" || { echo "wayland_bench.sh: Pendara' did not open" >&2; exit 1; }
    # The focus starts in the entry box of m.
    [ "$m" = 5 ] || wl_keys -M ctrl -k a -m ctrl -s 100 "$m" -k Tab -s 100 -M ctrl -k a -m ctrl -s 100 "$n"
    wl_keys -k Return
  fi
  wait_for 100 has_window "$name" || { echo "wayland_bench.sh: no window of the $kind's $who: $(tail -n 3 "$work/client.log")" >&2; exit 1; }
  sleep 1 # past the first full paint
  pid=$(sway_window_field "$name" pid)
  time=$seconds
  [ "${kind%@*}" = saver ] || time=$board_seconds
  local c0 s0 a0 t0 c1 s1 a1 t1
  [ "${kind%@*}" = saver ] || { a0=$(angle "$name"); t0=$(now); }
  c0=$(cpu_ns "$pid") s0=$(cpu_ns "$sway_pid")
  sleep "$time"
  c1=$(cpu_ns "$pid") s1=$(cpu_ns "$sway_pid")
  [ "${kind%@*}" = saver ] || { a1=$(angle "$name"); t1=$(now); }
  local peak libraries load
  peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  libraries=$(gl_libraries "$pid")
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  stop_app
  stop_sway
  awk -v kind="$kind" -v who="$who" -v round="$round" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz=1000000000 \
    -v a0="${a0:-}" -v a1="${a1:-}" -v t0="${t0:-0}" -v t1="${t1:-0}" -v peak="$peak" -v load="$load" -v libs="${libraries:--}" 'BEGIN {
      ticks = a0 == "" || a1 == "" ? "-" : sprintf("%.1f", (a1 - a0) / 0.5 / (t1 - t0))
      printf "%s %s %d %.2f %.2f %s %s %s %s\n", kind, who, round, c / hz, s / hz, ticks, peak, load, libs
    }' >>"$work/results"
  tail -n 1 "$work/results" | awk '{
    printf "  round %d %-7s client %5.2f s  compositor %5.2f s  total %5.2f s  ticks/s %6s  peak %6s MB  load %s  %s\n",
      $3, $2, $4, $5, $4 + $5, $6, $7, $8, $9 }'
}

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v kind="$1" -v who="$2" -v col="$3" '$1 == kind && $2 == who && $col != "-" { print $col }' "$work/results"; }
total_of() { awk -v kind="$1" -v who="$2" '$1 == kind && $2 == who { print $4 + $5 }' "$work/results"; }

summary() {
  local kind=$1 program=$2 floor=$3 time=$4 who label
  echo "-- $kind, medians of $rounds rounds of $time s"
  printf '  %-22s %9s %13s %8s %8s %8s %6s  %s\n' "" client_s compositor_s total_s ticks/s peak_MB load "GL/EGL libraries"
  for who in program floor; do
    label=$program
    [ "$who" = program ] || label=$floor
    printf '  %-22s %9.2f %13.2f %8.2f %8s %8s %6s  %s\n' "$label" "$(column_of "$kind" $who 4 | median)" \
      "$(column_of "$kind" $who 5 | median)" "$(total_of "$kind" $who | median)" "$(column_of "$kind" $who 6 | median)" \
      "$(column_of "$kind" $who 7 | median)" "$(column_of "$kind" $who 8 | median)" \
      "$(awk -v kind="$kind" -v who=$who '$1 == kind && $2 == who { print $9 }' "$work/results" | sort -u | paste -sd ' ' -)"
  done
  # Each round's program total over its floor's.
  awk -v kind="$kind" '$1 == kind { t[$2 " " $3] = $4 + $5; r[$3] = 1 }
    END { for (k in r) if (t["floor " k] > 0) print t["program " k] / t["floor " k] }' "$work/results" >"$work/ratios"
  printf '  ratio to the floor (total CPU): %.2f (rounds from %.2f to %.2f)\n' "$(median <"$work/ratios")" \
    "$(sort -g "$work/ratios" | head -n 1)" "$(sort -g "$work/ratios" | tail -n 1)"
}

run() {
  local kind=$1 time=$2 r
  echo "== the $kind against its floor: $rounds rounds of $time s, each on a fresh compositor"
  for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) = 1 ]; then
      measure "$kind" program "$r"
      measure "$kind" floor "$r"
    else
      measure "$kind" floor "$r"
      measure "$kind" program "$r"
    fi
  done
}

outputs=(1920x1080 3840x2160 7680x4320)
: >"$work/results"
if [ "$only" != board ]; then
  for output in "${outputs[@]}"; do run "saver@$output" "$seconds"; done
fi
if [ "$only" != saver ]; then
  run board "$board_seconds"
  run board-large "$board_seconds"
fi
echo "== summary"
if [ "$only" != board ]; then
  for output in "${outputs[@]}"; do summary "saver@$output" "Pendara.scr /S" wayland_saver_floor "$seconds"; done
  # The peak memory's growth with the output, each side's medians.
  peak() { column_of "saver@$1" "$2" 7 | median; }
  awk -v p0="$(peak "${outputs[0]}" program)" -v p1="$(peak "${outputs[2]}" program)" \
    -v f0="$(peak "${outputs[0]}" floor)" -v f1="$(peak "${outputs[2]}" floor)" 'BEGIN {
      printf "-- the saver'"'"'s peak memory from %s to %s: + %.1f MB, its floor'"'"'s + %.1f MB: %+.1f MB over the floor'"'"'s growth (goal at most + 10)\n",
        "'"${outputs[0]}"'", "'"${outputs[2]}"'", p1 - p0, f1 - f0, (p1 - p0) - (f1 - f0) }'
fi
if [ "$only" != saver ]; then
  summary board "Pendara' (board)" wayland_board_floor "$board_seconds"
  summary board-large "Pendara' (board), m = 5000000, n = 6000000" wayland_board_floor "$board_seconds"
fi
