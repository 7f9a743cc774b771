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
  : >"$work/display"
  # -noreset: a server that resets once its last client has gone refuses
  # the clients that come meanwhile (the program after the checks below, or
  # started anew after Alt+X).
  Xvfb -displayfd 8 -noreset -screen 0 1280x1024x24 -nolisten tcp -auth "$work/xauth-server" \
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
  # The program starts only once a client of ours is let in.
  end=$((SECONDS + 30))
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $SECONDS -ge $end ]; then
      echo "FAIL: the display $DISPLAY of Xvfb takes no client" >&2
      sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
      exit 1
    fi
    sleep 0.05
  done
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

# The visible windows whose title matches a pattern.
window() { xdotool search --onlyvisible --name "$1"; }
# Prints "gone" once no visible window's title matches the pattern.
gone() { window "$1" >/dev/null 2>&1 || echo gone; }
# " (the program showed N error box(es))" once dismiss_boxes met any.
errors() { [ -s "$work/errors" ] && echo " (the program showed $(wc -l <"$work/errors") error box(es))" || true; }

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

fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && sed 's/^/  velto: /' "$work/log" >&2; exit 1; }

# The program's own folder ($work/prog: the binary beside its "Velto.ini",
# as installed) and a configuration folder ($work/cfg). The second argument
# holds "Velto.ini" lines (CR LF) to put before the link and folder settings.
prepare_program() {  # <binary> [ini lines]
  mkdir -p "$work/prog" "$work/cfg"
  cp "$1" "$work/prog/velto"
  printf '%b[Link]\r\nMode=1\r\nDestIP=127.0.0.1\r\n[Progs]\r\nDirConf=%s/cfg/\r\n' "${2:-}" "$work" \
    >"$work/prog/Velto.ini"
}

# Starts the program in its folder: $pid, its output in $work/log.
start_program() {
  cd "$work/prog"
  ./velto >"$work/log" 2>&1 &
  pid=$!
  cleanups+=('kill "$pid" 2>/dev/null')
}

# Polls until the command prints nothing, for at most $1 seconds.
wait_gone() {
  local end=$((SECONDS + $1)) out
  shift
  while [ $SECONDS -lt $end ]; do
    out=$("$@" 2>/dev/null | head -n 1) || true
    [ -z "$out" ] && return 0
    sleep 0.1
  done
  return 1
}

# --- windows of the program ($pid) and the records of its files ---------------
# A popup (a menu, a picker, a list) is a visible window of the program
# besides the main window and the dialogs given by id (its title is not in
# WM_NAME, so it is not searched for by name); popup prints its id.
popup() {  # [dialog ids...]
  local w skip=(-e "$main")
  for w; do skip+=(-e "$w"); done
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "${skip[@]}"
}
no_popup() { popup "$@" >/dev/null 2>&1 || echo gone; }

