#!/usr/bin/env bash
# The real program under a virtual X display, with a Modbus device library
# (folder MODBUS beside the program): the processor's menu adds a Modbus RTU
# polling port; Enter on the port opens the device address picker, where the
# type "ПЛК-М" is chosen and addresses 5 and 9 are marked; "Добавить" adds
# both devices with the type's tables. F2 saves: the file holds the port
# (group 102) with its link-status list of two entries and two devices
# (group 202) of that type and the library's first ТС row. F3 opens the
# file again and F2 writes it anew: the records are the same byte for byte.
#   e2e_modbus.sh <velto binary> <folder of the library's files>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

library=$(readlink -f "$2")
start_scratch
prepare_program "$(readlink -f "$1")"
# The library lies beside the program.
mkdir -p "$work/prog/MODBUS"
cp "$library"/*.ini "$work/prog/MODBUS/"
start_display
start_program

# Bytes of a file as hexadecimal.
hex() { od -An -tx1 -j"$2" -N"$3" "$1" | tr -d ' \n'; }

# Prints "<devices field> <link entries>" of the first top-level group 102,
# then one line "<address> <type as hex bytes> <first ТС row as hex>" per
# device group 202 in it; nothing without such a port.
modbus_port() {
  local f=$1 p=144 size marker len end q devices=none links=none r s send lines=()
  local address type row
  size=$(stat -c %s "$f")
  while [ $((p + 8)) -le "$size" ]; do
    marker=$(u16 "$f" $p)
    [ "$marker" = 65521 ] || return 0
    len=$(u32 "$f" $((p + 4)))
    if [ "$(u16 "$f" $((p + 2)))" = 102 ]; then
      end=$((p + len))
      q=$((p + 8))
      while [ $((q + 8)) -le "$end" ]; do
        marker=$(u16 "$f" $q)
        case "$marker:$(u16 "$f" $((q + 2)))" in
          65522:20) devices=$(u8 "$f" $((q + 8))) ;;
          65521:211)
            r=$((q + 8))
            while [ "$(u16 "$f" $r)" = 65522 ]; do
              [ "$(u16 "$f" $((r + 2)))" = 13 ] && links=$(u16 "$f" $((r + 8)))
              r=$((r + $(u32 "$f" $((r + 4)))))
            done
            ;;
          65521:202)
            s=$((q + 8))
            send=$((q + $(u32 "$f" $((q + 4)))))
            address=? type=? row=?
            while [ $((s + 8)) -le "$send" ] && [ "$(u16 "$f" $s)" = 65522 ]; do
              case "$(u16 "$f" $((s + 2)))" in
                1) address=$(u8 "$f" $((s + 8))) ;;
                41) type=$(hex "$f" $((s + 9)) "$(u8 "$f" $((s + 8)))") ;;
                45) row=$(hex "$f" $((s + 8)) 4) ;;
              esac
              s=$((s + $(u32 "$f" $((s + 4)))))
            done
            lines+=("$address $type $row")
            ;;
        esac
        q=$((q + $(u32 "$f" $((q + 4)))))
      done
      echo "$devices $links"
      printf '%s\n' "${lines[@]}"
      return 0
    fi
    p=$((p + len))
  done
}

main_window
# The tree has the focus: the processor is the second node, then its menu
# (again until the window takes keys), and the third entry the default model
# enables, "Добавить Порт опроса MODBUS-RTU".
processor_menu Down Down Down

# The new port is selected: Enter is its "Добавить устройство".
xdotool key Return
picker=$(wait_for 10 window '^Выбор сетевых адресов добавляемых устройств$') ||
  fail "Enter on the port opened no address picker$(errors)"
xdotool windowfocus --sync "$picker"
# The dialog's controls stand where it puts them: the type box at 110,8,
# the panel of address a at 30 i + 10 (i div 4) + 10, 26 j + 8 (j div 4) + 40
# with i, j the column and row of a - 1, "Добавить" at 350,6. A click opens
# the type list (one more window, again until the dialog takes clicks); the
# second type of the sorted list (Home, Down) is "ПЛК-М".
list=
for _ in $(seq 20); do
  xdotool mousemove --window "$picker" 200 20 click 1
  if list=$(wait_for 1 popup "$picker"); then break; fi
done
[ -n "$list" ] || fail "a click on the type box opened no list"
xdotool key Home Down Return
wait_for 10 no_popup "$picker" >/dev/null || fail "the type list did not close"
for a in 5 9; do
  i=$(((a - 1) % 16)) j=$(((a - 1) / 16))
  xdotool mousemove --window "$picker" $((30 * i + 10 * (i / 4) + 25)) $((26 * j + 8 * (j / 4) + 53)) click 1
done
xdotool mousemove --window "$picker" 390 20 click 1
wait_for 10 gone '^Выбор сетевых адресов добавляемых устройств$' >/dev/null || fail "the address picker did not close"

xdotool windowfocus --sync "$main"
cfg=$work/cfg/mb.cfg
xdotool key F2
file_dialog 'Сохранить как' mb "$cfg" || fail "F2 did not ask for a file name$(errors)"
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg"
dismiss_boxes  # the save warns that the port runs on no board

found=$(modbus_port "$cfg")
[ -n "$found" ] || fail "the saved file holds no Modbus RTU port: the port menu added something else"
# "ПЛК-М" in code page 1251; the library's first ТС row: function 2, address 0x0010, count 3.
expected="2 2
5 cfcbca2dcc 02100003
9 cfcbca2dcc 02100003"
[ "$found" = "$expected" ] || fail "port record (devices, link entries; address, type, first ТС row):
$found
expected:
$expected"
reopen_and_resave "$cfg"
quit_program
echo "a Modbus RTU port with two devices of a library type was added, saved, reopened and saved with the same records"
