#!/usr/bin/env bash
# The show as a desktop user meets it: a virtual display of a present-day
# size with a window manager (openbox) on it.
#   - Full screen (no argument) on 1920x1080 and 3840x2160: on sdl12-compat
#     the 800x600 picture fills the height at 4:3, centred with black at the
#     sides, so the grey guide bars are 1440 and 2880 pixels wide; the classic
#     SDL 1.2 shows it unscaled in the middle (bars 800 wide). Escape ends
#     the run with status 0 and nothing on standard error.
#   - Alt+Enter turns full screen into a window (the display no longer
#     covered) and back again, bars as wide as before (on 1920x1080).
#   - A window (`w`) is 800x600 on the big screen too.
# The bars' width is measured on a screenshot: the first grey run down the
# picture's middle column is the upper bar; along its middle row the grey
# pixels give the width and where it starts.
set -u
source "$(dirname "$0")/windowed_run.sh" "$1"
shots="$build/e2e-screenshots"
mkdir -p "$shots"
limit=${E2E_WAIT_LIMIT:-300}
command -v openbox >/dev/null || {
    echo "FAIL openbox is not installed (bash scripts/install-deps.sh --tests)"
    exit 1
}
library=classic
if [[ $(ldd "$build/glass_scroller_en") == *sdl12-compat* ]]; then
    library=sdl12-compat
fi
home=$(mktemp -d)
wm=
stop_all() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    wm=
    stop_virtual_display
}
trap 'stop_all; rm -rf "$home"' EXIT

# desktop SIZE: a fresh virtual display of SIZE with openbox managing it.
desktop() {
    stop_all
    start_virtual_display "${1}x24" || return 1
    HOME=$home openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    local deadline=$((SECONDS + limit))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$wm" 2>/dev/null && [ $SECONDS -lt $deadline ] || {
            fail "openbox did not start on $1"
            return 1
        }
        sleep 0.2
    done
}

# grey_bar SHOT WIDTH HEIGHT: prints "left width" of the upper guide bar in
# the screenshot (grey 170, give or take a little for smoothed edges), or
# nothing when there is none.
grey_bar() {
    local shot=$1 w=$2 h=$3 row
    row=$(convert "$shot" -crop "1x${h}+$((w / 2))+0" -depth 8 txt:- 2>/dev/null | awk -F'[,:() ]+' '
        function grey(r, g, b) { return r >= 150 && r <= 190 && g >= 150 && g <= 190 && b >= 150 && b <= 190 }
        NR > 1 && grey($3, $4, $5) { if (start == "") start = $2; end = $2; next }
        NR > 1 && start != "" { exit }
        END { if (start != "") print int((start + end) / 2) }')
    [ -n "$row" ] || return 0
    convert "$shot" -crop "${w}x1+0+$row" -depth 8 txt:- 2>/dev/null | awk -F'[,:() ]+' '
        NR > 1 && $3 >= 140 && $3 <= 200 && $4 >= 140 && $4 <= 200 && $5 >= 140 && $5 <= 200 {
            if (first == "") first = $1
            last = $1; n++
        }
        END { if (n) print first, last - first + 1 }'
}

# measure SHOT SIZE EXPECTED WHAT: waits until the bars in SHOT (taken again
# and again) are EXPECTED pixels wide, then checks that they are centred.
measure() {
    local shot=$1 w=${2%x*} h=${2#*x} expected=$3 what=$4 left width=0 deadline=$((SECONDS + limit))
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        import -window root "$shot" 2>/dev/null && read -r left width < <(grey_bar "$shot" "$w" "$h")
        [ "${width:-0}" -ge "$expected" ] && break
        sleep 0.5
    done
    # Smoothed edges may add a pixel of grey on either side.
    if [ "${width:-0}" -lt "$expected" ] || [ "$width" -gt $((expected + 2)) ]; then
        fail "$what ($library): expected bars $expected pixels wide, got ${width:-none} ($shot)"
    elif [ $((2 * left + width - w)) -lt -3 ] || [ $((2 * left + width - w)) -gt 3 ]; then
        fail "$what ($library): the bars start at $left, not centred ($shot)"
    else
        echo "saw  $what ($library): bars $width pixels wide from x=$left"
    fi
}

# covered SIZE: true when a window of the whole display's SIZE is on view
# (the classic library shows full screen in a window of its own, sdl12-compat
# makes its one window that big; a window manager's frame counts too).
covered() {
    local id
    for id in $(xwininfo -root -children 2>/dev/null | awk -v size=" $1+0+0 " 'index($0, size) && $1 ~ /^0x/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

# toggled SIZE WANT: presses Alt+Enter in the show's window and waits until
# the display is covered (WANT full) or not (WANT window).
toggled() {
    local size=$1 want=$2 deadline=$((SECONDS + limit)) window
    window=$(find_demo_window "$pid") || return 1
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key alt+Return
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        if covered "$size"; then [ "$want" = full ] && return 0; else [ "$want" = window ] && return 0; fi
        sleep 0.2
    done
    fail "Alt+Enter on $size: expected a $want, it did not come"
    return 1
}

# full_screen SIZE PROGRAM: the show with no argument on a display of SIZE.
full_screen() {
    local size=$1 program=$2 h=${1#*x} expected errors shot window
    case $library in
    sdl12-compat) expected=$((h * 4 / 3)) ;;
    classic) expected=800 ;;
    esac
    shot="$shots/$program-full-$size.png"
    errors=$(mktemp)
    start_program "$build" "$errors" "$build/$program"
    if ! window=$(find_demo_window "$pid"); then
        fail "$program on $size: no window appeared; stderr: $(head -c 300 "$errors")"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    measure "$shot" "$size" "$expected" "$program on $size"
    covered "$size" || fail "$program on $size: no window covers the display"
    if [ "$size" = 1920x1080 ] && toggled "$size" window && toggled "$size" full; then
        measure "$shots/$program-full-again.png" "$size" "$expected" "$program on $size after Alt+Enter twice"
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key Escape
    ends_cleanly "$program on $size" "$errors" Escape
}

for size in 1920x1080 3840x2160; do
    desktop "$size" || continue
    full_screen "$size" glass_scroller_en
    if [ "$size" = 1920x1080 ]; then
        errors=$(mktemp)
        if in_window glass_scroller_tr "$errors"; then
            geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
            [ "$geometry" = 800x600 ] || fail "glass_scroller_tr w on $size: expected an 800x600 window, got $geometry"
            xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
            xdotool key Escape
            ends_cleanly "glass_scroller_tr w on $size" "$errors" Escape
            echo "ran  glass_scroller_tr w on $size: window $geometry"
        fi
    fi
done

echo "$failures failures"
[ "$failures" -eq 0 ]
