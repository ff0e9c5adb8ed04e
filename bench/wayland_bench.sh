#!/usr/bin/env bash
# Both programs in a Wayland session against their floor clients: each
# measurement on a headless sway of its own (1920 x 1080, pixman renderer),
# the programs as its ordinary user.
#   - the drawing board's tick rate on the Wayland platform (board_bench's
#     BM_BoardTickRate; the target is at least 316 ticks a second);
#   - Pendara.scr /S fullscreen against wayland_saver_floor on an output of
#     1920 x 1080, 3840 x 2160 and 7680 x 4320, and Pendara' with its board
#     open (Enter in the main window) against wayland_board_floor with
#     m = 5, n = 6 and with m = 5000000, n = 6000000: the CPU time of the
#     client and of its compositor (schedstat of every thread), the board's
#     ticks a second (read from θ in its title), each client's peak memory
#     (VmHWM) and which GL/EGL libraries it has mapped; then the medians
#     over ROUNDS rounds (default 6), each round's program total over its
#     floor's and their median, and how much the saver's peak memory grows
#     from the smallest output to the largest against how much its floor's
#     does.
#
# How it measures: a full-screen fill's cost here wanders by half either
# way over seconds and between compositor instances (the memory bandwidth
# is shared with whatever else runs), so two runs one after the other
# compare badly. Each round starts the program and its floor at once, each
# on a fresh compositor of its own, and measures them in turn in slices of
# SLICE seconds (default 0.5) while the other is stopped (SIGSTOP; its
# compositor then idles), the first of each pair alternating, until each
# has run SECONDS (default 10; BOARD-SECONDS, default 10, for the board).
# Two compositors can differ by a third for the same client over a whole
# round, so it is the median of many short rounds that tells.
# A stopped client's missed ticks are skipped when it goes on (the
# toolkit's timers and the floors' alike), and each slice begins SETTLE
# seconds (0.1) after it goes on. CPU and ticks are per second it ran,
# scaled to SECONDS. --floor-twice puts each floor against itself in the
# program's place: its ratios show what the harness itself scatters.
#   bench/wayland_bench.sh [--build-dir DIR] [--rounds N] [--board-seconds N]
#                          [--slice S] [--only saver|board] [--output WxH]...
#                          [--floor-twice] [--against-saver PATH]
#                          [--env NAME=VALUE]... [SECONDS]
#
# --output measures the saver on that output only (repeated: on each).
# --against-saver puts another build of Pendara.scr in its floor's place
# (the ratios are then this build's against that one's).
#
# --env sets a variable for the programs (not the floor clients), e.g.
# QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none. Uses the optimised build in
# build/ (scripts/setup.sh --for-tests makes it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
seconds=10
board_seconds=10
rounds=6
slice=0.5
settle=0.1
only=""
floor_twice=""
against=""
envs=()
outputs=()
usage() { sed -n '2,40s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
number() { [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "wayland_bench.sh: $1 takes a whole number above 0, not '$2'" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift ;;
    --rounds) number "$1" "${2-}"; rounds=$2; shift ;;
    --board-seconds) number "$1" "${2-}"; board_seconds=$2; shift ;;
    --slice)
      [[ ${2-} =~ ^[0-9]*\.?[0-9]+$ ]] || { echo "wayland_bench.sh: --slice takes seconds, not '${2-}'" >&2; exit 2; }
      slice=$2; shift ;;
    --floor-twice) floor_twice=1 ;;
    --against-saver)
      [ -x "${2-}" ] || { echo "wayland_bench.sh: --against-saver takes a program, not '${2-}'" >&2; exit 2; }
      against=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    --output)
      [[ ${2-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "wayland_bench.sh: --output takes WxH, not '${2-}'" >&2; exit 2; }
      outputs+=("$2"); shift ;;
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

# shellcheck source=wayland_session_lib.sh
. "$root/bench/wayland_session_lib.sh"
wayland_bench_ready wayland_bench.sh bench/board_bench bench/wayland_saver_floor bench/wayland_board_floor saver/Pendara.scr "figure/Pendara'"

open_wayland_work

app=$(test_user_dir "$work")
chmod 0755 "$app"
cp "$build/bench/board_bench" "$build/bench/wayland_saver_floor" "$build/bench/wayland_board_floor" \
  "$build/saver/Pendara.scr" "$build/figure/Pendara'" "$root/saver/Pendara.ini" "$app/"
[ -z "$against" ] || { mkdir "$app/against"; cp "$against" "$app/against/Pendara.scr"; cp "$root/saver/Pendara.ini" "$app/against/"; }
echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) CPUs"
[ ${#envs[@]} -eq 0 ] || echo "the programs' environment: ${envs[*]}"
[ -z "$floor_twice" ] || echo "each floor against itself: the programs' lines are a second floor's"

if [ "$only" != saver ]; then
  echo "== the board's tick rate on Wayland"
  start_sway
  wl env QT_QPA_PLATFORM=wayland "${envs[@]}" "$app/board_bench" --benchmark_filter='BM_BoardTickRate/'
  stop_sway
fi

# The CPU time of every thread of a process, in nanoseconds (schedstat is
# exact; utime and stime are sampled in clock ticks). Builtins only: a
# slice's reading forks nothing that would run beside it.
cpu_ns() {
  local f a s=0
  for f in /proc/"$1"/task/*/schedstat; do
    read -r a _ <"$f" 2>/dev/null || continue
    s=$((s + a))
  done
  echo "$s"
}
# Microseconds since the epoch, without a fork.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$((10#$t))"; }
has_window() { [ -n "$(sway_window_field "$1" pid)" ]; }
# θ at the end of the board's title.
angle() { sway_window_field "$1" name | sed -n 's/.*θ= *//p'; }
# The GL, EGL and LLVM libraries the process has mapped, by name.
gl_libraries() {
  grep -oE '/(libEGL|libGL|libGLX|libGLdispatch|libgbm|libglapi|libLLVM|[a-z0-9_]*_dri)[^/ ]*\.so[^/ ]*$' "/proc/$1/maps" |
    sed 's|^/||; s|\.so.*||' | sort -u | paste -sd, - || true
}

board_title="X = Cos  "
# Both sides of a round, each with its compositor: side_* by WHO (program
# or floor). wl and the sway helpers act on the side last made current.
declare -A side_dir side_socket side_sock side_sway side_app side_pid side_name
declare -A side_cpu side_comp side_time side_run side_a0
use_side() {
  wl_dir=${side_dir[$1]} wl_socket=${side_socket[$1]} swaysock=${side_sock[$1]} sway_pid=${side_sway[$1]}
  app_pid=${side_app[$1]}
}
# Starts the side's compositor and client ($1: WHO; $2: the kind).
start_side() {
  local who=$1 kind=$2 name
  start_sway
  case $kind in
    saver@*) wl swaymsg output HEADLESS-1 resolution "${kind#saver@}" >/dev/null ;;
  esac
  local m=5 n=6 as=$who
  [ "$kind" != board-large ] || m=5000000 n=6000000
  [ -z "$floor_twice" ] || as=floor
  case ${kind%@*}/$as in
    saver/program) wl env "${envs[@]}" "$app/Pendara.scr" /S >"$work/$who.log" 2>&1 & name=Form1 ;;
    saver/floor)
      if [ -n "$against" ]; then
        wl env "${envs[@]}" "$app/against/Pendara.scr" /S >"$work/$who.log" 2>&1 & name=Form1
      else
        wl "$app/wayland_saver_floor" >"$work/$who.log" 2>&1 & name=wayland_saver_floor
      fi ;;
    board*/program) wl env "${envs[@]}" "$app/Pendara'" >"$work/$who.log" 2>&1 & name=$board_title ;;
    board*/floor) wl "$app/wayland_board_floor" $m $n >"$work/$who.log" 2>&1 & name=$board_title ;;
  esac
  app_pid=$!
  if [ "${kind%@*}/$as" = board/program ] || [ "$kind/$as" = board-large/program ]; then
    wait_for 100 has_window "リサージュ曲線" || { echo "wayland_bench.sh: Pendara' did not open" >&2; exit 1; }
    # The focus starts in the entry box of m.
    [ "$m" = 5 ] || wl_keys -M ctrl -k a -m ctrl -s 100 "$m" -k Tab -s 100 -M ctrl -k a -m ctrl -s 100 "$n"
    wl_keys -k Return
  fi
  wait_for 100 has_window "$name" || { echo "wayland_bench.sh: no window of the $kind's $who: $(tail -n 3 "$work/$who.log")" >&2; exit 1; }
  side_dir[$who]=$wl_dir side_socket[$who]=$wl_socket side_sock[$who]=$swaysock side_sway[$who]=$sway_pid
  side_app[$who]=$app_pid side_name[$who]=$name
  side_pid[$who]=$(sway_window_field "$name" pid)
  side_cpu[$who]=0 side_comp[$who]=0 side_run[$who]=0
}
# The process and everything it started go on.
cont_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do cont_tree "$child"; done
  kill -CONT "$1" 2>/dev/null || true
}
# Ends the side's client and compositor. Everything stopped goes on first,
# so that it sees the signal: the client, and runuser, which stops itself
# when its child stops and would otherwise never reap it.
stop_side() {
  [ -n "${side_sway[$1]:-}" ] || return 0
  use_side "$1"
  cont_tree "$app_pid"
  stop_app
  stop_sway
  side_sway[$1]=""
}
test_cleanup() { stop_side program; stop_side floor; }
# One slice of the side: it goes on, settles, is measured, and stops again.
slice_of() {
  local who=$1 pid=${side_pid[$1]} sway=${side_sway[$1]} c0 s0 t0 c1 s1 t1 on off
  on=$(now_us)
  kill -CONT "$pid"
  sleep "$settle"
  c0=$(cpu_ns "$pid") s0=$(cpu_ns "$sway") t0=$(now_us)
  sleep "$slice"
  c1=$(cpu_ns "$pid") s1=$(cpu_ns "$sway") t1=$(now_us)
  kill -STOP "$pid"
  off=$(now_us)
  side_cpu[$who]=$((side_cpu[$who] + c1 - c0)) side_comp[$who]=$((side_comp[$who] + s1 - s0))
  side_time[$who]=$((side_time[$who] + t1 - t0)) side_run[$who]=$((side_run[$who] + off - on))
}
# One round of a kind: both sides at once, measured in turn. $1: the kind
# (saver@WxH, the saver on an output of that size; board, or board-large
# with m and n of millions); $2: the round; $3: seconds each side runs.
# Appends a line a side to $work/results:
#   KIND WHO ROUND CLIENT_S COMPOSITOR_S TICKS_PER_S PEAK_MB LOAD LIBRARIES
measure_round() {
  local kind=$1 round=$2 time=$3 who first second i slices board
  # Which side starts first alternates with the round too.
  if [ $((round % 2)) = 1 ]; then
    start_side program "$kind"
    start_side floor "$kind"
  else
    start_side floor "$kind"
    start_side program "$kind"
  fi
  sleep 1 # past the first full paint
  for who in program floor; do kill -STOP "${side_pid[$who]}"; side_time[$who]=0; done
  board=""
  [ "${kind%@*}" = saver ] || board=1
  if [ -n "$board" ]; then
    for who in program floor; do use_side "$who"; side_a0[$who]=$(angle "${side_name[$who]}"); done
  fi
  slices=$(awk -v t="$time" -v s="$slice" 'BEGIN { n = int(t / s + 0.5); print n < 1 ? 1 : n }')
  for i in $(seq 1 "$slices"); do
    first=program second=floor
    [ $(((i + round) % 2)) = 0 ] || first=floor second=program
    slice_of "$first"
    slice_of "$second"
  done
  # A client that went (the saver ends at a pointer's move, which a
  # compositor's new layout can bring) spoils the round: it is run again.
  for who in program floor; do
    if ! kill -0 "${side_pid[$who]}" 2>/dev/null; then
      echo "  round $round: the $who's client ended during it ($(tail -n 1 "$work/$who.log")); the round goes again"
      stop_side program
      stop_side floor
      return 1
    fi
  done
  local load a1 peak libraries
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  for who in program floor; do
    use_side "$who"
    a1=""
    [ -z "$board" ] || a1=$(angle "${side_name[$who]}")
    peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/${side_pid[$who]}/status")
    libraries=$(gl_libraries "${side_pid[$who]}")
    awk -v kind="$kind" -v who="$who" -v round="$round" -v c="${side_cpu[$who]}" -v s="${side_comp[$who]}" \
      -v t="${side_time[$who]}" -v run="${side_run[$who]}" -v time="$time" -v a0="${side_a0[$who]:-}" -v a1="$a1" \
      -v peak="$peak" -v load="$load" -v libs="${libraries:--}" 'BEGIN {
        ticks = a0 == "" || a1 == "" ? "-" : sprintf("%.1f", (a1 - a0) / 0.5 / (run / 1e6))
        # CPU a second measured, over the seconds the side was to run.
        printf "%s %s %d %.3f %.3f %s %s %s %s\n", kind, who, round, c / 1e9 / (t / 1e6) * time,
          s / 1e9 / (t / 1e6) * time, ticks, peak, load, libs
      }' >>"$work/results"
    tail -n 1 "$work/results" | awk '{
      printf "  round %d %-7s client %6.3f s  compositor %6.3f s  total %6.3f s  ticks/s %6s  peak %6s MB  load %s  %s\n",
        $3, $2, $4, $5, $4 + $5, $6, $7, $8, $9 }'
  done
  stop_side program
  stop_side floor
}

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v kind="$1" -v who="$2" -v col="$3" '$1 == kind && $2 == who && $col != "-" { print $col }' "$work/results"; }
total_of() { awk -v kind="$1" -v who="$2" '$1 == kind && $2 == who { print $4 + $5 }' "$work/results"; }

