# Shared by the end-to-end scripts. start_scratch makes $work; the scripts
# set $pid (the program) before wait_for and dismiss_boxes.

cleanups=()
run_cleanups() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
}
trap run_cleanups EXIT

# A scratch folder of its own ($work, removed on exit) holding the test's home:
# what the program and Qt keep in the user's folders (the file dialog's
# history in QtProject.conf, caches) stays there.
start_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/velto-e2e.XXXXXX")
  cleanups+=('rm -rf "$work"')
  mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/run"
  chmod 700 "$work/run"
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
  # No session bus: the login must not touch the desktop's own password store
  # (it answers "unavailable" at once).
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus
  unset XDG_SESSION_TYPE WAYLAND_DISPLAY
}

# A virtual X display of its own. Xvfb takes the first free display number
# itself (-displayfd), so two runs at once never share one, and only clients
# with the cookie in $XAUTHORITY may connect to it.
start_display() {
  local cookie n=
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  : >"$work/xauth-server"
  : >"$work/xauth"
  # The server takes every cookie of its file, whatever display it names.
  xauth -q -f "$work/xauth-server" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -auth "$work/xauth-server" \
    8>"$work/display" 9<&- >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  cleanups+=('kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null')
  local end=$((SECONDS + 30))
  # The number is written once the server takes connections.
  until n=$(sed -n '1{/^[0-9][0-9]*$/p}' "$work/display") && [ -n "$n" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $end ]; then
      echo "FAIL: Xvfb did not start" >&2
      sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
      exit 1
    fi
    sleep 0.05
  done
  export DISPLAY=:$n XAUTHORITY=$work/xauth
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
  # Tests elsewhere run offscreen; these need the X display.
  export QT_QPA_PLATFORM=xcb
}

# Error boxes are closed with Enter, and remembered in $work/errors so that a
# test can tell that the program complained.
dismiss_boxes() {
  local box
  for box in $(xdotool search --onlyvisible --name '^Velto - Ошибка$' 2>/dev/null); do
    echo "$box" >>"$work/errors"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  done
}

# Polls until the command prints something, for at most $1 seconds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds)) out
  while [ $SECONDS -lt $end ]; do
    dismiss_boxes
    out=$("$@" 2>/dev/null | head -n 1) || true
    if [ -n "$out" ]; then echo "$out"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Reading configuration files: little-endian numbers at an offset, and the
# comparison of two saves of one configuration.
u8() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
same_records() {  # <a> <b>: all but the header's name, date and time, and the checksum
  local a=$1 b=$2 size diffs
  size=$(stat -c %s "$a")
  [ "$size" = "$(stat -c %s "$b")" ] || { echo "sizes $size and $(stat -c %s "$b")"; return 1; }
  diffs=$(cmp -l "$a" "$b" | awk -v n="$size" '$1 <= 32 || ($1 > 80 && $1 <= n - 2) { print $1 - 1 }' | head -n 5)
  [ -z "$diffs" ] || { echo "bytes differ at offsets $(echo $diffs)"; return 1; }
}
