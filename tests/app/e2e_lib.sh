# Shared by the end-to-end scripts; they set $work and $pid before use.

# Error boxes are closed with Enter, and remembered in $work/errors so that a
# test can tell that the program complained.
dismiss_boxes() {
  local box
  for box in $(xdotool search --onlyvisible --name '^Velto - Ошибка$' 2>/dev/null); do
    echo "$box" >>"$work/errors"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  done
}

# Polls until the command prints something, for at most $1 seconds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds)) out
  while [ $SECONDS -lt $end ]; do
    dismiss_boxes
    out=$("$@" 2>/dev/null | head -n 1) || true
    if [ -n "$out" ]; then echo "$out"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
