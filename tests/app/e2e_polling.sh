#!/usr/bin/env bash
# The real program under a virtual X display: from the tree, the processor's
# menu adds a remote-station polling port and Enter on the port adds two
# stations; F2 saves, and the file holds the port (group 112) with its
# link-status list of two entries and two stations (group 206). F3 opens the
# file again and F2 writes it anew: the records are the same byte for byte.
#   e2e_polling.sh <path of the velto binary>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
prepare_program "$(readlink -f "$1")"
start_display
start_program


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

main_window
# The tree has the focus: the processor is the second node, then its menu
# (again until the window takes keys), and the fifth entry the default model
# enables, "Добавить Порт опроса КП".
processor_menu Down Down Down Down Down
# The new port is selected: Enter is its "Добавить КП".
xdotool key Return Return

cfg=$work/cfg/kp.cfg
xdotool key F2
file_dialog 'Сохранить как' kp "$cfg" || fail "F2 did not ask for a file name"
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg"
dismiss_boxes  # the save warns that the port runs on no board

found=$(polling_port "$cfg")
[ -n "$found" ] || fail "the saved file holds no remote-station port: the port menu added something else"
[ "$found" = "2 2 2" ] || fail "port record: device count, station groups, link entries = $found, expected 2 2 2"
reopen_and_resave "$cfg"
quit_program
echo "a remote-station port with two stations was added, saved, reopened and saved with the same records"
