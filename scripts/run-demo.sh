#!/usr/bin/env bash
# Installs what is missing, builds the demo, and starts it in a window:
#   bash scripts/run-demo.sh        the English edition
#   bash scripts/run-demo.sh tr     the Turkish edition
# With no display to open a window on, it plays the demo on a virtual display
# for about ten seconds instead and saves screenshots. It says what it does
# at every step; the build's whole output is in build/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
    echo "usage: bash scripts/run-demo.sh [en|tr]"
    echo "Installs what is missing (apt-get), builds the programs into build/ and starts"
    echo "the English (en, the default) or Turkish (tr) edition in a window; without a"
    echo "display, plays it for ten seconds on a virtual one and saves screenshots."
}
case $# in
0) edition=en ;;
1) edition=$1 ;;
*) edition=--too-many ;;
esac
case $edition in
en | tr) ;;
-h | --help)
    usage
    exit 0
    ;;
*)
    usage >&2
    exit 2
    ;;
esac
program=glass_scroller_$edition
source scripts/progress.sh
started=$SECONDS

say "1/4 The packages the demo needs (apt-get installs whichever are missing)"
bash scripts/install-deps.sh
source scripts/compiler-cache.sh
run_step "2/4 Configuring the build (build/)" build/configure.log \
    cmake -S . -B build -DBUILD_TESTING=OFF "${GLASS_COMPILER_CACHE[@]}"
run_step "3/4 Building the toolkit, the demo, its captures and data files (a few minutes the first time)" \
    build/build.log cmake --build build -j"$(nproc)"

if [ -z "${SDL_AUDIODRIVER:-}" ] && ! ls /dev/snd/pcm* >/dev/null 2>&1; then
    echo "   No sound device found: playing silently (SDL_AUDIODRIVER=dummy)."
    export SDL_AUDIODRIVER=dummy
fi

cd build
where() {
    echo "   The programs and their data files are in $root/build/; run one again with"
    echo "   cd build && ./$program w    (this run took $(elapsed $((SECONDS - started))))"
}
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
    say "4/4 Starting $program in a window: Escape quits"
    where
    exec "./$program" w
fi

say "4/4 No display found: playing $program on a virtual display (Xvfb) for ten seconds instead"
source "$root/scripts/virtual_display.sh"
start_virtual_display
trap stop_virtual_display EXIT
export SDL_VIDEODRIVER=x11
"./$program" w &
pid=$!
shots=$root/build/screenshots
mkdir -p "$shots"
rm -f "$shots/$program"-*.png # only this edition's: the other's stay
window=$(find_demo_window "$pid") || { echo "The demo's window did not appear." >&2; exit 1; }
for second in 2 4 6 8 10; do
    sleep 2
    import -window root -crop 800x600+0+0 "$shots/$program-$(printf %02d "$second")s.png"
    echo "   ${second} s: screenshot $program-$(printf %02d "$second")s.png"
done
echo "   Pressing Escape"
xdotool windowfocus "$window" key Escape
status=0
wait "$pid" || status=$?
echo "== The demo ended with status $status. Screenshots are in $shots:"
ls "$shots" | sed 's/^/   /'
where
exit "$status"
