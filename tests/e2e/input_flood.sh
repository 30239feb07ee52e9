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
    in_window "$program" "$errors" || return
    "$build/flood_input" "$window" 500 "$presses"
    ends_cleanly "$program" "$errors" "Escape in $what" "the key was lost or is still queued"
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
