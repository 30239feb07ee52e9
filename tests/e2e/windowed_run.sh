# Sourced by the end-to-end tests that run the real programs in a window, with
# the build folder as the first argument: sets $build, loads the virtual
# display helper, selects the X11 video driver with silent audio, and keeps a
# tally of failures that `fail` adds to and prints; start_program starts a
# program so that it can be signalled safely.
build=$(cd "$1" && pwd)
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../scripts/virtual_display.sh"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/program.sh"
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
