#!/usr/bin/env bash
# The real program against the simulated controller, both on UDP port 208 of
# the loopback network (the program on 127.0.0.1, the controller on
# 127.0.0.2), under a virtual X display and driven by xdotool:
#   F2 saves the new configuration as A;
#   F5 writes it to the controller (question, then the login dialog), and the
#      controller's "Vel3307.cfg" must hold A's records;
#   F6 reads it back without asking for the login again, and F2 then saves
#      the tree read to A anew: the same records again;
#   Alt+X closes the program;
#   against a slow controller, Alt+X during F5 closes the window only once the
#      write has ended: the controller gets the whole file, no box appears and
#      the program exits.
# Port 208 needs the right to bind it; without it the test is skipped (77).
#   e2e_transfer.sh <velto binary> <velto_sim binary>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

Login=operator
Password=Sekret-7

bin=$(readlink -f "$1")
sim=$(readlink -f "$2")
start_scratch
mkdir -p "$work/prog" "$work/cfg" "$work/store"
# The program's folder is the one its binary lies in.
cp "$bin" "$work/prog/velto"
printf '[Link]\r\nMode=1\r\nSelfIP=127.0.0.1\r\nDestIP=127.0.0.2\r\n[Progs]\r\nDirConf=%s/cfg/\r\n[Key]\r\nSavePassword=0\r\n' \
  "$work" >"$work/prog/Velto.ini"
start_display

pid=
simpid=
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && sed 's/^/  velto: /' "$work/log" >&2
  [ -f "$work/sim.log" ] && sed 's/^/  /' "$work/sim.log" >&2
  exit 1
}
skip() { echo "SKIP: $*"; exit 77; }

# --- Port 208 ---------------------------------------------------------------
# One machine has one port 208 on each loopback address: runs of this test
# from other checkouts take turns on a lock of a fixed name. Its children do
# not inherit it (9<&-), so a stray one never holds it.
lock=/tmp/velto-e2e-udp208.lock
(umask 0 && : >>"$lock") 2>/dev/null || true
exec 9<"$lock" || fail "cannot open the lock $lock"
flock -w 60 9 || skip "another run has held UDP port 208 ($lock) for 60 s"
# Whatever else holds port 208 (on these addresses or all of them) is no run of this test.
taken=$(awk 'FNR > 1 && $2 ~ /:00D0$/ { print $2 }' /proc/net/udp /proc/net/udp6 2>/dev/null | head -n 3)
[ -z "$taken" ] || skip "UDP port 208 is taken by another program: $(echo $taken)"

# --- The controller ---------------------------------------------------------
# Starts the simulated controller with the given extra options and waits for it
# to listen.
start_sim() {
  # Emptied here, not by the child's redirection: the wait below must never
  # read the previous controller's "listening on".
  : >"$work/sim.log"
  "$sim" --listen 127.0.0.2:208 --type 18 --firmware 2.5 --user "$Login=$Password" "$@" \
    >>"$work/sim.log" 2>&1 9<&- &
  simpid=$!
  local end=$((SECONDS + 30)) rc
  until grep -q 'listening on' "$work/sim.log" 2>/dev/null; do
    if ! kill -0 "$simpid" 2>/dev/null; then
      set +e
      wait "$simpid"
      rc=$?
      set -e
      simpid=
      if [ "$rc" = 77 ]; then
        sed 's/^/  /' "$work/sim.log"
        skip "the simulated controller cannot bind UDP 127.0.0.2:208 (needs root or CAP_NET_BIND_SERVICE)"
      fi
      fail "the simulated controller ended with $rc"
    fi
    [ $SECONDS -lt $end ] || fail "the simulated controller did not start within 30 s"
    sleep 0.05
  done
}
cleanups+=('[ -n "$simpid" ] && kill "$simpid" 2>/dev/null')
start_sim --store "$work/store"

# --- The program ------------------------------------------------------------
cd "$work/prog"
./velto >"$work/log" 2>&1 9<&- &
pid=$!
cleanups+=('[ -n "$pid" ] && kill "$pid" 2>/dev/null')
# Whether the program's socket on 127.0.0.1:208 is gone (the link is open only during a command).
link_closed() { grep -q ' 0100007F:00D0 ' /proc/net/udp || echo closed; }