summary() {
  local kind=$1 program=$2 floor=$3 time=$4 who label
  [ -z "$floor_twice" ] || program="$floor, 2nd"
  [ -z "$against" ] || [ "${kind%@*}" != saver ] || floor="the other Pendara.scr"
  echo "-- $kind, medians of $rounds rounds of $time s"
  printf '  %-22s %9s %13s %8s %8s %8s %6s  %s\n' "" client_s compositor_s total_s ticks/s peak_MB load "GL/EGL libraries"
  for who in program floor; do
    label=$program
    [ "$who" = program ] || label=$floor
    printf '  %-22s %9.3f %13.3f %8.3f %8s %8s %6s  %s\n' "$label" "$(column_of "$kind" $who 4 | median)" \
      "$(column_of "$kind" $who 5 | median)" "$(total_of "$kind" $who | median)" "$(column_of "$kind" $who 6 | median)" \
      "$(column_of "$kind" $who 7 | median)" "$(column_of "$kind" $who 8 | median)" \
      "$(awk -v kind="$kind" -v who=$who '$1 == kind && $2 == who { print $9 }' "$work/results" | sort -u | paste -sd ' ' -)"
  done
  # Each round's program total over its floor's.
  awk -v kind="$kind" '$1 == kind { t[$2 " " $3] = $4 + $5; r[$3] = 1 }
    END { for (k in r) if (t["floor " k] > 0) print t["program " k] / t["floor " k] }' "$work/results" >"$work/ratios"
  local against_what="the floor"
  [ -z "$against" ] || [ "${kind%@*}" != saver ] || against_what="the other build"
  printf '  ratio to %s (total CPU): %.2f (rounds from %.2f to %.2f)\n' "$against_what" "$(median <"$work/ratios")" \
    "$(sort -g "$work/ratios" | head -n 1)" "$(sort -g "$work/ratios" | tail -n 1)"
}

