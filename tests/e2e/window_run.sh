#!/usr/bin/env bash
# The real programs in a real window on a virtual display: the window's size
# and caption, a picture on it, and the four ways a run ends with status 0.
set -u
source "$(dirname "$0")/windowed_run.sh" "$1"
shots="$build/e2e-screenshots"
mkdir -p "$shots"

start_virtual_display || exit 1
trap stop_virtual_display EXIT

# Nothing here assumes how fast frames come: every wait looks at the screen
# (or the process) again and again until what it waits for is there, giving
# up only after this many seconds. A machine that takes 130 ms a frame moves
# the panes one pixel a frame, and the last one has 630 pixels to come in.
limit=${E2E_WAIT_LIMIT:-300}

# Where the window opens depends on the library: the classic SDL 1.2 puts
# it in the top-left corner, sdl12-compat (SDL 2 underneath) in the middle
# of the display. Each is checked; the pictures are taken wherever it is.
library=classic
if [[ $(ldd "$build/glass_scroller_en") == *sdl12-compat* ]]; then
    library=sdl12-compat
fi
read -r display_w display_h < <(xdotool getdisplaygeometry)
case $library in
classic) expected_at="0,0" ;;
sdl12-compat) expected_at="$(((display_w - 800) / 2)),$(((display_h - 600) / 2))" ;;
esac
at=+0+0

# place PROGRAM WINDOW: checks where the window opened and aims shoot at it.
place() {
    local position
    position=$(xdotool getwindowgeometry "$2" | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p')
    [ "$position" = "$expected_at" ] || fail "$1: expected the window at $expected_at on $library, got ${position:-nothing}"
    at="+${position%,*}+${position#*,}"
}

# shoot FILE: a picture of the window's part of the display.
shoot() {
    import -window root -crop "800x600$at" "$1" 2>/dev/null
}

# run PROGRAM HOW: starts the program in a window, checks it, ends it by HOW
# (escape, close, sigterm or sighup) and checks that it ended cleanly.
run() {
    local program=$1 how=$2 pid window geometry name code errors
    errors=$(mktemp)
    in_window "$program" "$errors" || return
    geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
    [ "$geometry" = "800x600" ] || fail "$program: expected an 800x600 window, got $geometry"
    place "$program" "$window"
    name=$(xdotool getwindowname "$window")
    [ "$name" = ".:Zorv scroll by Quillane:. 7.7.2007" ] || fail "$program: caption '$name'"

    local lit=0 deadline=$((SECONDS + limit))
    while [ "$lit" != 1 ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        shoot "$shots/$program-$how.png"
        lit=$(convert "$shots/$program-$how.png" -format '%[fx:mean>0.01]' info: 2>/dev/null)
        [ "$lit" = 1 ] || sleep 0.5
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "$program: ended by itself with status $? before it was asked to; stderr: $(head -c 300 "$errors")"
        rm -f "$errors"
        return
    fi
    [ "$lit" = "1" ] || fail "$program: the window showed nothing within $limit s ($shots/$program-$how.png)"

    case $how in
    escape)
        xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
        xdotool key Escape
        ;;
    close) "$build/close_window" "$window" ;;
    sigterm) kill -TERM "$pid" ;;
    sighup) kill -HUP "$pid" ;;
    esac
    ends_cleanly "$program" "$errors" "$how"
    echo "ran  $program, ended by $how"
}

# tinted_pixels SHOT: counts of blue, magenta and green pixels inside the band
# between the bars, and of tinted pixels outside it; then the mean x and y of
# each colour's pixels in the band, in the same order.
tinted_pixels() {
    convert "$1" -depth 8 txt:- | awk -F'[,:() ]+' '
        NR > 1 {
            x = $1; y = $2; r = $3; g = $4; b = $5
            blue = b > r + 40 && b > g + 10
            magenta = r > g + 30 && b > g + 30
            green = g > r + 30 && g > b + 20
            if (y >= 124 && y <= 477) {
                nb += blue; nm += magenta; ng += green
                if (blue) { bx += x; by += y }
                if (magenta) { mx += x; my += y }
                if (green) { gx += x; gy += y }
            } else if (blue || magenta || green) { outside++ }
        }
        END {
            printf "%d %d %d %d", nb, nm, ng, outside
            printf " %d %d", nb ? bx / nb : -1, nb ? by / nb : -1
            printf " %d %d", nm ? mx / nm : -1, nm ? my / nm : -1
            printf " %d %d\n", ng ? gx / ng : -1, ng ? gy / ng : -1
        }'
}

# moved A B: true when the two points, given as "x y", lie at least 3 pixels apart on some axis.
moved() {
    local ax ay bx by
    read -r ax ay <<<"$1"
    read -r bx by <<<"$2"
    [ $(((ax - bx) * (ax - bx))) -ge 9 ] || [ $(((ay - by) * (ay - by))) -ge 9 ]
}

# look PROGRAM: once all three panes have slid in, they show tinted and
# inside the band; later pictures show each of them somewhere else.
look() {
    local program=$1 pid window a b deadline blue=0 magenta=0 green=0 outside=0 centres later errors
    errors=$(mktemp)
    start_program "$build" "$errors" "$build/$program" w
    if window=$(find_demo_window "$pid"); then
        place "$program" "$window"
        a="$shots/$program-panes-1.png"
        b="$shots/$program-panes-2.png"
        deadline=$((SECONDS + limit))
        while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
            shoot "$a"
            read -r blue magenta green outside centres < <(tinted_pixels "$a")
            [ "$blue" -gt 1500 ] && [ "$magenta" -gt 1500 ] && [ "$green" -gt 1500 ] && break
            sleep 1
        done
        if ! kill -0 "$pid" 2>/dev/null; then
            fail "$program: ended by itself before the panes came in; stderr: $(head -c 300 "$errors")"
        else
            for count in "$blue" "$magenta" "$green"; do
                [ "$count" -gt 1500 ] || fail "$program: expected three tinted panes in the band within $limit s, got blue $blue, magenta $magenta, green $green pixels ($a)"
            done
            [ "$outside" -lt 50 ] || fail "$program: $outside tinted pixels outside the band ($a)"

            local first=($centres) now=() still=3
            deadline=$((SECONDS + limit))
            while [ "$still" -gt 0 ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
                sleep 0.2
                shoot "$b"
                read -r _ _ _ _ later < <(tinted_pixels "$b")
                now=($later)
                still=0
                for i in 0 2 4; do
                    moved "${first[i]} ${first[i + 1]}" "${now[i]} ${now[i + 1]}" || still=$((still + 1))
                done
            done
            [ "$still" -eq 0 ] || fail "$program: $still of the panes did not move within $limit s (centres ${first[*]} then ${now[*]}; $a, $b)"
            echo "saw  $program: panes blue $blue, magenta $magenta, green $green pixels; centres ${first[*]} then ${now[*]}"
        fi
    else
        fail "$program: no window with the caption appeared; stderr: $(head -c 300 "$errors")"
    fi
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -f "$errors"
}

look glass_scroller_en
run glass_scroller_en escape
run glass_scroller_en close
run glass_scroller_en sigterm
run glass_scroller_en sighup
run glass_scroller_tr escape

echo "$failures failures"
[ "$failures" -eq 0 ]
