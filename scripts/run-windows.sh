#!/usr/bin/env bash
# Builds the show for 64-bit Windows and packs it:
#   build-windows/glass_scroller-windows-x64.zip
# with Debian's mingw-w64 cross compiler and the libraries in third_party/,
# which are compiled into build-windows/ the first time and reused after.
# The build's own tools (music, pane pictures, texts) are Windows programs
# too and run through Wine, in the prefix WINEPREFIX names, or else in
# build-windows/wine/. Options after the command go to CMake's configure
# step, e.g. -DBUILD_TESTING=ON for the tests as well. The build's whole
# output is in build-windows/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: bash scripts/run-windows.sh [-DNAME=VALUE...]"
    echo "Builds build-windows/glass_scroller-windows-x64.zip with mingw-w64 (installed if"
    echo "missing); -D and -U options go to CMake, e.g. -DBUILD_TESTING=ON for the tests too."
}
for option in "$@"; do
    case $option in
    -h | --help)
        usage
        exit 0
        ;;
    -D?* | -U?*) ;;
    *)
        echo "run-windows.sh: '$option' is not a CMake -D or -U option" >&2
        usage >&2
        exit 2
        ;;
    esac
done
source scripts/progress.sh
started=$SECONDS

say "The packages the Windows build needs (apt-get installs whichever are missing)"
bash scripts/install-deps.sh --windows
build=build-windows
mkdir -p "$build"
export WINEPREFIX="${WINEPREFIX:-$PWD/$build/wine}" WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -d "$WINEPREFIX" ]; then
    say "Making the Wine prefix $WINEPREFIX (tens of seconds, once)"
    source scripts/wine_prefix.sh
    new_wine_prefix "$WINEPREFIX"
fi
source scripts/compiler-cache.sh
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    run_step "Configuring $build/${*:+ with $*}" "$build/configure.log" \
        cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=windows/mingw-w64-x86_64.cmake "${GLASS_COMPILER_CACHE[@]}" "$@"
fi
run_step "Building $build/ (the libraries from third_party/ the first time: several minutes)" "$build/build.log" \
    cmake --build "$build" -j2
run_step "Packing the zip" "$build/zip.log" cmake --build "$build" --target windows_zip
echo "Built $build/glass_scroller-windows-x64.zip ($(stat -c %s "$build/glass_scroller-windows-x64.zip") bytes) in $((SECONDS - started)) s"
