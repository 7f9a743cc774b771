#!/usr/bin/env bash
# The real program under a virtual X display: it starts in its own folder
# with a "Velto.ini" that points the configuration folder elsewhere, F2 on a
# new configuration asks for a name, and the file written is checked byte by
# byte. Then Alt+X closes the program, which writes its settings.
#   e2e_save.sh <path of the velto binary>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_scratch
prepare_program "$(readlink -f "$1")"
start_display
start_program

main_window
cfg=$work/cfg/new.cfg
xdotool key F2
file_dialog 'Сохранить как' new "$cfg" || fail "F2 did not ask for a file name"
# Written through a temporary file and a rename: once there, it is whole.
wait_for 10 find "$cfg" -size +0 >/dev/null || fail "no file $cfg"

size=$(stat -c %s "$cfg")
sig=$(head -c 14 "$cfg")
[ "$sig" = "Sign:Velto    " ] || fail "signature '$sig'"
type=$(od -An -tu1 -j15 -N1 "$cfg" | tr -d ' ')
[ "$type" = 18 ] || fail "controller type $type"
stored=$(od -An -tu4 -j28 -N4 "$cfg" | tr -d ' ')
[ "$stored" = "$size" ] || fail "stored size $stored, file size $size"
[ $((size % 16)) = 0 ] || fail "size $size is not a multiple of 16"
sums=$(od -An -tu1 -v "$cfg" | awk -v n="$size" '
  { for (i = 1; i <= NF; i++) { k++; if (k <= n - 2) s = (s + $i) % 65536; else if (k == n - 1) lo = $i; else hi = $i } }
  END { print s, lo + 256 * hi }')
set -- $sums
[ "$1" = "$2" ] || fail "checksum: computed $1, stored $2"
name=$(od -An -c -j32 -N16 "$cfg" | tr -d ' \n')
[ "$name" = "File:new.cfg" ] || fail "file field '$name'"
# The file dialog keeps its history in the test's home, not the user's.
[ -f "$XDG_CONFIG_HOME/QtProject.conf" ] || fail "no file dialog history in $XDG_CONFIG_HOME"

quit_program
grep -q "DirConf=$work/cfg/" "$work/prog/Velto.ini" || fail "settings not written on close"
grep -q "Left=" "$work/prog/Velto.ini" || fail "window bounds not written on close"
echo "saved and checked $cfg; settings written on close"
