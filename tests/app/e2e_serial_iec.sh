#!/usr/bin/env bash
# The real program under a virtual X display: firmware 1.26 (the only one
# that offers both), then the processor's port menu adds a control-point port
# and an IEC-104 serial port; each gets a place and the first free COM board
# from its frame, the second one address 3 from the address picker. F2 saves:
# the file holds group 101 and group 119, each with its place and the board
# field. F4 and F3 open the file again, the firmware is set once more (opening
# takes the model's own), and F2 writes the same records.
#   e2e_serial_iec.sh <path of the velto binary>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
# A window of known size at the screen's corner: the frames' first rows lie where the script clicks.
prepare_program "$(readlink -f "$1")" '[Form]\r\nTop=0\r\nLeft=0\r\nHeight=900\r\nWidth=1200\r\n'
start_display
start_program

main_window
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 900 ] || fail "window ${WIDTH}x$HEIGHT, not as the settings say"

# The tree takes the keys once clicked below its nodes; Home selects the controller.
tree_keys() {
  dismiss_boxes
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 60 $((HEIGHT - 40)) click 1
  xdotool key "$@"
}

# The controller's frame: a click into the major version's box, then the
# keys: the minor version's box and "Применить версию" follow it.
set_firmware() {
  tree_keys Home
  xdotool mousemove --window "$main" 272 164 click 1
  xdotool key ctrl+a type 1
  xdotool key Tab ctrl+a type 26
  xdotool key Tab space
}

# The processor's port menu; Down n takes the n-th entry that firmware 1.26 enables.
add_port() {  # <Down presses> <what>
  local menu=
  for _ in $(seq 10); do
    tree_keys Home Down Menu
    if menu=$(wait_for 2 popup); then break; fi
  done
  [ -n "$menu" ] || fail "no port menu for $2$(errors)"
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  wait_for 5 no_popup >/dev/null || fail "the port menu stayed open for $2"
}

# The new port's frame: a click into the place (the row under the heading),
# the place typed, then Tab past the port address to the board choice, where
# Down takes the first board offered.
place_and_board() {  # <place>
  xdotool mousemove --window "$main" 540 87 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Tab Tab Down
}

# The address edit is the row under the place; the picker opens under it with
# buttons of 24 x 24 for the addresses 2 to 8, four a row.
set_address() {  # <address>
  local picker=
  xdotool mousemove --window "$main" 420 114 click 1
  picker=$(wait_for 5 popup) || fail "no address picker$(errors)"
  local i=$(($1 - 2))
  xdotool mousemove --window "$picker" $((13 + 24 * (i % 4))) $((13 + 24 * (i / 4))) click 1
  wait_for 5 no_popup >/dev/null || fail "the address picker stayed open"
}

set_firmware
add_port 1 "the control-point port"
place_and_board "Shchit PU"
add_port 7 "the IEC-104 serial port"
place_and_board "Shchit 104"
set_address 3

cfg=$work/cfg/serial.cfg
xdotool windowfocus --sync "$main"
xdotool key F2
file_dialog 'Сохранить как' serial "$cfg" || fail "F2 did not ask for a file name$(errors)"
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg$(errors)"
dismiss_boxes
[ ! -s "$work/errors" ] || fail "the program reported an error while saving$(errors)"

hex() { printf '%s' "$1" | iconv -t cp1251 | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
# One port group: its header, version, place (65 bytes: length, text, zeros), port number.
port_group() {  # <tag hex> <place> <number hex>
  local place pad
  place="$(printf '%02x' ${#2}) $(hex "$2")"
  pad=$(printf ' 00%.0s' $(seq $((64 - ${#2}))))
  records "$cfg" | grep -c "f1 ff $1 00 .. .. .. .. f2 ff 30 00 09 00 00 00 01 f2 ff 4d 00 49 00 00 00 $place$pad f2 ff 01 00 09 00 00 00 $3 " ||
    true
}
[ "$(port_group 65 "Shchit PU" 02)" = 1 ] || fail "no control-point port (group 101) with its place and number 2 in $cfg"
[ "$(port_group 77 "Shchit 104" 03)" = 1 ] || fail "no IEC-104 serial port (group 119) with its place and number 3 in $cfg"
# Both run on a board: field 30 twice, with the codes of the first two COM boards.
boards=$(records "$cfg" | grep -o "f2 ff 1e 00 09 00 00 00 .." | awk '{ print $NF }' | sort | tr '\n' ' ')
[ "$boards" = "21 22 " ] || fail "board fields '$boards', expected the COM boards 21 and 22"

# Opening takes the model's firmware: it is set again before the save.
opened() {
  dismiss_boxes
  [ ! -s "$work/errors" ] || fail "the program reported an error while opening$(errors)"
  set_firmware
}
reopen_and_resave --new --then opened "$cfg"
[ ! -s "$work/errors" ] || fail "the program reported an error while saving again$(errors)"

quit_program
echo "a control-point port and an IEC-104 serial port were added on COM boards, saved, reopened and saved with the same records"
