#!/usr/bin/env bash
# The real program under a virtual X display adds the four local ports from
# the processor's port menu (automation, two-position ТС, two-channel ТУ,
# time synchronisation), gives each an address of its own in the address
# picker and the ТС-2 and ТУ-2 ports records. F2 saves the configuration,
# which must hold the four port groups; F4 and F3 open it again into a new
# one, and F2 saves it once more with the same records.
#   e2e_local_ports.sh <path of the velto binary>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
# A window of known size at the screen's corner: the frames' rows lie where the script looks for them.
prepare_program "$(readlink -f "$1")" '[Form]\r\nTop=0\r\nLeft=0\r\nHeight=900\r\nWidth=1200\r\n'
start_display
start_program

main_window
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 900 ] || fail "window ${WIDTH}x$HEIGHT, not as the settings say"

# The port menu of the processor, from the keyboard; the entries counted from
# the bottom ("Отмена" is the first Up), so those above them do not matter.
add_port() {  # <Up presses> <what>
  # A click into the tree's empty part gives it the focus and keeps the selection.
  xdotool mousemove --window "$main" 60 $((HEIGHT - 40)) click 1
  xdotool key Home Down Menu
  wait_for 5 popup >/dev/null || fail "no port menu for $2"
  for _ in $(seq "$1"); do xdotool key Up; done
  xdotool key Return
  wait_gone 5 popup || fail "the port menu stayed open for $2"
}

# Every frame has its address edit in the row under its heading; the picker
# opens under it with buttons of 24 x 24 for the addresses 2 to 8, four a row.
addr_x=
set_address() {  # <address> <what>
  local picker= x
  for x in $(seq 360 30 720); do
    xdotool mousemove --window "$main" "$x" 87 click 1
    # The picker opens at once or not at all (the click hit a caption).
    for _ in $(seq 10); do picker=$(popup | head -n 1) || true; [ -n "$picker" ] && break; sleep 0.1; done
    if [ -n "$picker" ]; then addr_x=$x; break; fi
  done
  [ -n "$picker" ] || fail "no address picker for $2"
  local i=$(($1 - 2))
  xdotool mousemove --window "$picker" $((13 + 24 * (i % 4))) $((13 + 24 * (i / 4))) click 1
  wait_gone 5 popup || fail "the address picker stayed open for $2"
}

# The count edit lies under the address edit; "Установить" follows it.
set_count() {  # <count>
  xdotool mousemove --window "$main" "$addr_x" 115 click 1
  xdotool key ctrl+a type "$1"
  xdotool key Tab space
}

add_port 5 "automation"
set_address 3 "automation"
add_port 4 "ТС-2"
set_address 4 "ТС-2"
set_count 3
add_port 3 "ТУ-2"
set_address 5 "ТУ-2"
set_count 2
add_port 2 "time synchronisation"
set_address 6 "time synchronisation"

cfg=$work/cfg/local.cfg
xdotool windowfocus --sync "$main"
xdotool key F2
file_dialog 'Сохранить как' local "$cfg" || fail "F2 did not ask for a file name"
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg"
dismiss_boxes
[ ! -s "$work/errors" ] || fail "the program reported an error while saving"

# Group headers of a tag: "f1 ff <tag, little-endian>".
groups() { records "$1" | grep -o "f1 ff $2 00" | wc -l; }
# A port's number: field 1 right behind the group's version field.
number() {
  records "$1" | grep -o "f1 ff $2 00 .. .. .. .. f2 ff 30 00 09 00 00 00 01 f2 ff 01 00 09 00 00 00 .." | awk '{ print $NF }'
}
# Tag (hex), groups of it, port number (hex; - for the records).
for check in "75 1 03" "84 1 04" "85 1 05" "78 1 06" "e6 3 -" "e7 2 -"; do
  set -- $check
  [ "$(groups "$cfg" "$1")" = "$2" ] || fail "groups of tag 0x$1: $(groups "$cfg" "$1"), $2 wanted"
  [ "$3" = - ] || [ "$(number "$cfg" "$1")" = "$3" ] || fail "port of tag 0x$1 has number '$(number "$cfg" "$1")', $3 wanted"
done

# A new configuration, the file opened into it, and saved again over itself.
reopen_and_resave --new "$cfg"
[ ! -s "$work/errors" ] || fail "the program reported an error while opening or saving"

quit_program
echo "four local ports added, saved, opened and saved again with the same records"
