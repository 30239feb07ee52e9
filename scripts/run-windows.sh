#!/usr/bin/env bash
# Builds the show for 64-bit Windows and packs it:
#   build-windows/glass_scroller-windows-x64.zip
# with Debian's mingw-w64 cross compiler and the libraries in third_party/,
# which are compiled into build-windows/ the first time and reused after.
# The build's own tools (music, pane pictures, texts) are Windows programs
# too and run through Wine, in the prefix WINEPREFIX names, or else in
# build-windows/wine/. Options after the command go to CMake's configure
# step, e.g. -DBUILD_TESTING=ON for the tests as well.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --windows
build=build-windows
mkdir -p "$build"
export WINEPREFIX="${WINEPREFIX:-$PWD/$build/wine}" WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -d "$WINEPREFIX" ]; then
    source scripts/wine_prefix.sh
    new_wine_prefix "$WINEPREFIX"
fi
source scripts/compiler-cache.sh
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=windows/mingw-w64-x86_64.cmake "${GLASS_COMPILER_CACHE[@]}" "$@" >/dev/null
fi
started=$SECONDS
cmake --build "$build" -j2
cmake --build "$build" --target windows_zip
echo "Built $build/glass_scroller-windows-x64.zip ($(stat -c %s "$build/glass_scroller-windows-x64.zip") bytes) in $((SECONDS - started)) s"
