#!/usr/bin/env bash
# Runs a command with the services the tests and benchmarks need, and stops
# again whatever it started:
#   - an Xvfb display of its own (DISPLAY and PENDARA_TEST_DISPLAY);
#   - a CUPS scheduler (a running one is reused; runs side by side share
#     it, and the last of them to end stops it if one of them started it)
#     with the PDF printer queue
#     PendaraPDF as this command's default printer (LPDEST, and the system
#     default when there is none yet); PENDARA_TEST_PRINTER names the queue,
#     PENDARA_TEST_PDF_DIR the folder where its PDF files land.
#
#   scripts/with-services.sh COMMAND [ARG...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: scripts/with-services.sh COMMAND [ARG...]" >&2
  exit 2
fi

queue=PendaraPDF
queue_ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
cups_pdf_conf=/etc/cups/cups-pdf.conf

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Each run holds a shared lock on this file while it uses the scheduler;
# the pid of a scheduler that a run started is in the other file.
services_dir=${PENDARA_SERVICES_DIR:-/tmp}
cups_lock=$services_dir/pendara-services-cups.lock
cups_started=$services_dir/pendara-services-cupsd.pid

xvfb_pid=""
cupsd_pid=""
cups_locked=""
# shellcheck disable=SC2317  # runs from the EXIT trap
stop_services() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$cups_locked" ]; then
    # Nobody else holds the lock: this is the last run that uses the scheduler.
    if flock -xn 9; then stop_started_cupsd; fi
    exec 9>&-
  fi
}

# Stops the scheduler that one of the runs started, if it still runs.
# shellcheck disable=SC2317  # runs from the EXIT trap
stop_started_cupsd() {
  local pid
  pid=$(cat "$cups_started" 2>/dev/null) || return 0
  rm -f "$cups_started"
  [ -n "$pid" ] || return 0
  # Still that scheduler (or the sudo that runs it), not a process that got its number since.
  case $(cat "/proc/$pid/comm" 2>/dev/null) in cupsd | sudo) ;; *) return 0 ;; esac
  "${as_root[@]}" kill "$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  if [ "$pid" = "$cupsd_pid" ]; then
    wait "$pid" 2>/dev/null || true
  else
    wait_for 100 test ! -e "/proc/$pid" || true
  fi
}
trap stop_services EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# waits up to $1 tenths of a second for the command after it to succeed
wait_for() {
  local tenths=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
}

# --- Xvfb: it picks a free display number itself and says which, so runs
# started at the same moment never end up sharing one server.
start_xvfb() {
  local number_file
  number_file=$(mktemp)
  exec 3>"$number_file"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  if wait_for 100 test -s "$number_file"; then
    local n
    n=$(cat "$number_file")
    rm -f "$number_file"
    if wait_for 100 xdpyinfo -display ":$n"; then
      export DISPLAY=":$n" PENDARA_TEST_DISPLAY=":$n"
      return 0
    fi
  fi
  rm -f "$number_file"
  echo "with-services.sh: could not start Xvfb" >&2
  return 1
}

# --- CUPS
scheduler_running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }

start_cups() {
  # Opened without creating it where it exists: /tmp may refuse to open
  # another user's file for creating.
  if [ -e "$cups_lock" ]; then exec 9<"$cups_lock"; else exec 9>>"$cups_lock"; fi
  chmod 0666 "$cups_lock" 2>/dev/null || true
  flock -x 9
  cups_locked=1
  if ! scheduler_running; then
    "${as_root[@]}" mkdir -p /run/cups
    # Without the lock's descriptor: the lock is this run's, not the scheduler's.
    "${as_root[@]}" cupsd -f 9<&- </dev/null >/dev/null 2>&1 &
    cupsd_pid=$!
    echo "$cupsd_pid" > "$cups_started"
    # lpstat -r exits 0 either way; only its text tells.
    if ! wait_for 150 scheduler_running; then
      echo "with-services.sh: cupsd did not start" >&2
      return 1
    fi
  fi
  if ! lpstat -p "$queue" >/dev/null 2>&1; then
    # lpadmin warns that printer drivers are deprecated; the PDF printer
    # has no other way in.
    "${as_root[@]}" lpadmin -p "$queue" -E -v cups-pdf:/ -m "$queue_ppd" 2>/dev/null
  fi
  # A machine with a default printer of its own keeps it; the command sees
  # the PDF queue as its default through LPDEST.
  if ! lpstat -d 2>/dev/null | grep -q 'system default destination:'; then
    "${as_root[@]}" lpadmin -d "$queue"
  fi
  export LPDEST=$queue PENDARA_TEST_PRINTER=$queue
  export PENDARA_TEST_PDF_DIR
  PENDARA_TEST_PDF_DIR=$(pdf_dir)
  # Set up: other runs may start now, and use the scheduler alongside.
  flock -s 9
}

# The PDF printer writes a job into its owner's folder from the Out setting
# of its configuration (${HOME}/PDF unless changed).
# shellcheck disable=SC2016  # ${HOME} and ${USER} are the file's own words
pdf_dir() {
  local user home out
  user=$(id -un)
  home=$(getent passwd "$user" | cut -d: -f6)
  out=""
  [ -r "$cups_pdf_conf" ] && out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\{1,\}//p' "$cups_pdf_conf" | tail -n 1)
  out=${out:-'${HOME}/PDF'}
  out=${out//'${HOME}'/$home}
  out=${out//'${USER}'/$user}
  printf '%s\n' "$out"
}

start_xvfb
start_cups

status=0
"$@" 9<&- || status=$?
exit "$status"
