#!/usr/bin/env bash
# The real program under a virtual X display opens a configuration of a
# controller with firmware 1.x (type 21, firmware 1.3) with F3 and shows the
# discrete-input board's ТС list in the older list frame: its rows have the
# grey setting cell behind the number, which no other frame of an own ТС list
# draws. The window's pixels are counted in screenshots.
#   e2e_old_lists.sh <path of the velto binary> <path of velto_newcfg>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
prepare_program "$(readlink -f "$1")"
"$(readlink -f "$2")" --type 21 "$work/cfg/pm.cfg"
start_display
start_program

# Pixels of the window in the colour of the older frame's setting cell.
setting_cell_pixels() {
  import -window "$main" png:- 2>/dev/null |
    convert png:- -fill black +opaque 'rgb(212,208,200)' -fill white -opaque 'rgb(212,208,200)' \
      -format '%[fx:round(mean*w*h)]' info:
}
# Prints the count once it reaches $1, within $2 seconds.
wait_for_pixels() {
  local want=$1 end=$((SECONDS + $2)) n=0
  while [ $SECONDS -lt $end ]; do
    dismiss_boxes
    n=$(setting_cell_pixels) || n=0
    if [ "$n" -ge "$want" ]; then echo "$n"; return 0; fi
    sleep 0.2
  done
  echo "$n"
  return 1
}

main_window
before=$(setting_cell_pixels)
[ "$before" = 0 ] || fail "$before pixels of the setting cell's colour before any list is shown"

xdotool key F3
file_dialog 'Открыть' pm.cfg || fail "F3 did not ask for a file"
[ -s "$work/errors" ] && fail "opening the configuration was refused"

# Into the tree (its empty part at the bottom), then to the board's ТС list:
# root, ..., "Узел сигнализации", "COM_0.1 RS232", "COM_0.2 RS485".
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 40 $((HEIGHT - 20)) click 1
xdotool key Home End Up Up Right Down

# Eight rows of 16 pixels, each setting cell at least 15 pixels wide.
rows=8
n=$(wait_for_pixels $((rows * 16 * 15)) 10) || fail "no older ТС frame: $n pixels of its setting cells"
[ -s "$work/errors" ] && fail "the program reported an error"

quit_program
echo "the firmware-1.x configuration shows its ТС list in the older frame ($n setting-cell pixels)"
