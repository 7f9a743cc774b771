#!/usr/bin/env bash
# The real program under a virtual X display, driven from the keyboard: for
# each meter port (CC-301, CE303, CE318) and for the I/O-module port, a new
# configuration gets the port from the processor's menu and, from the port's
# own menu, a meter (or a ТАВ-24 and a ЛУР-12 module). F2 saves it; the file
# must hold the port's group with its devices and link-status entries. F3
# opens the file again and F2 writes it anew with the same records.
#   e2e_meters.sh <path of the velto binary>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
prepare_program "$(readlink -f "$1")"
start_display

fail() {
  echo "FAIL: $*" >&2
  # What was on the screen says which step lost its key.
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    echo "  window: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
  done
  [ -f "$work/log" ] && sed 's/^/  velto: /' "$work/log" >&2
  exit 1
}

start_program

# "<device count field> <link entries> <tags of the nested groups but the
# list's>" of the first top-level group of a tag, or nothing without one.
port_record() {  # <file> <tag>
  local f=$1 p=144 size len end q devices=none links=none tags= r
  size=$(stat -c %s "$f")
  while [ $((p + 8)) -le "$size" ] && [ "$(u16 "$f" $p)" = 65521 ]; do
    len=$(u32 "$f" $((p + 4)))
    if [ "$(u16 "$f" $((p + 2)))" = "$2" ]; then
      end=$((p + len))
      q=$((p + 8))
      while [ $((q + 8)) -le "$end" ]; do
        case "$(u16 "$f" $q):$(u16 "$f" $((q + 2)))" in
          65522:20) devices=$(u8 "$f" $((q + 8))) ;;
          65521:211)
            r=$((q + 8))
            while [ "$(u16 "$f" $r)" = 65522 ]; do
              [ "$(u16 "$f" $((r + 2)))" = 13 ] && links=$(u16 "$f" $((r + 8)))
              r=$((r + $(u32 "$f" $((r + 4)))))
            done
            ;;
          65521:*) tags+=" $(u16 "$f" $((q + 2)))" ;;
        esac
        q=$((q + $(u32 "$f" $((q + 4)))))
      done
      echo "$devices $links$tags"
      return 0
    fi
    p=$((p + len))
  done
}

main_window

# The processor's menu (the tree has the focus: it had it when the window
# first showed, and the menus and dialogs give it back), then the keys.
run_round() {  # <name> <port tag> <expected record> <port menu keys> [<keys on the new port>...]
  local name=$1 tag=$2 expected=$3 keys=$4 cfg found inode
  shift 4
  xdotool windowfocus --sync "$main"
  xdotool key F4
  processor_menu
  xdotool key $keys Return
  wait_for 10 no_popup >/dev/null || fail "$name: the port menu did not close"
  # The new port is selected; its menu adds the devices.
  for device in "$@"; do
    if [ "$device" = Return ]; then
      xdotool key Return
    else
      xdotool key Menu
      wait_for 5 popup >/dev/null || fail "$name: no menu on the port"
      xdotool key $device Return
      wait_for 5 no_popup >/dev/null || fail "$name: the port's menu did not close"
    fi
  done

  cfg=$work/cfg/$name.cfg
  xdotool key F2
  file_dialog 'Сохранить как' "$name" "$cfg" || fail "$name: F2 did not ask for a file name"
  wait_for 10 find "$cfg" -size +0 >/dev/null || fail "$name: no file $cfg"
  dismiss_boxes  # the save warns that the port runs on no board
  found=$(port_record "$cfg" "$tag")
  [ -n "$found" ] || fail "$name: the file holds no group $tag: the port menu added something else"
  [ "$found" = "$expected" ] || fail "$name: group $tag holds '$found' (devices, link entries, groups), '$expected' expected"
  reopen_and_resave "$cfg" "$name"
}

# The port entries counted from the menu's end ("Отмена" is the first Up):
# CE318, CE303 and CC-301 stand 7, 8 and 9 up; the I/O-module port is the
# second entry from the top. On a port, Enter is its first "Добавить".
up() { printf 'Up %.0s' $(seq "$1"); }
run_round cc301 106 "1 1 216" "$(up 9)" Return
run_round ce303 118 "1 1 217" "$(up 8)" Return
run_round ce318 135 "1 1 233" "$(up 7)" Return
# ТАВ-24 by Enter, ЛУР-12 from the port's menu: two link entries and the two ТУ entries.
run_round orba 125 "2 4 221 222" "Down Down" Return "Down Down"

quit_program
echo "each meter port and the I/O-module port was added with its devices, saved, reopened and saved with the same records"
