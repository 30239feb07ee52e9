#!/usr/bin/env bash
# What the show costs on a display without a GPU: Xvfb at 1920x1080 with
# openbox, the show of BUILD_DIR (a build against the system's SDL 1.2, so
# that a preloaded meter, tests/linux/flip_meter.c, can count its flips)
# run once per line of the table below, for WARMUP + SPAN seconds each, then
# ended by SIGTERM. Prints, for each: the library, the mode, the settings, the
# time to the first frame, frames a second, processor time per frame and per
# second, and the peak resident memory. A tool for measuring, not a test.
#   bash tests/linux/desktop_cost.sh BUILD_DIR [SPAN] [WARMUP]
set -euo pipefail
build=$(cd "$1" && pwd)
span=${2:-15}
warmup=${3:-10}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/virtual_display.sh"
work=$(mktemp -d)
cc -O2 -shared -fPIC -o "$work/flip_meter.so" "$root/tests/linux/flip_meter.c" -ldl
compat=/usr/lib/x86_64-linux-gnu/sdl12-compat
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    stop_virtual_display
    rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display 1920x1080x24
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.2; done

# measure LIBRARY MODE SETTINGS...: one run; MODE is "w" or "full".
measure() {
    local library=$1 mode=$2 pid args=() env=(SDL_AUDIODRIVER=dummy GLASS_FLIP_METER="$work/meter"
        GLASS_FLIP_WARMUP="$warmup" LD_PRELOAD="$work/flip_meter.so")
    shift 2
    [ "$library" = sdl12-compat ] && env+=(LD_LIBRARY_PATH="$compat")
    [ "$mode" = w ] && args=(w)
    rm -f "$work/meter"
    (cd "$build" && exec env "${env[@]}" "$@" ./glass_scroller_en "${args[@]}") &
    pid=$!
    sleep $((warmup + span + 3))
    kill -TERM "$pid"
    wait "$pid" || true
    local first frames cpu wall peak
    read -r first frames cpu wall peak <"$work/meter"
    awk -v lib="$library" -v mode="$mode" -v set="${*:-defaults}" -v first="$first" -v frames="$frames" \
        -v cpu="$cpu" -v wall="$wall" -v peak="$peak" 'BEGIN {
        printf "| %s | %s | %s | %d ms | %.0f | %.2f ms | %.2f s | %.0f MB |\n", lib, mode, set, first,
            frames * 1000 / wall, cpu / frames, cpu / wall, peak / 1024 }'
}

echo "| library | mode | settings | first frame | frames/s | CPU per frame | CPU per second | peak memory |"
echo "|---|---|---|---|---|---|---|---|"
for mode in w full; do
    measure classic "$mode"
    measure sdl12-compat "$mode"
    measure sdl12-compat "$mode" SDL_RENDER_DRIVER=software
    measure sdl12-compat "$mode" SDL_RENDER_DRIVER=software SDL12COMPAT_SCALE_METHOD=nearest
    measure sdl12-compat "$mode" SDL12COMPAT_SYNC_TO_VBLANK=1
    measure sdl12-compat "$mode" SDL_RENDER_DRIVER=software SDL12COMPAT_SYNC_TO_VBLANK=1
done
