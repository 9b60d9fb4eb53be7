# Sourced by the scripts that show windows: a private X server on a free
# display. start_xvfb WIDTHxHEIGHT starts it, sets DISPLAY and xvfb (its
# PID); stop_xvfb stops it again. Needs a folder in $work for its notes.
xvfb=""

start_xvfb() {
    # Xvfb picks a free display and writes its number on descriptor 3.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$work/display")"
}

stop_xvfb() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    xvfb=""
}