run() {
  local kind=$1 time=$2 r
  echo "== the $kind against its floor: $rounds rounds of $time s each in slices of $slice s, each round on fresh compositors"
  for r in $(seq 1 "$rounds"); do
    local tries=3
    until measure_round "$kind" "$r" "$time"; do
      tries=$((tries - 1))
      [ "$tries" -gt 0 ] || { echo "wayland_bench.sh: the $kind's round $r failed three times" >&2; exit 1; }
    done
  done
}

[ ${#outputs[@]} -gt 0 ] || outputs=(1920x1080 3840x2160 7680x4320)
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
  # The peak memory's growth from the first output to the last, each side's
  # medians.
  if [ ${#outputs[@]} -gt 1 ]; then
    first=${outputs[0]} last=${outputs[${#outputs[@]} - 1]}
    peak() { column_of "saver@$1" "$2" 7 | median; }
    awk -v p0="$(peak "$first" program)" -v p1="$(peak "$last" program)" \
      -v f0="$(peak "$first" floor)" -v f1="$(peak "$last" floor)" -v from="$first" -v to="$last" 'BEGIN {
        printf "-- the saver'"'"'s peak memory from %s to %s: + %.1f MB, its floor'"'"'s + %.1f MB: %+.1f MB over the floor'"'"'s growth (goal at most + 10)\n",
          from, to, p1 - p0, f1 - f0, (p1 - p0) - (f1 - f0) }'
  fi
fi
if [ "$only" != saver ]; then
  summary board "Pendara' (board)" wayland_board_floor "$board_seconds"
  summary board-large "Pendara' (board), m = 5000000, n = 6000000" wayland_board_floor "$board_seconds"
fi
