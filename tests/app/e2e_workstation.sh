#!/usr/bin/env bash
# The real program under a virtual X display, driven by xdotool: "Добавить
# ПЭВМ" from the IP port's menu in the tree, F2 saves, F4 and F3 reopen the
# file, F2 saves the reopened tree to the same records, and the workstation's
# two export buttons write the XML description (checked with xmllint) and
# the INI list, each under its own extension, into the program's folder.
#   e2e_workstation.sh <path of the velto binary>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
command -v xmllint >/dev/null || fail "xmllint is not installed (Debian package libxml2-utils)"

start_scratch
prepare_program "$(readlink -f "$1")"
start_display
start_program

main_window
eval "$(xdotool getwindowgeometry --shell "$main")"

# The tree takes the keys once clicked below its nodes. Home, "*" (all
# expanded) and Down n select the n-th row: the controller, the processor,
# the IP port, its link-status list, the first workstation.
select_row() {  # <n>
  dismiss_boxes
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 60 $((HEIGHT - 30)) click 1
  xdotool key Home asterisk
  for _ in $(seq "$1"); do xdotool key Down; done
}

# --- "Добавить ПЭВМ" from the IP port's menu ----------------------------------
select_row 2
xdotool key Menu
wait_for 10 popup >/dev/null || fail "the IP port's menu did not open$(errors)"
xdotool key Home
# Enter on the first entry; a key that arrives before the menu takes keys is
# lost, so Enter is pressed again while the menu stays open.
for _ in $(seq 10); do
  xdotool key Return
  wait_for 2 no_popup >/dev/null && break
done
[ -n "$(no_popup)" ] || fail "the menu did not close on Enter"

# --- F2 saves, F4 and F3 reopen, F2 saves the same records ------------------------
xdotool windowfocus --sync "$main"
cfg=$work/cfg/ws.cfg
xdotool key F2
file_dialog 'Сохранить как' ws "$cfg" || fail "F2 did not ask for a file name$(errors)"
# Written through a temporary file and a rename: once there, it is whole.
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg$(errors)"
# A workstation's record group: marker F1 FF, tag 202.
groups=$(od -An -tx1 -v "$cfg" | tr -d ' \n' | grep -o 'f1ffca00' | wc -l)
[ "$groups" = 1 ] || fail "$cfg holds $groups workstations, not 1"
reopen_and_resave --new "$cfg"

# --- The workstation's two exports ------------------------------------------------
# The buttons stand under the workstation's addresses, right of the tree.
export_by_button() {  # <y of the button in the window> <name typed> <file expected>
  select_row 4
  xdotool mousemove --window "$main" 400 "$1" click 1
  file_dialog 'Сохранить как' "$2" "$3" || fail "the export button at y=$1 opened no dialog$(errors)"
  wait_for 10 find "$3" >/dev/null || fail "no export $3$(errors)"
}
export_by_button 222 ws "$work/prog/ws.xml"
export_by_button 249 ws "$work/prog/ws.ini"

xml=$work/prog/ws.xml
xmllint --noout "$xml" 2>"$work/xmllint.log" || fail "xmllint refuses $xml: $(cat "$work/xmllint.log")"
lines=$(grep -c $'\r$' "$xml")
[ "$lines" = 13 ] || fail "$xml has $lines lines ending in CR LF, not the 13 of an empty workstation"
grep -q 'RemoteIP="192.168.1.222" Port="2404" t1="15" t2="5" t3="40" k="12" w="8"' "$xml" ||
  fail "$xml lacks the channel line of the IP port and the workstation"
[ -s "$work/errors" ] && fail "the program showed error boxes$(errors)"

quit_program
echo "added a workstation from the tree's menu, saved, reopened and exported $xml and $work/prog/ws.ini"
