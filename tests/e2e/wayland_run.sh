#!/usr/bin/env bash
# The show natively on Wayland: weston's headless backend (pixman renderer,
# 1920x1080) as the compositor, the show started full screen with SDL's
# Wayland driver and no X display at all. It must draw, fill the output's
# height at 4:3 (the grey guide bars 1440 pixels wide, seen on weston's own
# screenshots) and end with status 0 and nothing on standard error. Weston
# as Debian ships it has no way to type into a client, so the run is ended
# by SIGTERM, which the show takes as it takes Escape.
# Only SDL 2 speaks Wayland: a build on the classic SDL 1.2 is skipped
# (status 77).
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/../support/processes.sh"
limit=${E2E_WAIT_LIMIT:-300}
if [[ $(ldd "$build/glass_scroller_en") != *sdl12-compat* ]]; then
    echo "skipped: $build/glass_scroller_en is on the classic SDL 1.2, which has no Wayland driver"
    exit 77
fi
command -v weston >/dev/null && command -v weston-screenshooter >/dev/null || {
    echo "FAIL weston is not installed (bash scripts/install-deps.sh --tests)"
    exit 1
}
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY
socket=glass-test-$$
weston --backend=headless-backend.so --use-pixman --width=1920 --height=1080 --socket="$socket" \
    --idle-time=0 --debug --no-config --log="$runtime/weston.log" >/dev/null 2>&1 &
compositor=$!
cleanup() {
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
deadline=$((SECONDS + limit))
until [ -S "$runtime/$socket" ]; do
    kill -0 "$compositor" 2>/dev/null && [ $SECONDS -lt $deadline ] || {
        echo "FAIL weston did not start: $(tail -n 5 "$runtime/weston.log" 2>/dev/null)"
        exit 1
    }
    sleep 0.2
done
export WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy

# bar_width SHOT: the widest run of guide-bar grey along the picture's rows
# through the upper bar (rows 200 to 260 of 1080 hold it at any scale that
# fills the height).
bar_width() {
    convert "$1" -crop 1920x60+0+200 -depth 8 txt:- 2>/dev/null | awk -F'[,:() ]+' '
        NR > 1 && $3 >= 140 && $3 <= 200 && $4 >= 140 && $4 <= 200 && $5 >= 140 && $5 <= 200 { n[$2]++ }
        END { for (y in n) if (n[y] > best) best = n[y]; print best + 0 }'
}

for program in glass_scroller_en glass_scroller_tr; do
    errors=$(mktemp)
    start_program "$build" "$errors" "$build/$program"
    shots=$(mktemp -d)
    width=0
    deadline=$((SECONDS + limit))
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        rm -f "$shots"/*.png
        (cd "$shots" && weston-screenshooter >/dev/null 2>&1)
        shot=$(ls "$shots"/*.png 2>/dev/null | head -n 1)
        [ -n "$shot" ] && width=$(bar_width "$shot")
        [ "$width" -ge 1440 ] && break
        sleep 0.5
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "$program: ended by itself with status $?; stderr: $(head -c 300 "$errors")"
    else
        if [ "$width" -ge 1440 ] && [ "$width" -le 1442 ]; then
            echo "saw  $program on Wayland: bars $width pixels wide"
        else
            fail "$program on Wayland: expected bars 1440 pixels wide within $limit s, got $width"
            [ -n "${shot:-}" ] && cp "$shot" "$build/wayland-$program.png" && echo "     (screenshot in $build/wayland-$program.png)"
        fi
        kill -TERM "$pid"
        if ! wait_for_end "$pid" "$limit"; then
            fail "$program: still running $limit s after SIGTERM"
            kill -KILL "$pid"
        fi
        wait "$pid"
        code=$?
        [ "$code" = 0 ] || fail "$program on Wayland: ended by SIGTERM with status $code"
        [ ! -s "$errors" ] || fail "$program on Wayland: wrote to standard error: $(head -c 300 "$errors")"
    fi
    rm -rf "$shots" "$errors"
done

echo "$failures failures"
[ "$failures" -eq 0 ]