# F5 in the main window: "Да" to the question, then the login and password.
write_with_login() {
  local question form
  xdotool windowfocus --sync "$main"
  xdotool key F5
  question=$(wait_for 10 window '^Velto - Запрос$') || fail "F5 did not ask before writing$(errors)"
  xdotool windowfocus --sync "$question"
  xdotool key Return  # "Да"
  form=$(wait_for 10 window '^Идентификация пользователя$') || fail "F5 did not ask for the login$(errors)"
  # The program takes the focus change before the keys that follow it: the
  # form is active then and its login edit, which holds "admin", has the
  # focus. Replace it, then the password.
  xdotool windowfocus --sync "$form"
  xdotool key ctrl+a
  xdotool type --delay 10 "$Login"
  xdotool key Tab
  xdotool type --delay 10 "$Password"
  xdotool key Return
  wait_for 10 gone '^Идентификация пользователя$' >/dev/null || fail "the login form stayed open after Return$(errors)"
}

main=$(wait_for 20 window '^Конфигуратор контроллера ВЕЛТО\.  IP=127\.0\.0\.2$') ||
  fail "the main window did not appear"

# --- F2: the new configuration as A -------------------------------------------
xdotool windowfocus --sync "$main"
A=$work/cfg/a.cfg
xdotool key F2
file_dialog 'Сохранить как' a "$A" || fail "F2 did not ask for a file name"
# Written through a temporary file and a rename: once there, it is whole.
wait_for 10 find "$A" -size +0 >/dev/null || fail "F2 wrote no $A$(errors)"
cp "$A" "$work/a0.cfg"

# --- F5: write it to the controller -------------------------------------------
dismiss_boxes
write_with_login
stored=$work/store/Vel3307.cfg
wait_for 15 grep -m1 'stored Vel3307.cfg' "$work/sim.log" >/dev/null ||
  fail "the controller did not get Vel3307.cfg$(errors)"
[ -f "$stored" ] || fail "the controller did not keep $stored"
why=$(same_records "$work/a0.cfg" "$stored") || fail "the controller's Vel3307.cfg is not A: $why"
# The command ends by closing the link: then the next one may start.
wait_for 10 link_closed >/dev/null || fail "the link stayed open after the write$(errors)"

# --- F6: read it back, then F2 saves the tree read as A again -------------------
xdotool windowfocus --sync "$main"
xdotool key F6
end=$((SECONDS + 15))
until grep -q 'served Vel3307.cfg' "$work/sim.log"; do
  [ $SECONDS -lt $end ] || fail "F6 did not read Vel3307.cfg$(errors)"
  window '^Идентификация пользователя$' >/dev/null 2>&1 && fail "F6 asked for the login again"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  dismiss_boxes
  sleep 0.1
done
wait_for 10 link_closed >/dev/null || fail "the link stayed open after the read$(errors)"
rm -f "$A"
# F2 saves under the known name without asking; while the read still loads
# the tree it is refused with a beep, so it is pressed until the file is there.
end=$((SECONDS + 15))
until [ -s "$A" ]; do
  [ $SECONDS -lt $end ] || fail "F2 after the read wrote no $A$(errors)"
  window '^Сохранить как$' >/dev/null 2>&1 && fail "F2 after the read asked for a file name"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  dismiss_boxes
  xdotool windowfocus --sync "$main" key F2 2>/dev/null || true
  sleep 0.3
done
why=$(same_records "$work/a0.cfg" "$A") || fail "the configuration read back saves differently: $why"
[ -s "$work/errors" ] && fail "the program showed error boxes$(errors)"

# --- Alt+X ------------------------------------------------------------------------
quit_program
pid=

# The controller writes its store on the way out: still the same file.
kill -TERM "$simpid"
set +e
wait "$simpid"
rc=$?
set -e
simpid=
[ "$rc" = 0 ] || fail "the simulated controller ended with $rc"
why=$(same_records "$work/a0.cfg" "$stored") || fail "the controller's store on exit: $why"

# --- Alt+X during F5, with a slow controller ---------------------------------------
start_sim --delay 300
./velto >"$work/log" 2>&1 9<&- &
pid=$!
main=$(wait_for 20 window '^Конфигуратор контроллера ВЕЛТО\.  IP=127\.0\.0\.2$') ||
  fail "the main window did not appear again"
write_with_login
wait_for 15 grep -m1 'writing Vel3307.cfg' "$work/sim.log" >/dev/null || fail "F5 did not start the write$(errors)"
quit_program 30 "the program did not exit after Alt+X during the write"
pid=
grep -q 'stored Vel3307.cfg' "$work/sim.log" || fail "Alt+X cut the write short$(errors)"
[ -s "$work/errors" ] && fail "Alt+X during the write showed error boxes$(errors)"
kill -TERM "$simpid"
wait "$simpid" || true
simpid=
echo "wrote A to the controller, read it back and saved the same records; Alt+X waited for a write"
