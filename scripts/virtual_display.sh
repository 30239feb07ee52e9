# Starts Xvfb on a free display number and points DISPLAY at it; stop with
# stop_virtual_display. Sourced by the demo runner and the end-to-end tests.
# An argument gives the screen's size and depth (1024x768x24 by default).

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    usage="usage: source scripts/virtual_display.sh, then start_virtual_display, stop_virtual_display
and find_demo_window [PID]: other scripts read it; it does nothing run on its own."
    case "$*" in
    -h | --help) echo "$usage" && exit 0 ;;
    *) echo "$usage" >&2 && exit 2 ;;
    esac
fi

start_virtual_display() {
    # Xvfb picks the number itself (-displayfd) and writes it once it is
    # ready for clients: two starts at once (tests run side by side) can
    # never end up on one server, as they could when each of them looked
    # for a free number and then raced for it.
    local said tries n screen=${1:-1024x768x24}
    said=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$said" >/dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    for tries in $(seq 1 3000); do
        n=$(head -n 1 "$said")
        if [[ $n =~ ^[0-9]+$ ]] && [ "$(wc -l <"$said")" -ge 1 ]; then
            rm -f "$said"
            export DISPLAY=":${n}"
            for tries in $(seq 1 3000); do
                xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
                kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
                sleep 0.1
            done
            break
        fi
        kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$said"
    stop_virtual_display
    echo "could not start a virtual display (is xvfb installed?)" >&2
    return 1
}

stop_virtual_display() {
    if [ -n "${VIRTUAL_DISPLAY_PID:-}" ]; then
        kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null
        wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null
        VIRTUAL_DISPLAY_PID=
    fi
}

# find_demo_window [PID]: waits at least five minutes for the demo's window and
# prints its id; with the PID of the program, gives up as soon as that
# process has ended.
find_demo_window() {
    local tries id
    for tries in $(seq 1 3000); do
        id=$(xdotool search --name '^\.:Zorv scroll by Quillane:\. 7\.7\.2007$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
    return 1
}
