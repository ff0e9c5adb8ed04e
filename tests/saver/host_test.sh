#!/usr/bin/env bash
# Pendara.scr under a screen-saver host: drawn into a window another program
# made (-window-id), ended by SIGTERM with the settings file untouched; the
# picture of the whole screen scaled down into a smaller window, and a
# window resized under the running saver followed; then under the real
# xscreensaver daemon, which starts it on activation and stops it on
# deactivation.
#
#   host_test.sh PENDARA_SCR PENDARA_INI HOST_WINDOW
#
# Runs only where the tests have a display (PENDARA_TEST_DISPLAY set), on an
# Xvfb of its own. Exit 77: skipped.
set -euo pipefail

# shellcheck source=../display_lib.sh
. "$(dirname "$0")/../display_lib.sh"
skip_without_test_display
scr=$1 ini=$2 host_window=$3

work=$(mktemp -d)
chmod 755 "$work"
# The settings beside the program under test, never a copy of the user's own.
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_own_xvfb 1024x768x24
pids+=("$xvfb_pid")

cp "$scr" "$ini" "$work/"
saver="$work/$(basename "$scr")"
settings="$work/Pendara.ini"
before=$(cksum < "$settings")

# --- a window of another program ---
"$host_window" 640 480 > "$work/host-id" &
pids+=($!)
wait_for 100 test -s "$work/host-id" || { echo "FAIL: no host window"; exit 1; }
host=$(cat "$work/host-id")
# Hosts may put options of their own before the window's.
"$saver" -install -window-id "$host" > "$work/saver.log" 2>&1 &
saver_pid=$!
pids+=($saver_pid)
child_of_host() { xwininfo -children -id "$host" | grep -q '640x480+0+0'; }
if wait_for 100 child_of_host; then pass "the saver covers the host's window at its size"; else fail "no window of the saver in the host's window"; fi
frames_differ() {
  import -window "$host" "$work/a.png" && sleep 0.2 && import -window "$host" "$work/b.png" &&
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" /dev/null 2>&1 || true)" != 0 ]
}
if wait_for 100 frames_differ; then pass "the picture in the host's window changes"; else fail "nothing moves in the host's window"; fi
# The black square and a background colour that is not black.
colours=$(convert "$work/b.png" -format %c histogram:info:- | wc -l)
if [ "$colours" -ge 2 ] && convert "$work/b.png" -format %c histogram:info:- | grep -q '#000000'; then
  pass "square and background drawn"
else
  fail "square or background missing ($colours colours)"
fi
kill -TERM "$saver_pid"
if wait_for 50 bash -c "! kill -0 $saver_pid"; then pass "SIGTERM ends the saver"; else fail "the saver outlived SIGTERM"; fi
[ "$(cksum < "$settings")" = "$before" ] && pass "settings file untouched" || fail "the settings file changed"

# --- the picture of the whole screen fitted to the host's window: the
# square 412 pixels wide on the 1024 x 768 screen, 400 / 1024 of that in a
# 400 x 300 window; a window resized under the running saver is followed,
# its picture scaled anew and painted to its edges.
# The black square's box (WxH+X+Y) in a screenshot: every black pixel white,
# everything else black, then the box of what is white.
square_box() {
  convert "$1" -fill red +opaque black -fill white -opaque black -fill black -opaque red -format '%@' info:- 2>/dev/null
}
# The pixels outside the square that are black: the host's own window showing.
black_outside_square() {
  local w h x y
  IFS='x+' read -r w h x y <<< "$(square_box "$1")"
  convert "$1" -fill white -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" -fill white +opaque black \
    -format '%[fx:int(w*h*(1-mean)+0.5)]' info:-
}
"$host_window" 400 300 > "$work/host3-id" &
pids+=($!)
wait_for 100 test -s "$work/host3-id" || { echo "FAIL: no third host window"; exit 1; }
host3=$(cat "$work/host3-id")
XSCREENSAVER_WINDOW=$host3 "$saver" --root > "$work/saver3.log" 2>&1 &
saver3_pid=$!
pids+=($saver3_pid)
shown_at() { xwininfo -children -id "$host3" | grep -q "$1+0+0"; }
square_is() {
  import -window "$host3" "$work/h.png" || return 1
  case $(square_box "$work/h.png") in "$1x$1"+*) return 0 ;; *) return 1 ;; esac
}
if wait_for 100 shown_at 400x300 && wait_for 50 square_is 161; then
  pass "a 400 x 300 host shows the square at 400/1024 of its 412 pixels"
else
  fail "in a 400 x 300 host: the saver's window $(xwininfo -children -id "$host3" | grep -o '[0-9]*x[0-9]*+0+0'), square $(square_box "$work/h.png")"
fi
for step in "1000 700 376" "1024 768 412" "200 150 80"; do
  read -r width height side <<< "$step"
  xdotool windowsize "$host3" "$width" "$height"
  if wait_for 100 shown_at "${width}x$height" && wait_for 50 square_is "$side"; then
    pass "the host resized to $width x $height: followed, the square $side pixels"
  else
    fail "the host resized to $width x $height: the saver's window $(xwininfo -children -id "$host3" | grep -o '[0-9]*x[0-9]*+0+0'), square $(square_box "$work/h.png")"
  fi
  black=$(black_outside_square "$work/h.png")
  [ "$black" -eq 0 ] && pass "painted to the edges of the $width x $height host" ||
    fail "$black pixels of the $width x $height host unpainted"
