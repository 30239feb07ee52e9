# Sourced by the end-to-end tests that run the real programs without a
# window, with the build folder as the first argument: sets $build and
# $work (a temporary folder, removed at the end), selects the dummy video
# and audio drivers and the C locale, starts the tally of failures, and
# loads start_program, signal_when_caught and the loaders' lines.
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/program.sh"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/processes.sh"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/data_files.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export LC_ALL=C
failures=0