# The tree has the focus: Home Down selects the processor and the menu key
# opens its menu (again until the window takes keys). Given keys then pick an
# entry with Return, and the menu must close.
processor_menu() {  # [keys...]
  local menu=
  for _ in $(seq 20); do
    xdotool key Home Down Menu
    if menu=$(wait_for 1 popup); then break; fi
  done
  [ -n "$menu" ] || fail "the menu key opened no menu on the processor"
  [ $# -gt 0 ] || return 0
  xdotool key "$@" Return
  wait_for 10 no_popup >/dev/null || fail "the port menu did not close"
}

# Little-endian numbers of a file at an offset.
u8() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
# The records behind the 128-byte header, without the checksum, as hex.
records() { local n; n=$(stat -c %s "$1"); tail -c +129 "$1" | head -c $((n - 130)) | od -An -v -tx1 | tr -s ' \n' ' '; }

# Two saved configurations hold the same records: all but the header's name,
# date and time, and the checksum; otherwise says where they differ.
same_records() {  # <a> <b>
  local a=$1 b=$2 size diffs
  size=$(stat -c %s "$a")
  [ "$size" = "$(stat -c %s "$b")" ] || { echo "sizes $size and $(stat -c %s "$b")"; return 1; }
  diffs=$(cmp -l "$a" "$b" | awk -v n="$size" '$1 <= 32 || ($1 > 80 && $1 <= n - 2) { print $1 - 1 }' | head -n 5)
  [ -z "$diffs" ] || { echo "bytes differ at offsets $(echo $diffs)"; return 1; }
}

# --- steps of the scripts; $main is the main window --------------------------
# The file dialog of the title that a key or click has just asked for takes
# the name and Return. Should it not take them, they are typed again (the
# name over what the name field holds) while the dialog stays and the new
# file expected is not there: no wait of a fixed length decides when the
# dialog is ready. Returns 1 when no such dialog shows.
file_dialog() {  # <title> <name> [new file expected]
  local title="^$1\$" name=$2 file=${3:-} dialog try
  dialog=$(wait_for 10 window "$title") || return 1
  for try in 1 2 3; do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || return 0  # closed meanwhile
    xdotool key ctrl+a
    xdotool type --delay 20 "$name"
    xdotool key Return
    for _ in $(seq 50); do
      window "$title" >/dev/null 2>&1 || return 0
      if [ -n "$file" ] && [ -s "$file" ]; then return 0; fi
      dismiss_boxes
      sleep 0.1
    done
    echo "note: the dialog \"$1\" is still open after the name $name was typed (try $try)" >&2
  done
  fail "the dialog \"$1\" did not take the name $name$(errors)"
}

main_window() {
  main=$(wait_for 20 window '^Конфигуратор контроллера ВЕЛТО\.  IP=127\.0\.0\.1$') ||
    fail "the main window did not appear"
  xdotool windowfocus --sync "$main"
}

# F3 opens the saved configuration again (into a new one, after F4, with
# --new; --then runs a command once it is open) and F2 saves it over itself:
# the file is written anew (a save replaces it through a rename, so the name
# gets a new inode) with the same records as before.
reopen_and_resave() {  # [--new] [--then <command>] <cfg> [what, for the messages]
  local new= then=
  while :; do
    case $1 in
      --new) new=1; shift ;;
      --then) then=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local cfg=$1 what=${2:+$2: } before inode why
  before=$work/before-reopen.cfg
  cp "$cfg" "$before"
  inode=$(stat -c %i "$cfg")
  xdotool windowfocus --sync "$main"
  if [ -n "$new" ]; then xdotool key F4; fi
  xdotool key F3
  file_dialog 'Открыть' "$cfg" || fail "${what}F3 did not ask for a file"
  if [ -n "$then" ]; then $then; fi
  # A key that reached the window while the dialog was still going is
  # pressed again; a second save of the same file changes nothing.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$main"
    xdotool key F2
    for _ in $(seq 50); do [ "$(stat -c %i "$cfg")" != "$inode" ] && break; dismiss_boxes; sleep 0.1; done
    [ "$(stat -c %i "$cfg")" != "$inode" ] && break
    window '^Сохранить как$' >/dev/null && fail "${what}F2 after opening asked for a name: the open did not keep it"
  done
  [ "$(stat -c %i "$cfg")" != "$inode" ] || fail "${what}F2 after opening did not write $cfg"
  why=$(same_records "$before" "$cfg") || fail "${what}the reopened configuration was saved with other records: $why"
  dismiss_boxes
}

# Alt+X closes the program within the seconds given (10 unless given).
quit_program() {  # [seconds] [message if it does not]
  local tenths=$((${1:-10} * 10))
  dismiss_boxes
  xdotool windowfocus --sync "$main"
  xdotool key alt+x
  for _ in $(seq "$tenths"); do kill -0 "$pid" 2>/dev/null || break; dismiss_boxes; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "${2:-Alt+X did not close the program}$(errors)"
  return 0
}
