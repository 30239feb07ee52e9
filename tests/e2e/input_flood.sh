#!/usr/bin/env bash
# The real program in a window on a virtual display, hit by one burst of
# input far larger than SDL 1.2's event queue: 1500 pointer moves and key
# events, Escape, then 1500 more, all arriving between two frames. Escape
# must still end the run, with status 0 and nothing on standard error.
set -u
source "$(dirname "$0")/windowed_run.sh" "$1"

start_virtual_display || exit 1
trap stop_virtual_display EXIT

for program in glass_scroller_en glass_scroller_tr; do
    before=$failures
    errors=$(mktemp)
    start_program "$build" "$errors" "$build/$program" w
    if ! window=$(find_demo_window); then
        fail "$program: no window with the caption appeared; stderr: $(head -c 300 "$errors")"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        continue
    fi
    "$build/flood_input" "$window" 500
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$program: still running thirty seconds after Escape in the flood: the key was lost"
        kill -KILL "$pid"
    fi
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "$program: expected status 0 after Escape in the flood, got $code"
    [ ! -s "$errors" ] || fail "$program: wrote to standard error: $(head -c 300 "$errors")"
    rm -f "$errors"
    [ "$failures" != "$before" ] || echo "ok   $program: Escape in a flood of 3000 input events ends the run"
done

echo "$failures failures"
[ "$failures" -eq 0 ]
