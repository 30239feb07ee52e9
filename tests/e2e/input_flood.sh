#!/usr/bin/env bash
# The real program in a window on a virtual display, hit by one burst of
# input far larger than SDL 1.2's event queue: 1500 pointer moves and key
# events, Escape, then 1500 more, all arriving between two frames; then the
# same with 200,000 presses and releases of another key before Escape.
# Escape must still end the run, with status 0 and nothing on standard error.
set -u
source "$(dirname "$0")/windowed_run.sh" "$1"

start_virtual_display || exit 1
trap stop_virtual_display EXIT

# flood PROGRAM PRESSES WHAT: starts the program, buries Escape in the flood
# with PRESSES more key presses before it, and checks that the run ends.
flood() {
    local program=$1 presses=$2 what=$3 errors pid window code before=$failures
    errors=$(mktemp)
    start_program "$build" "$errors" "$build/$program" w
    if ! window=$(find_demo_window "$pid"); then
        fail "$program: no window with the caption appeared; stderr: $(head -c 300 "$errors")"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    "$build/flood_input" "$window" 500 "$presses"
    for _ in $(seq 1 "$((limit * 10))"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$program: still running $limit s after Escape in $what: the key was lost or is still queued"
        kill -KILL "$pid"
    fi
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "$program: expected status 0 after Escape in $what, got $code"
    [ ! -s "$errors" ] || fail "$program: wrote to standard error: $(head -c 300 "$errors")"
    rm -f "$errors"
    [ "$failures" != "$before" ] || echo "ok   $program: Escape in $what ends the run"
}

# As everywhere, the limit is there to end a lost run, not to time one.
limit=${E2E_WAIT_LIMIT:-300}
for program in glass_scroller_en glass_scroller_tr; do
    flood "$program" 0 "a flood of 3000 input events"
done
# Work that grows with the square of the flood (a library checking each key
# release against all the input behind it) would hold Escape back for half
# an hour here; read in one pass, it is a matter of seconds.
flood glass_scroller_en 200000 "a flood of 400,000 more key events"

echo "$failures failures"
[ "$failures" -eq 0 ]
