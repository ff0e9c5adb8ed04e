# Shared by the tests that run programs under a headless Wayland compositor
# (sourced, not run). Needs test_user_lib.sh and display_lib.sh sourced
# before it, and $work, a temporary folder of the test's own, which
# open_wayland_work makes.
#
# sway runs headless with one 1920 x 1080 output, as the test user (it
# refuses root), in a runtime folder of its own; the programs run as the
# same user in that session, without DISPLAY, so that Qt picks its Wayland
# platform by itself.

# Whether everything the Wayland tests need is installed.
wayland_tools_present() {
  command -v sway >/dev/null && command -v swaymsg >/dev/null && command -v grim >/dev/null &&
    command -v wtype >/dev/null && command -v jq >/dev/null
}

# Ends the test with exit 77 (skipped) where they are not.
skip_without_wayland_tools() {
  if ! wayland_tools_present; then
    echo "skipped: sway, swaymsg, grim, wtype or jq is not installed"
    exit 77
  fi
}

# Makes $work and, when the test ends, stops its program, whatever the
# test's own test_cleanup stops (where it defines one) and the compositor,
# then takes $work away.
open_wayland_work() {
  work=$(mktemp -d)
  chmod 0755 "$work"
  trap close_wayland_work EXIT
}
close_wayland_work() {
  stop_app
  if declare -F test_cleanup >/dev/null; then test_cleanup; fi
  stop_sway
  wait 2>/dev/null || true
  rm -rf "$work"
}

# Starts the compositor. Sets wl_dir (its runtime folder, also the test
# user's HOME there), sway_pid and swaysock; the client socket is
# $wl_dir/$wl_socket.
start_sway() {
  wl_dir=$(test_user_dir "$work")
  cat >"$wl_dir/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1920x1080
xwayland disable
CONF
  # PENDARA_OUTPUT_SCALE, when set: the output's scale.
  if [ -n "${PENDARA_OUTPUT_SCALE:-}" ]; then echo "output HEADLESS-1 scale $PENDARA_OUTPUT_SCALE" >>"$wl_dir/sway.conf"; fi
  chmod 0644 "$wl_dir/sway.conf"
  as_test_user env -i PATH="$PATH" XDG_RUNTIME_DIR="$wl_dir" HOME="$wl_dir" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$wl_dir/sway.conf" </dev/null >"$wl_dir/sway.log" 2>&1 &
  wait_for 100 sway_socket_ready || { echo "FAIL: sway did not start: $(tail -n 3 "$wl_dir/sway.log")"; exit 1; }
  swaysock=$(ls "$wl_dir"/sway-ipc.*.sock)
  # The compositor's own process id is part of its IPC socket's name.
  sway_pid=${swaysock%.sock}
  sway_pid=${sway_pid##*.}
  wl_socket=$(cd "$wl_dir" && ls wayland-* | grep -v '\.lock$' | head -n 1)
  wait_for 100 wl swaymsg -t get_version || { echo "FAIL: sway does not answer"; exit 1; }
}

sway_socket_ready() {
  ls "$wl_dir"/sway-ipc.*.sock >/dev/null 2>&1 && ls "$wl_dir"/wayland-* 2>/dev/null | grep -qv '\.lock$'
}

# Runs the command as the test user in the compositor's session.
wl() {
  as_test_user env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$wl_dir" HOME="$wl_dir" \
    WAYLAND_DISPLAY="$wl_socket" SWAYSOCK="$swaysock" "$@"
}

# Ends the process $1 and everything it started (deepest first): a program
# run through wl is the child of runuser, itself the child of a subshell.
kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

# The program a test runs in the session: the test sets app_pid when it
# starts one, and stop_app ends it with everything it started.
app_pid=""
stop_app() {
  if [ -n "$app_pid" ]; then
    kill_tree "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
}

sway_running() { kill -0 "$sway_pid" 2>/dev/null; }

# Ends the compositor as a crash or a logout would, and waits for it.
stop_sway() {
  stop_wl_pointer
  [ -n "${sway_pid:-}" ] || return 0
  kill "$sway_pid" 2>/dev/null || true
  wait_for 50 eval '! sway_running' || kill -KILL "$sway_pid" 2>/dev/null || true
  sway_pid=""
}

# The compositor's windows, one a line: NAME<TAB>APP_ID<TAB>WxH+X+Y<TAB>FULLSCREEN
# (FULLSCREEN 1 for a fullscreen window, else 0).
sway_windows() {
  wl swaymsg -r -t get_tree | jq -r '.. | objects | select(.type == "con" or .type == "floating_con")
    | select(.pid != null)
    | "\(.name)\t\(.app_id)\t\(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)\t\(.fullscreen_mode)"'
}

# The line of sway_windows for the window named $1 (empty when there is none).
sway_window() { sway_windows | awk -F '\t' -v name="$1" '$1 == name' | head -n 1; }
has_sway_window() { [ -n "$(sway_window "$1")" ]; }
# A field of the tree (name, pid, app_id ...) of the first window whose name
# begins with $1; empty when there is none.
sway_window_field() {
  wl swaymsg -r -t get_tree | jq -r --arg p "$1" --arg f "$2" '[.. | objects | select(.pid != null and .name != null)
    | select(.name | startswith($p)) | .[$f]] | first // empty'
}

# Keys typed by a virtual keyboard. The compositor drops the first key of a
# new keyboard, so a harmless Shift goes first.
wl_keys() { wl wtype -k Shift_L -s 200 "$@"; }

# The colour of the output's pixel at ($1, $2), as ImageMagick writes it.
wl_pixel() {
  wl grim -g "$1,$2 1x1" - 2>/dev/null | convert png:- -format '%[pixel:p{0,0}]' info:- 2>/dev/null
}

# A virtual pointer (the tool tests/tools/wayland_pointer, path $1) that stays
# one device for the rest of the session; wl_pointer STEP... sends it steps
# ("at X Y", "by DX DY", "click") and gives it a moment to deliver them.
wl_pointer_fd=""
start_wl_pointer() {
  rm -f "$work/pointer.fifo"
  mkfifo "$work/pointer.fifo"
  wl "$1" <"$work/pointer.fifo" >"$wl_dir/pointer.log" 2>&1 &
  exec {wl_pointer_fd}>"$work/pointer.fifo"
}
wl_pointer() {
  echo "$* wait 50" >&"$wl_pointer_fd"
  sleep 0.2
}
stop_wl_pointer() {
  [ -n "$wl_pointer_fd" ] || return 0
  exec {wl_pointer_fd}>&-
  wl_pointer_fd=""
}