done
kill "$saver3_pid"
wait "$saver3_pid" 2>/dev/null || true

# --- the host goes and its window with it: nothing left to draw into
"$host_window" 320 200 > "$work/host2-id" &
host2_pid=$!
pids+=($host2_pid)
wait_for 100 test -s "$work/host2-id" || { echo "FAIL: no second host window"; exit 1; }
host2=$(cat "$work/host2-id")
"$saver" -window-id "$host2" > "$work/saver2.log" 2>&1 &
saver_pid=$!
pids+=($saver_pid)
wait_for 100 bash -c "xwininfo -children -id $host2 | grep -q '320x200+0+0'" || fail "no window of the saver in the second host's window"
kill -KILL "$host2_pid"
if wait_for 50 bash -c "! kill -0 $saver_pid"; then
  status=0
  wait "$saver_pid" || status=$?
  if [ "$status" -eq 1 ] && grep -q "is gone" "$work/saver2.log"; then pass "the host's window gone ends the saver: status 1, says so"; else
    fail "the host's window gone: status $status: $(cat "$work/saver2.log")"
  fi
else
  fail "the saver outlived the host's window"
fi

# --- requests that name no window it can draw into: a message, status 1
bad_request() {
  local name=$1 said=$2
  shift 2
  local status=0
  timeout 20 "$@" > "$work/bad.log" 2>&1 || status=$?
  if [ "$status" -eq 1 ] && grep -q "$said" "$work/bad.log"; then pass "$name: status 1, says so"; else
    fail "$name: status $status: $(cat "$work/bad.log")"
  fi
}
bad_request "a host variable naming no window" "no window 0xdeadbeef" env XSCREENSAVER_WINDOW=0xdeadbeef "$saver"
bad_request "-window-id naming no window" "no window 0xdeadbeef" "$saver" -window-id 0xdeadbeef
bad_request "a host's window where the windows are not X11 ones" "X screen-saver host" "$saver" -platform offscreen -root
# A window that shows nothing, and a pixmap: nothing drawn there could be seen.
for kind in input-only pixmap; do
  "$host_window" --"$kind" 320 200 > "$work/$kind-id" &
  pids+=($!)
  wait_for 100 test -s "$work/$kind-id" || fail "no $kind made"
done
bad_request "-window-id naming an input-only window" "window $(cat "$work/input-only-id") is an input-only window" \
  "$saver" -window-id "$(cat "$work/input-only-id")"
bad_request "-window-id naming a pixmap" "$(cat "$work/pixmap-id") is a pixmap, not a window" \
  "$saver" -window-id "$(cat "$work/pixmap-id")"
bad_request "a host variable naming a pixmap" "is a pixmap" env XSCREENSAVER_WINDOW="$(cat "$work/pixmap-id")" "$saver" -root
[ "$(cksum < "$settings")" = "$before" ] && pass "settings file untouched" || fail "the settings file changed"

# --- the real xscreensaver daemon ---
if ! command -v xscreensaver > /dev/null; then
  fail "xscreensaver is not installed"
  exit 1
fi
# xscreensaver launches no saver for root: run it as nobody there.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(runuser -u nobody --)
  chown -R nobody "$work"
fi
home="$work/home"
mkdir -p "$home"
cat > "$home/.xscreensaver" <<CONF
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	"Pendara" $saver -root \n
CONF
[ "$(id -u)" -eq 0 ] && chown -R nobody "$home"
run() { "${as_user[@]}" env HOME="$home" DISPLAY="$DISPLAY" "$@"; }
run xscreensaver -no-splash > "$work/xscreensaver.log" 2>&1 &
pids+=($!)
wait_for 100 run xscreensaver-command -version || { echo "FAIL: xscreensaver did not start"; exit 1; }
run xscreensaver-command -activate > /dev/null
if wait_for 100 pgrep -f "^$saver"; then pass "xscreensaver starts Pendara.scr"; else fail "xscreensaver started no saver"; cat "$work/xscreensaver.log"; fi
drawing() {
  import -window root "$work/c.png" && sleep 0.2 && import -window root "$work/d.png" &&
    [ "$(compare -metric AE "$work/c.png" "$work/d.png" /dev/null 2>&1 || true)" != 0 ]
}
if wait_for 100 drawing; then pass "Pendara.scr draws under xscreensaver"; else fail "nothing drawn under xscreensaver"; fi
in_host_window() {
  local w
  for w in $(xdotool search --pid "$(pgrep -f "^$saver" | head -n 1)" 2>/dev/null); do
    xwininfo -tree -id "$w" | grep -q 'Parent window id: .*"XScreenSaver"' && return 0
  done
  return 1
}
if wait_for 50 in_host_window; then pass "it draws inside xscreensaver's window"; else fail "its window is not inside xscreensaver's"; fi
run xscreensaver-command -deactivate > /dev/null
if wait_for 100 bash -c "! pgrep -f '^$saver'"; then pass "deactivating stops Pendara.scr"; else fail "Pendara.scr outlived the deactivation"; fi
run xscreensaver-command -exit > /dev/null || true
[ "$(cksum < "$settings")" = "$before" ] && pass "settings file still untouched" || fail "the settings file changed"

[ "$failures" -eq 0 ] || exit 1
