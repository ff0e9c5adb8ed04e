#!/usr/bin/env bash
# Pendara.scr /P ends at once with status 0 whatever its settings file is:
# a FIFO, a link to an endless device, a file far too large, a folder; and
# the start-up goes on with its starting values there.
#
#   special_files_test.sh PENDARA_SCR OK_HELPER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: special_files_test.sh PENDARA_SCR OK_HELPER" >&2; exit 2; }
scr=$1
helper=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user's own copy is the file the saver reads when it exists.
ini=$work/config/pendara/Pendara.ini
fail=0
for kind in fifo dev_zero dev_urandom link_to_fifo too_large folder; do
  rm -rf "$work/config" "$work/fifo"
  mkdir -p "$work/config/pendara"
  case $kind in
    fifo) mkfifo "$ini" ;;
    dev_zero) ln -s /dev/zero "$ini" ;;
    dev_urandom) ln -s /dev/urandom "$ini" ;;
    link_to_fifo) mkfifo "$work/fifo"; ln -s "$work/fifo" "$ini" ;;
    too_large) printf '[Data]\r\nM=2\r\n' > "$ini"; truncate -s 50M "$ini" ;;
    folder) mkdir "$ini" ;;
  esac
  start=$(date +%s%N)
  status=0
  env XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    timeout 20 "$scr" /P > "$work/out.txt" 2>&1 || status=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $kind: /P ended with status $status after $ms ms"; cat "$work/out.txt"; fail=1
  else
    echo "ok: $kind: /P ended with status 0 after $ms ms"
  fi
  started=$(env XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" timeout 20 "$helper" "$work" startup 2>&1 |
    head -n 6 | tr '\n' ' ') || true
  if [ "$started" != "0.5 8 6 30 45 2 " ]; then
    echo "FAILED: $kind: the start-up read $started"; fail=1
  fi
done
exit $fail
