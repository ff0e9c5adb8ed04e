#!/usr/bin/env bash
# Start-up and memory on Wayland against the bare Qt program (bare_qt_window
# --title-bars-by-compositor, set up as the programs set themselves up under
# sway, which draws their title bars): Pendara', Pendara.scr /C
# and the bare one, each start on a headless sway of its own (1920 x 1080,
# pixman renderer), as its ordinary user, in ROUNDS rounds (default 10) that
# alternate the order (Pendara', bare, /C; then /C, bare, Pendara').
#   - the start-up: from the exec of the program to the compositor's "new"
#     window event on its IPC socket, which sway sends when it maps the
#     toplevel, that is when the client has committed its first buffer (the
#     window painted). The start time is taken by the shell that then execs
#     the program; the event's time when its first byte arrives from
#     swaymsg -t subscribe;
#   - its peak memory (VmHWM) and the shared libraries it has mapped, after
#     the window has been shown for SHOWN seconds (default 1.5).
# Then the medians with their spread (lowest to highest), each round's
# ratio of the program's start-up to the bare one's (goal at most 1.15) and
# its peak memory over the bare one's (goal at most + 5 MB).
#
#   bench/wayland_startup.sh [--build-dir DIR] [--rounds N] [--shown SECONDS]
#                            [--env NAME=VALUE]...
#
# --env sets a variable for all three programs. Uses the optimised build in
# build/ (scripts/setup.sh --for-tests makes it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
rounds=10
shown=1.5
envs=()
usage() { sed -n '2,23s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift ;;
    --rounds)
      [[ ${2-} =~ ^[1-9][0-9]*$ ]] || { echo "wayland_startup.sh: --rounds takes a whole number above 0" >&2; exit 2; }
      rounds=$2; shift ;;
    --shown)
      [[ ${2-} =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "wayland_startup.sh: --shown takes seconds" >&2; exit 2; }
      shown=$2; shift ;;
    --env)
      [[ ${2-} == ?*=* ]] || { echo "wayland_startup.sh: --env takes NAME=VALUE" >&2; exit 2; }
      envs+=("$2"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "wayland_startup.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

# shellcheck source=wayland_session_lib.sh
. "$root/bench/wayland_session_lib.sh"
wayland_bench_ready wayland_startup.sh bench/bare_qt_window saver/Pendara.scr "figure/Pendara'"

open_wayland_work
app=$(test_user_dir "$work")
chmod 0755 "$app"
# The saver reads its settings beside its executable.
cp "$build/bench/bare_qt_window" "$build/saver/Pendara.scr" "$build/figure/Pendara'" "$root/saver/Pendara.ini" "$app/"
chmod 0644 "$app/Pendara.ini"

events_pid=""
test_cleanup() {
  if [ -n "$events_pid" ]; then kill_tree "$events_pid"; wait "$events_pid" 2>/dev/null || true; events_pid=""; fi
}

# One start on a fresh compositor. $1: figure, saver or bare; $2: the round
# (0 for the starts that warm the caches, not counted). Appends
#   WHO ROUND MS PEAK_MB LIBRARIES
# to $work/results.
measure() {
  local who=$1 round=$2 pid t0 t1 line
  start_sway
  : >"$work/events"
  # Each event's time is taken at its first byte: the rest of the line
  # (a few kilobytes of JSON) is read after.
  (
    wl swaymsg -r -t subscribe -m '["window", "tick"]' 2>/dev/null | while IFS= read -r -n 1 c; do
      t1=$EPOCHREALTIME
      IFS= read -r line || true
      printf '%s %s\n' "$t1" "$c$line" >>"$work/events"
    done
  ) 2>/dev/null &
  events_pid=$!
  # A subscription to ticks is answered at once with one (first: true).
  wait_for 100 grep -q '"first": *true' "$work/events" || { echo "wayland_startup.sh: no subscription to sway's events" >&2; exit 1; }
  local command=()
  case $who in
    figure) command=("$app/Pendara'") ;;
    saver) command=("$app/Pendara.scr" /C) ;;
    # sway offers xdg-decoration: the programs leave their title bars to it.
    bare) command=("$app/bare_qt_window" --title-bars-by-compositor) ;;
  esac
  # The shell writes its time and its process id (the program's, after the
  # exec) to descriptor 3, then becomes the program.
  # shellcheck disable=SC2016
  wl env LANG=C.UTF-8 "${envs[@]}" bash -c 'printf "%s %s\n" "$EPOCHREALTIME" "$$" >&3; exec "$@" 3>&-' start \
    "${command[@]}" >"$work/client.log" 2>&1 3>"$work/start" &
  app_pid=$!
  wait_for 200 grep -q '"change": *"new"' "$work/events" || {
    echo "wayland_startup.sh: no window of $who: $(tail -n 3 "$work/client.log")" >&2
    exit 1
  }
  read -r t0 pid <"$work/start"
  t1=$(awk '/"change": *"new"/ { print $1; exit }' "$work/events")
  sleep "$shown"
  kill -0 "$pid" 2>/dev/null || { echo "wayland_startup.sh: $who ended: $(tail -n 3 "$work/client.log")" >&2; exit 1; }
  local peak libraries
  peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  libraries=$(awk '$6 ~ /^\// && $6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u | wc -l)
  stop_app
  test_cleanup
  stop_sway
  awk -v who="$who" -v round="$round" -v t0="$t0" -v t1="$t1" -v peak="$peak" -v libs="$libraries" \
    'BEGIN { printf "%s %d %.2f %s %d\n", who, round, (t1 - t0) * 1000, peak, libs }' >>"$work/results"
  [ "$round" -gt 0 ] || return 0
  tail -n 1 "$work/results" | awk '{ printf "  round %2d %-7s start-up %7.2f ms  peak %6.1f MB  libraries %d\n", $2, $1, $3, $4, $5 }'
}

echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) CPUs"
[ ${#envs[@]} -eq 0 ] || echo "the programs' environment: ${envs[*]}"
: >"$work/results"
# A start of each first, so that all find their libraries cached.
for who in figure saver bare; do measure "$who" 0; done
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then order=(figure bare saver); else order=(saver bare figure); fi
  for who in "${order[@]}"; do measure "$who" "$r"; done
done

# The median, lowest and highest of the numbers on standard input, with
# the format $1 (default %.2f).
spread() {
  sort -g | awk -v f="${1:-%.2f}" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " (" f " to " f ")", m, v[1], v[NR] }'
}
column_of() { awk -v who="$1" -v col="$2" '$1 == who && $2 > 0 { print $col }' "$work/results"; }
# Each round's value of column $2 for $1 against the bare one's: over it
# (ratio) or minus it (difference).
against_bare() {
  awk -v who="$1" -v col="$2" -v how="$3" '$2 > 0 { v[$1 " " $2] = $col; r[$2] = 1 }
    END { for (k in r) print how == "ratio" ? v[who " " k] / v["bare " k] : v[who " " k] - v["bare " k] }' "$work/results"
}

echo "== summary: medians of $rounds rounds (lowest to highest), load average now $(cut -d ' ' -f 1-3 /proc/loadavg)"
for who in figure saver bare; do
  case $who in figure) label="Pendara'" ;; saver) label="Pendara.scr /C" ;; bare) label=bare_qt_window ;; esac
  printf '  %-15s start-up %s ms  peak %s MB  libraries %s\n' "$label" "$(column_of $who 3 | spread)" \
    "$(column_of $who 4 | spread %.1f)" "$(column_of $who 5 | spread %g)"
done
for who in figure saver; do
  case $who in figure) label="Pendara'" ;; saver) label="Pendara.scr /C" ;; esac
  printf '  %-15s start-up ratio to bare %s (goal at most 1.15); peak over bare %s MB (goal at most + 5)\n' "$label" \
    "$(against_bare $who 3 ratio | spread)" "$(against_bare $who 4 difference | spread %+.1f)"
done
