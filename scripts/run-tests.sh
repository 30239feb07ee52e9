#!/usr/bin/env bash
# Installs what the chosen rounds need, builds from scratch and runs the
# tests (headless; the window tests start their own Xvfb), in five rounds:
#   classic      build-tests/ on the classic SDL 1.2
#   compat       the same build on sdl12-compat, the SDL 1.2 API over SDL 2
#   sanitizers   build-asan/ with AddressSanitizer, UndefinedBehaviorSanitizer
#                and LeakSanitizer, on the classic SDL 1.2; then build-fuzz/, the
#                parsers' fuzz targets (clang, vendored libraries) for a minute each
#   web          build-web/, the WebAssembly page of both editions, in headless
#                chromium and Firefox against the capture (tests/web/web_test.py)
#   release      every download, made once by scripts/release.sh into release/
#                (build-windows/ built with its tests, build-web/ as the web
#                round left it, the Linux chroot kept outside the tree), then
#                the source archive built offline (tests/release/), the
#                Windows zip run under Wine against the native programs
#                (tests/windows/round.sh) and the Linux tarball and package
#                checked (tests/linux/round.sh); "windows" is another name for it
# With no names, all five; name some of them to run only those (and install
# only their packages): bash scripts/run-tests.sh classic compat
# No round builds what another one built: compat runs classic's build, and
# web and release take their data files from it. Each step says what it does
# and shows the build's progress; each build's whole output is kept in its
# folder (build.log, ctest-ROUND.log) and its end is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: bash scripts/run-tests.sh [ROUND...]   ROUND: classic, compat, sanitizers, web, release (or windows)"
    echo "Installs what the rounds need, builds from scratch and runs their tests; no ROUND: all five."
}
requested=("$@")
[ ${#requested[@]} -gt 0 ] || requested=(classic compat sanitizers web release)
flavours=()
for flavour in "${requested[@]}"; do
    case $flavour in
    classic | compat | sanitizers | web | release) flavours+=("$flavour") ;;
    windows) flavours+=(release) ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "unknown round '$flavour'" >&2
        usage >&2
        exit 2
        ;;
    esac
done
wants() { [[ " ${flavours[*]} " == *" $1 "* ]]; }

source scripts/progress.sh
started=$SECONDS
# Each round says how long it took, the building included.
round_started=$SECONDS
round_name=""
round() {
    if [ -n "$round_name" ]; then
        echo "=== round $round_name took $((SECONDS - round_started)) s"
    fi
    round_name=$1
    round_started=$SECONDS
    [ -z "$1" ] || echo "=== round $1"
}

say "The packages the rounds need (apt-get installs whichever are missing): ${flavours[*]}"
bash scripts/install-deps.sh "${flavours[@]}"
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat

# build DIR [CMAKE OPTIONS...]: configures and builds from scratch (what
# ccache kept from an earlier run of the same sources is taken from it).
source scripts/compiler-cache.sh
left=()
build() {
    local dir=$1
    shift
    rm -rf "$dir"
    left+=("$dir")
    run_step "Configuring $dir/${*:+ with $*}" "$dir/configure.log" \
        cmake -S . -B "$dir" -DBUILD_TESTING=ON "${GLASS_COMPILER_CACHE[@]}" "$@"
    run_step "Building $dir/ (a few minutes; what ccache kept from an earlier build is reused)" "$dir/build.log" \
        cmake --build "$dir" -j"$(nproc)"
}

# suite NAME DIR [ENVIRONMENT...]: runs every test of DIR; remembers a failure.
# The tests run side by side, as many as there are processors: none of them
# takes a fixed display number, port or file (each Xvfb picks a free number,
# each temporary folder is its own), and none assumes how fast it runs.
failed=()
suite() {
    local name=$1 dir=$2
    shift 2
    if ! run_step --all "The tests of $dir/ on $name (a line per test as it ends)" "$dir/ctest-${name%% *}.log" \
        env -C "$dir" "$@" ctest --output-on-failure --no-tests=error -j"$(nproc)"; then
        failed+=("$name")
    fi
}

# The native build of the programs and data files that the web and release
# rounds compare with: the test build when classic or compat makes it.
native=build-tests
if ! wants classic && ! wants compat && { wants web || wants release; }; then
    native=build-native
fi

if wants classic || wants compat; then
    round classic
    build build-tests
