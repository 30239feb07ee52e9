# Sourced by the end-to-end tests that run the real programs in a window, with
# the build folder as the first argument: sets $build, loads the virtual
# display helper, selects the X11 video driver with silent audio, and keeps a
# tally of failures that `fail` adds to and prints; start_program starts a
# program so that it can be signalled safely; in_window starts one in a
# window and ends_cleanly checks its end.
build=$(cd "$1" && pwd)
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../scripts/virtual_display.sh"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/program.sh"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/processes.sh"
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# in_window PROGRAM ERRORS_FILE: starts the program from the build folder in
# a window, its standard error going to ERRORS_FILE; sets pid and window. If
# no window comes, says so, ends the program and is false.
in_window() {
    start_program "$build" "$2" "$build/$1" w
    if ! window=$(find_demo_window "$pid"); then
        fail "$1: no window with the caption appeared; stderr: $(head -c 300 "$2")"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        rm -f "$2"
        return 1
    fi
}

# ends_cleanly PROGRAM ERRORS_FILE AFTER [WHY]: the program started as $pid,
# asked to end by AFTER, ends within $limit seconds (else WHY may say what
# that means) with status 0 and nothing in ERRORS_FILE, which then goes.
ends_cleanly() {
    local program=$1 errors=$2 after=$3 why=${4:+: $4} code
    if ! wait_for_end "$pid" "$limit"; then
        fail "$program: still running $limit s after $after$why"
        kill -KILL "$pid"
    fi
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "$program: ended by $after with status $code"
    [ ! -s "$errors" ] || fail "$program: wrote to standard error: $(head -c 300 "$errors")"
    rm -f "$errors"
}
