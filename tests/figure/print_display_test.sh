#!/usr/bin/env bash
# Printing from Pendara' on an X display of the test's own, as a user
# would:
#   - one held Return on 確認's 印刷 (the server's auto-repeat through XTest)
#     and a burst of clicks on it each make one job on a queue of the
#     test's own;
#   - the program ended in each way it can be while its print waits on a
#     scheduler that never answers leaves nothing in TMPDIR;
#   - under a memory limit, 絵画 and a print either work or say why, again
#     and again, and never hang.
#
#   print_display_test.sh PENDARA_FIGURE
#
# Needs a display (PENDARA_TEST_DISPLAY), xdotool, and for the queue a CUPS
# scheduler with the PDF printer (PENDARA_TEST_PRINTER, as
# scripts/with-services.sh sets it up) and the right to add a queue;
# python3 plays the scheduler that never answers. Exit 77: none of it.
set -uo pipefail

program=${1:?usage: print_display_test.sh PENDARA_FIGURE}
here=$(dirname "$0")/..
work=$(mktemp -d)
# shellcheck source=../display_lib.sh
. "$here/display_lib.sh"
skip_without_test_display
command -v xdotool >/dev/null || { echo "skipped: no xdotool"; exit 77; }

xvfb_pid=""
pid=""
queue=""
stalled_pid=""
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
  [ -z "$stalled_pid" ] || kill "$stalled_pid" 2>/dev/null
  [ -z "$queue" ] || lpadmin -x "$queue" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_own_xvfb 1280x1024x24
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime LANG=C.UTF-8
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# 25 presses a second while a key is held.
xset r rate 250 25

main_title='^リサージュ曲線$'
board_title='^X = Cos  5θ'
window=""
find_window() { window=$(xdotool search --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1); [ -n "$window" ]; }
alive() { kill -0 "$pid" 2>/dev/null; }
# click WINDOW LEFT TOP WIDTH HEIGHT (twips): the middle of a control.
click() { xdotool mousemove --window "$1" $((($2 + $4 / 2) / 15)) $((($3 + $5 / 2) / 15)) click 1; }

# Starts the program (the words before it: env settings, or a ulimit) and
# opens 確認 over its board; its window in $insatu. False where it did not
# get there. The program takes SIGINT and SIGQUIT as from a terminal (a
# script's background jobs ignore them).
open_insatu() {
  env --default-signal=INT,QUIT "$@" "$program" >"$work/out.log" 2>&1 &
  pid=$!
  wait_for 100 find_window "$main_title" || return 1
  click "$window" 2520 135 1275 870                        # 絵画
  wait_for 100 find_window "$board_title" || return 1
  click "$window" 5760 5160 1815 615                       # the board's 印刷
  wait_for 100 find_window '^確認$' || return 1
  insatu=$window
}
stop() {
  [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  pid=""
}
# 確認's 印刷.
press_print() { click "$insatu" 240 4920 1095 615; }

# --- One press, one job
jobs_test=$work/jobs.test
cat >"$jobs_test" <<'TEST'
{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id
  DISPLAY job-id
}
TEST
job_count() {
  [ -n "$queue" ] || { echo 0; return; }
  ipptool -c "ipp://localhost/printers/$queue" "$jobs_test" 2>/dev/null | sed 1d | grep -c .
}
jobs_since() { [ "$(job_count)" -gt "$1" ]; }
ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
if [ -n "${PENDARA_TEST_PRINTER:-}" ] && command -v ipptool >/dev/null &&
  lpadmin -p "PendaraPresses$$" -E -v cups-pdf:/ -m "$ppd" 2>/dev/null; then
  queue=PendaraPresses$$
  # Each way of pressing, and how long to wait for what it may print.
  for way in held_return clicks; do
    before=$(job_count)
    if ! open_insatu env LPDEST="$queue"; then
      fail "$way: no 確認 opened: $(tail -n 3 "$work/out.log")"
      stop
      continue
    fi
    case $way in
      held_return)
        xdotool windowfocus "$insatu"
        sleep 0.3
        xdotool keydown Return
        sleep 3
        xdotool keyup Return ;;
      clicks)
        xdotool mousemove --window "$insatu" $(((240 + 1095 / 2) / 15)) $(((4920 + 615 / 2) / 15)) \
          click --repeat 40 --delay 1 1 ;;
    esac
    # The first job (a busy machine may take a while to make it), then long
    # enough for any second one to show.
    wait_for 150 jobs_since "$before" || true
    sleep 2
    made=$(($(job_count) - before))
    if [ "$made" -eq 1 ]; then pass "$way on 印刷 made one job"; else fail "$way on 印刷 made $made jobs"; fi
    alive && find_window '^確認$' || fail "$way: 確認 is gone"
    stop
  done
