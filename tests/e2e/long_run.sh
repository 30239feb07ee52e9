#!/usr/bin/env bash
# Each program for about ten seconds with all three panes in view, on a
# virtual display of its own, both at once; then SIGTERM. The run must end
# with status 0 and nothing on standard error (in the sanitizer build, that
# means no report). Frames may come slowly, so the panes' arrival is waited
# for by looking at the window, not by the clock.
set -u
source "$(dirname "$0")/windowed_run.sh" "$1"
shots="$build/e2e-screenshots"
mkdir -p "$shots"
results=$(mktemp -d)
displays=()
cleanup() {
    local pid
    for pid in "${displays[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$results"
}
trap cleanup EXIT

# panes_in_view SHOT: true when blue, magenta and green glass each cover a
# good part of the window.
panes_in_view() {
    convert "$1" -depth 8 txt:- | awk -F'[,:() ]+' '
        NR > 1 {
            r = $3; g = $4; b = $5
            nb += b > r + 40 && b > g + 10
            nm += r > g + 30 && b > g + 30
            ng += g > r + 30 && g > b + 20
        }
        END { exit !(nb > 1500 && nm > 1500 && ng > 1500) }'
}

# watch PROGRAM: runs it on the current display; writes its verdict to $results/PROGRAM.
watch() {
    local program=$1 pid window errors shot verdict=ok code
    errors="$results/$program.stderr"
    shot="$shots/$program-long-run.png"
    start_program "$build" "$errors" "$build/$program" w
    if ! window=$(find_demo_window "$pid"); then
        verdict="no window with the caption appeared"
    else
        local seen=0
        for _ in $(seq 1 600); do
            import -window "$window" "$shot" 2>/dev/null && panes_in_view "$shot" && { seen=1; break; }
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        if [ "$seen" = 1 ]; then
            sleep 10
            import -window "$window" "$shot" 2>/dev/null
            panes_in_view "$shot" || verdict="the panes left the window within ten seconds ($shot)"
        else
            verdict="the three panes never came into view ($shot)"
        fi
    fi
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || verdict="$verdict; ended by SIGTERM with status $code"
    [ ! -s "$errors" ] || verdict="$verdict; wrote to standard error: $(head -c 2000 "$errors")"
    echo "$verdict" > "$results/$program"
}

watchers=()
for program in glass_scroller_en glass_scroller_tr; do
    start_virtual_display || exit 1
    displays+=("$VIRTUAL_DISPLAY_PID")
    VIRTUAL_DISPLAY_PID=
    watch "$program" &
    watchers+=($!)
done
wait "${watchers[@]}"

failures=0
for program in glass_scroller_en glass_scroller_tr; do
    verdict=$(cat "$results/$program" 2>/dev/null || echo "no verdict")
    if [ "$verdict" = ok ]; then
        echo "ok   $program: ten seconds with the panes in view, ended by SIGTERM with status 0"
    else
        echo "FAIL $program: $verdict"
        failures=$((failures + 1))
    fi
done
echo "$failures failures"
[ "$failures" -eq 0 ]
