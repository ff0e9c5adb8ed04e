#!/usr/bin/env bash
# scripts/with-services.sh when runs overlap (test suites side by side): a
# run that started the print scheduler and ends first leaves it to the runs
# still going; the last run to end stops it; a scheduler that was running
# before any run stays. The scheduler and its tools are stand-ins here, so
# the machine's own scheduler is never touched.
#
#   with_services_test.sh WITH_SERVICES
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: with_services_test.sh WITH_SERVICES" >&2; exit 2; }
services=$1
# Not as root, the script starts the scheduler through sudo, which would
# not find the stand-ins.
[ "$(id -u)" -eq 0 ] || { echo "skipped: runs as root only"; exit 77; }
command -v Xvfb > /dev/null && command -v flock > /dev/null || { echo "skipped: Xvfb or flock missing"; exit 77; }

work=$(mktemp -d)
stubs=$work/bin
mkdir "$stubs"
cleanup() {
  [ -s "$work/cupsd.pid" ] && kill "$(cat "$work/cupsd.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# A scheduler that runs until it is stopped and says where it is.
cat > "$stubs/cupsd" <<STUB
#!/bin/sh
echo \$\$ > "$work/cupsd.pid"
trap 'rm -f "$work/cupsd.pid"; kill \$child 2>/dev/null; exit 0' TERM
sleep 1000 & child=\$!
wait
STUB
cat > "$stubs/lpstat" <<STUB
#!/bin/sh
case \$1 in
  -r) if [ -s "$work/cupsd.pid" ] && kill -0 "\$(cat "$work/cupsd.pid")" 2>/dev/null; then
        echo "scheduler is running"; else echo "scheduler is not running"; fi ;;
  -d) echo "system default destination: PendaraPDF" ;;
esac
exit 0
STUB
printf '#!/bin/sh\nexit 0\n' > "$stubs/lpadmin"
chmod +x "$stubs"/*
run() { PATH=$stubs:$PATH PENDARA_SERVICES_DIR=$work "$services" "$@"; }
scheduler_up() { [ -s "$work/cupsd.pid" ] && kill -0 "$(cat "$work/cupsd.pid")" 2>/dev/null; }
wait_for() { # TENTHS COMMAND...
  local tenths=$1; shift
  until "$@"; do tenths=$((tenths - 1)); [ "$tenths" -gt 0 ] || return 1; sleep 0.1; done
}

# --- the first run starts the scheduler and ends while a second one prints
run sh -c 'sleep 1' > "$work/first.log" 2>&1 &
first=$!
wait_for 100 scheduler_up || bad "the first run did not start the scheduler: $(cat "$work/first.log")"
run sh -c 'sleep 3; lpstat -r' > "$work/second.log" 2>&1 &
second=$!
wait "$first" || bad "the first run failed: $(cat "$work/first.log")"
wait "$second" || bad "the second run failed: $(cat "$work/second.log")"
grep -q '^scheduler is running' "$work/second.log" ||
  bad "the first run to end took the scheduler from the second: $(cat "$work/second.log")"
wait_for 50 eval '! scheduler_up' || bad "the last run to end left the scheduler running"

# --- a scheduler that was there before stays
"$stubs/cupsd" &
wait_for 50 scheduler_up || bad "the stand-in scheduler did not start"
run true > "$work/third.log" 2>&1 || bad "a run with a running scheduler failed: $(cat "$work/third.log")"
scheduler_up || bad "a run stopped a scheduler it had not started"

[ $fail = 0 ] && echo "with-services: the scheduler is shared and stopped by the last run"
exit $fail
