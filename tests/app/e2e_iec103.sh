#!/usr/bin/env bash
# The real program under a virtual X display, with the IEC-103 library
# fixture in its folder: the processor's menu adds an IEC 60870-5-103 port,
# Enter on it opens the address picker, where the library type REL1 is chosen
# for address 5. The device's ТС table shows the type's two rows; a third row
# is typed into it. F2 saves: the file holds the port (group 115) with its
# link-status list and the device (group 208) with the three ТС rows. F3 opens
# the file again and F2 writes it anew with the same records.
#   e2e_iec103.sh <path of the velto binary> <folder of the IEC_103 fixture>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

fixture=$(readlink -f "$2")
start_scratch
# A window of known size at the screen's corner: the table lies where the script clicks.
prepare_program "$(readlink -f "$1")" '[Form]\r\nTop=0\r\nLeft=0\r\nHeight=900\r\nWidth=1200\r\n'
# The library lies beside the program.
mkdir -p "$work/prog/IEC_103"
cp "$fixture"/*.ini "$work/prog/IEC_103/"
start_display
start_program

bytes() { od -An -tu1 -j"$2" -N"$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Prints "<devices field> <link entries> <device address> <ТС count> <ТС rows>"
# of the first top-level group 115 of a configuration file, or nothing.
iec103_port() {
  local f=$1 p=144 size marker len end q devices=none links=none address=none count=none rows=none r rend tag
  size=$(stat -c %s "$f")
  while [ $((p + 8)) -le "$size" ]; do
    marker=$(u16 "$f" $p)
    [ "$marker" = 65521 ] || return 0
    len=$(u32 "$f" $((p + 4)))
    if [ "$(u16 "$f" $((p + 2)))" = 115 ]; then
      end=$((p + len))
      q=$((p + 8))
      while [ $((q + 8)) -le "$end" ]; do
        marker=$(u16 "$f" $q)
        tag=$(u16 "$f" $((q + 2)))
        case "$marker:$tag" in
          65522:20) devices=$(u8 "$f" $((q + 8))) ;;
          65521:211 | 65521:208)
            r=$((q + 8))
            rend=$((q + $(u32 "$f" $((q + 4)))))
            while [ $r -lt "$rend" ] && [ "$(u16 "$f" $r)" = 65522 ]; do
              case "$tag:$(u16 "$f" $((r + 2)))" in
                211:13) links=$(u16 "$f" $((r + 8))) ;;
                208:1) address=$(u8 "$f" $((r + 8))) ;;
                208:13) count=$(u8 "$f" $((r + 8))) ;;
                208:45) rows=$(bytes "$f" $((r + 8)) $(($(u32 "$f" $((r + 4))) - 8)) | tr ' ' ,) ;;
              esac
              r=$((r + $(u32 "$f" $((r + 4)))))
            done
            ;;
        esac
        q=$((q + $(u32 "$f" $((q + 4)))))
      done
      echo "$devices $links $address $count $rows"
      return 0
    fi
    p=$((p + len))
  done
}

main_window
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 900 ] || fail "window ${WIDTH}x$HEIGHT, not as the settings say"

# --- the port: the sixth entry the default model enables in the processor's menu
# A click into the tree's empty part gives it the focus and keeps the selection.
xdotool mousemove --window "$main" 60 $((HEIGHT - 40)) click 1
processor_menu Down Down Down Down Down Down

# --- a device: Enter on the selected port is "Добавить устройство" ------------
xdotool key Return
picker=$(wait_for 10 window '^Выбор сетевых адресов добавляемых устройств$') || fail "Enter on the port opened no address picker"
# The type box lies at 110, 8 (230 x 24); its list is sorted, REL1 first.
xdotool mousemove --window "$picker" 225 20 click 1
wait_for 5 popup "$picker" >/dev/null || fail "the picker's type list did not open"
xdotool key Home Return
wait_for 5 no_popup "$picker" >/dev/null || fail "the picker's type list did not close"
# Address 5: the fifth panel of the first row, 30 x 26 at 140, 40.
xdotool mousemove --window "$picker" 155 53 click 1
xdotool key Return
wait_for 10 gone '^Выбор сетевых адресов добавляемых устройств$' >/dev/null || fail "the address picker did not close"

# --- the device's ТС table: the type's two rows, then one typed ----------------
# The port is selected and expanded: its link-status list, then the device.
# The program takes the keys and clicks in order and shows a node's frame
# while it handles the key that selects the node, so the click below lands
# in the device's frame.
xdotool mousemove --window "$main" 60 $((HEIGHT - 40)) click 1
xdotool key Down Down
# Row 1, column 1 of the table on the first tab; Down twice is the empty row 3.
xdotool mousemove --window "$main" 366 313 click 1
xdotool key Down Down
xdotool type --delay 30 "2"
xdotool key Right
xdotool type --delay 30 "3"
xdotool key Up

cfg=$work/cfg/iec103.cfg
xdotool key F2
file_dialog 'Сохранить как' iec103 "$cfg" || fail "F2 did not ask for a file name"
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg$( [ -s "$work/errors" ] && echo ' (the program showed an error box)')"
dismiss_boxes  # the save warns that the port runs on no board

found=$(iec103_port "$cfg")
[ -n "$found" ] || fail "the saved file holds no IEC-103 port: the port menu added something else"
expected="1 1 5 3 1,16,1,17,2,3"
[ "$found" = "$expected" ] ||
  fail "port record: devices, link entries, device address, ТС count, ТС rows = $found, expected $expected"
reopen_and_resave "$cfg"
quit_program
echo "an IEC-103 port with a device of a library type was added, a table row typed, saved, reopened and saved with the same records"
