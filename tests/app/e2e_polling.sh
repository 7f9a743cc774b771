#!/usr/bin/env bash
# The real program under a virtual X display: from the tree, the processor's
# menu adds a remote-station polling port and Enter on the port adds two
# stations; F2 saves, and the file holds the port (group 112) with its
# link-status list of two entries and two stations (group 206). F3 opens the
# file again and F2 writes it anew: the records are the same byte for byte.
#   e2e_polling.sh <path of the velto binary>
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  bin=$(readlink -f "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/prog" "$work/cfg" "$work/run"
  chmod 700 "$work/run"
  cp "$bin" "$work/prog/velto"
  printf '[Link]\r\nMode=1\r\nDestIP=127.0.0.1\r\n[Progs]\r\nDirConf=%s/cfg/\r\n' "$work" >"$work/prog/Velto.ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$work"
  exit $?
fi

work=$2
export XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb
fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && sed 's/^/  velto: /' "$work/log" >&2; exit 1; }

cd "$work/prog"
./velto >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
window() { xdotool search --onlyvisible --name "$1"; }
# A popup menu is one more visible window of the program (its title is not
# in WM_NAME, so it is counted, not searched for by name).
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
menu_open() { [ "$(windows)" -gt 1 ] && echo open; }
menu_gone() { [ "$(windows)" -le 1 ] && echo gone; }


# Prints "<devices field> <station groups> <link entries>" of the first
# top-level group 112 of a configuration file, or nothing without one.
polling_port() {
  local f=$1 p=144 size marker len end q devices=none stations=0 links=none r
  size=$(stat -c %s "$f")
  while [ $((p + 8)) -le "$size" ]; do
    marker=$(u16 "$f" $p)
    [ "$marker" = 65521 ] || return 0
    len=$(u32 "$f" $((p + 4)))
    if [ "$(u16 "$f" $((p + 2)))" = 112 ]; then
      end=$((p + len))
      q=$((p + 8))
      while [ $((q + 8)) -le "$end" ]; do
        marker=$(u16 "$f" $q)
        case "$marker:$(u16 "$f" $((q + 2)))" in
          65522:20) devices=$(u8 "$f" $((q + 8))) ;;
          65521:206) stations=$((stations + 1)) ;;
          65521:211)
            r=$((q + 8))
            while [ "$(u16 "$f" $r)" = 65522 ]; do
              [ "$(u16 "$f" $((r + 2)))" = 13 ] && links=$(u16 "$f" $((r + 8)))
              r=$((r + $(u32 "$f" $((r + 4)))))
            done
            ;;
        esac
        q=$((q + $(u32 "$f" $((q + 4)))))
      done
      echo "$devices $stations $links"
      return 0
    fi
    p=$((p + len))
  done
}

main=$(wait_for 20 window '^Конфигуратор контроллера ВЕЛТО\.  IP=127\.0\.0\.1$') ||
  fail "the main window did not appear"
xdotool windowfocus --sync "$main"
# The tree has the focus: the processor is the second node, then its menu
# (again until the window takes keys), and the fifth entry the default model
# enables, "Добавить Порт опроса КП".
menu=
for _ in $(seq 20); do
  xdotool key Home Down Menu
  if menu=$(wait_for 1 menu_open); then break; fi
done
[ -n "$menu" ] || fail "the menu key opened no menu on the processor"
xdotool key Down Down Down Down Down Return
wait_for 10 menu_gone >/dev/null || fail "the port menu did not close"
# The new port is selected: Enter is its "Добавить КП".
xdotool key Return Return

xdotool key F2
dialog=$(wait_for 10 window '^Сохранить как$') || fail "F2 did not ask for a file name"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "kp"
xdotool key Return
cfg=$work/cfg/kp.cfg
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg"
dismiss_boxes  # the save warns that the port runs on no board

found=$(polling_port "$cfg")
[ -n "$found" ] || fail "the saved file holds no remote-station port: the port menu added something else"
[ "$found" = "2 2 2" ] || fail "port record: device count, station groups, link entries = $found, expected 2 2 2"
cp "$cfg" "$work/first.cfg"
inode=$(stat -c %i "$cfg")

xdotool windowfocus --sync "$main"
xdotool key F3
dialog=$(wait_for 10 window '^Открыть$') || fail "F3 did not ask for a file"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 10 "$cfg"
xdotool key Return
for _ in $(seq 100); do window '^Открыть$' >/dev/null || break; dismiss_boxes; sleep 0.1; done
window '^Открыть$' >/dev/null && fail "the file dialog did not close"
xdotool windowfocus --sync "$main"
xdotool key F2
# Saved through a new file and a rename: the name gets a new inode.
for _ in $(seq 100); do [ "$(stat -c %i "$cfg")" != "$inode" ] && break; dismiss_boxes; sleep 0.1; done
[ "$(stat -c %i "$cfg")" != "$inode" ] || fail "F2 after opening did not write $cfg"
why=$(same_records "$work/first.cfg" "$cfg") || fail "the reopened configuration was saved with other records: $why"

dismiss_boxes
xdotool windowfocus --sync "$main"
xdotool key alt+x
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; dismiss_boxes; sleep 0.1; done
echo "a remote-station port with two stations was added, saved, reopened and saved with the same records"
