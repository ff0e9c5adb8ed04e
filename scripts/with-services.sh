#!/usr/bin/env bash
# Runs a command with the services the tests and benchmarks need, and stops
# again whatever it started:
#   - an Xvfb display of its own (DISPLAY and PENDARA_TEST_DISPLAY);
#   - a CUPS scheduler (a running one is reused) with the PDF printer queue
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

xvfb_pid=""
cupsd_pid=""
# shellcheck disable=SC2317  # runs from the EXIT trap
stop_services() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$cupsd_pid" ]; then
    "${as_root[@]}" kill "$cupsd_pid" 2>/dev/null || kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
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

# --- Xvfb: the first display number from 99 up that nobody holds.
start_xvfb() {
  local n
  for n in $(seq 99 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    if wait_for 100 xdpyinfo -display ":$n"; then
      export DISPLAY=":$n" PENDARA_TEST_DISPLAY=":$n"
      return 0
    fi
    # Lost a race for that number, or Xvfb failed: try the next one.
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  echo "with-services.sh: could not start Xvfb" >&2
  return 1
}

# --- CUPS
scheduler_running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }

start_cups() {
  if ! scheduler_running; then
    "${as_root[@]}" mkdir -p /run/cups
    "${as_root[@]}" cupsd -f </dev/null >/dev/null 2>&1 &
    cupsd_pid=$!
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
"$@" || status=$?
exit "$status"