else
  echo "skipped: one press, one job (no test printer, or no right to add a queue)"
fi

# --- Nothing left behind: each way the program can end while its print
# waits on a scheduler that takes the connection and never answers.
if command -v python3 >/dev/null; then
  socket=$work/stalled.sock
  python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
held = []
while True:
    held.append(s.accept())
' "$socket" &
  stalled_pid=$!
  wait_for 50 test -S "$socket"
  for end in TERM INT HUP QUIT display; do
    tmp=$work/tmp-$end
    mkdir "$tmp"
    if ! open_insatu env TMPDIR="$tmp" CUPS_SERVER="$socket"; then
      fail "$end: no 確認 opened: $(tail -n 3 "$work/out.log")"
      stop
      continue
    fi
    press_print
    sleep 1.5
    if [ "$end" = display ]; then
      kill "$xvfb_pid"
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=""
    else
      kill -s "$end" "$pid"
    fi
    wait_for 100 bash -c "! kill -0 $pid 2>/dev/null" || fail "$end: the program did not end"
    left=$(ls -A "$tmp")
    if [ -z "$left" ]; then pass "ended by $end: nothing left in TMPDIR"; else fail "ended by $end: left $left"; fi
    stop
    [ -n "$xvfb_pid" ] || { start_own_xvfb 1280x1024x24; xset r rate 250 25; }
  done
else
  echo "skipped: nothing left behind (no python3 to play the scheduler)"
fi

# --- Under a memory limit, again and again: 絵画 opens a board that ticks
# (or the program ends with status 1 and says why), and 確認's 印刷 prints
# or says why in a message; nothing hangs, nothing is left in TMPDIR.
# AddressSanitizer reserves terabytes of address space at start, so a
# sanitized build cannot run under these limits at all.
rounds=${PENDARA_MEMORY_ROUNDS:-6}
limits="290000 270000"
if ldd "$program" 2>/dev/null | grep -q libasan; then
  echo "skipped: under a memory limit (a sanitized build)"
  limits=""
fi
printed_or_said() { find_window "^Pendara'\$" || { [ -n "$queue" ] && [ "$(job_count)" -gt "$1" ]; }; }
for limit in $limits; do
  tmp=$work/tmp-limit-$limit
  mkdir "$tmp"
  worked=0 said=0 ended=0
  for _ in $(seq "$rounds"); do
    if open_insatu env TMPDIR="$tmp" LPDEST="${queue:-${PENDARA_TEST_PRINTER:-none}}" \
      bash -c 'ulimit -v "$0" && exec "$@"' "$limit"; then
      before=$(job_count)
      press_print
      # A job, or the message box (the program's title) over 確認.
      if wait_for 150 printed_or_said "$before"; then
        if find_window "^Pendara'\$"; then said=$((said + 1)); else worked=$((worked + 1)); fi
      else
        fail "at $limit kB: 印刷 neither printed nor said why: $(tail -n 2 "$work/out.log")"
      fi
      alive || fail "at $limit kB: the program died printing: $(tail -n 2 "$work/out.log")"
    elif alive; then
      fail "at $limit kB: the program hangs before 確認: $(tail -n 2 "$work/out.log")"
    else
      wait "$pid"
      status=$?
      [ "$status" -eq 1 ] && [ -s "$work/out.log" ] && ended=$((ended + 1)) ||
        fail "at $limit kB: ended with status $status: $(tail -n 2 "$work/out.log")"
      pid=""
    fi
    stop
  done
  left=$(ls -A "$tmp")
  [ -z "$left" ] || fail "at $limit kB: left $left in TMPDIR"
  echo "info: at $limit kB: $worked printed, $said said why, $ended ended with a message"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