fi
if wants classic; then
    suite "classic SDL 1.2" build-tests
fi
if wants compat; then
    round compat
    # A run that silently fell back on the classic library would prove nothing.
    # ldd is read to the end before grep looks: grep -q leaving early would
    # fail the pipe under pipefail whenever ldd was still writing.
    linked=$(LD_LIBRARY_PATH="$compat_dir" ldd build-tests/glass_scroller_en)
    if [[ $linked == *"$compat_dir/libSDL-1.2"* ]]; then
        suite "sdl12-compat" build-tests LD_LIBRARY_PATH="$compat_dir"
    else
        echo "sdl12-compat is not where it should be ($compat_dir)"
        failed+=("sdl12-compat")
    fi
fi
if wants sanitizers; then
    round sanitizers
    build build-asan -DGLASS_SANITIZE=ON
    suite "sanitizers" build-asan
    # The parsers' fuzz targets (docs/fuzzing.md): the kept inputs, then a
    # minute of fuzzing each, over the vendored libraries.
    build build-fuzz -DGLASS_VENDORED=ON -DGLASS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    suite "fuzzing" build-fuzz
fi
if [ "$native" = build-native ]; then
    build "$native" -DBUILD_TESTING=OFF
fi

if wants web; then
    round web
    # The web build takes the data files, texts and music from the native
    # build. ccache serves emcc as it serves gcc: each of its calls costs
    # seconds of Python and clang, a hit a fraction of one.
    rm -rf build-web
    left+=(build-web)
    export NODE_PATH=/usr/share/nodejs
    if ! { run_step "Configuring build-web/ (emscripten)" build-web/configure.log \
        emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$PWD/$native" "${GLASS_COMPILER_CACHE[@]}" &&
        run_step "Building build-web/: SDL, the mixer and the show in WebAssembly, both editions" build-web/build.log \
            cmake --build build-web -j"$(nproc)" &&
        run_step --all "The page in headless chromium and Firefox (tests/web/web_test.py)" build-web/web_test.log \
            env PYTHONUNBUFFERED=1 python3 tests/web/web_test.py build-web "$native"; }; then
        failed+=("web")
    fi
fi

if wants release; then
    round release
    # The Windows build with its tests, once: release.sh packs its zip and
    # the Windows checks run its tests and the zip's programs. The libraries
    # it compiles stay in build-windows/ for the next run.
    version=$(head -n 1 VERSION)
    left+=(build-windows release)
    if ! run_step --all "Building build-windows/ with its tests (mingw-w64; the libraries the first time only)" \
        build-windows/run-windows.log bash scripts/run-windows.sh -DBUILD_TESTING=ON; then
        failed+=("release (the Windows build)")
    elif ! GLASS_RELEASE_NATIVE=$native bash scripts/release.sh; then
        failed+=("release (scripts/release.sh)")
    fi
    if [ -f "release/glass_scroller-$version-source.tar.xz" ] &&
        ! bash tests/release/source_archive.sh "release/glass_scroller-$version-source.tar.xz"; then
        failed+=("release (the source archive)")
    fi
    if [ -f "release/glass_scroller-$version-windows-x64.zip" ] &&
        ! bash tests/windows/round.sh "$native" "release/glass_scroller-$version-windows-x64.zip"; then
        failed+=("release (windows)")
    fi
    if [ ! -f tests/linux/round.sh ]; then
        echo "tests/linux/round.sh is not in this tree yet: the Linux tarball and package are not checked"
        failed+=("release (linux)")
    elif ! bash tests/linux/round.sh release "$native"; then
        failed+=("release (linux)")
    fi
fi
round ""

# Where things are, for a second look.
say "Took $(elapsed $((SECONDS - started))). What the rounds left:"
for dir in "${left[@]}"; do
    case $dir in
    build-tests | build-asan) echo "   $dir/: the build, build.log and ctest-*.log (the tests' output); run a test again with: cd $dir && ctest -R NAME" ;;
    build-native) echo "   $dir/: the programs the web and release rounds compare with, build.log" ;;
    build-web) echo "   $dir/: the pages (site-en/, site-tr/), build.log, web_test.log" ;;
    build-windows) echo "   $dir/: the Windows build and zip, run-windows.log" ;;
    release) echo "   $dir/: the downloads and SHA256SUMS" ;;
    esac
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All tests passed: ${flavours[*]}"
