#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every
# test (headless; the window tests start their own Xvfb), three times over:
#   classic      build-tests/ on the classic SDL 1.2
#   compat       the same build on sdl12-compat, the SDL 1.2 API over SDL 2
#   sanitizers   build-asan/ with AddressSanitizer, UndefinedBehaviorSanitizer
#                and LeakSanitizer, on the classic SDL 1.2
#   web          build-web/, the WebAssembly page of both editions, in headless
#                chromium and Firefox against the capture (tests/web/web_test.py)
#   windows      build-windows/, the Windows zip built from scratch and run
#                under Wine against the native programs (tests/windows/round.sh)
# Name some of them to run only those: bash scripts/run-tests.sh classic compat
set -euo pipefail
cd "$(dirname "$0")/.."

flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(classic compat sanitizers web windows)
for flavour in "${flavours[@]}"; do
    case $flavour in
    classic | compat | sanitizers | web | windows) ;;
    *)
        echo "unknown flavour '$flavour': choose from classic, compat, sanitizers, web, windows" >&2
        exit 2
        ;;
    esac
done
wants() { [[ " ${flavours[*]} " == *" $1 "* ]]; }

bash scripts/install-deps.sh --tests
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat

# build DIR [CMAKE OPTIONS...]: configures and builds from scratch.
build() {
    local dir=$1
    shift
    rm -rf "$dir"
    cmake -S . -B "$dir" -DBUILD_TESTING=ON "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# suite NAME DIR [ENVIRONMENT...]: runs every test of DIR; remembers a failure.
failed=()
suite() {
    local name=$1 dir=$2
    shift 2
    echo "=== $name"
    if ! (cd "$dir" && env "$@" ctest --output-on-failure --no-tests=error); then
        failed+=("$name")
    fi
}

if wants classic || wants compat; then
    build build-tests
fi
if wants sanitizers; then
    build build-asan -DGLASS_SANITIZE=ON
fi
if wants classic; then
    suite "classic SDL 1.2" build-tests
fi
if wants compat; then
    # A run that silently fell back on the classic library would prove nothing.
    if LD_LIBRARY_PATH="$compat_dir" ldd build-tests/glass_scroller_en | grep -q "$compat_dir/libSDL-1.2"; then
        suite "sdl12-compat" build-tests LD_LIBRARY_PATH="$compat_dir"
    else
        echo "sdl12-compat is not where it should be ($compat_dir)"
        failed+=("sdl12-compat")
    fi
fi
if wants sanitizers; then
    suite "sanitizers" build-asan
fi

if wants web; then
    echo "=== web"
    # The web build takes the data files, texts and music from a native build:
    # the test build when it was made above, else a build of the programs only.
    native=build-tests
    if ! wants classic && ! wants compat; then
        native=build-web-native
        build "$native" -DBUILD_TESTING=OFF
    fi
    rm -rf build-web
    if ! (export NODE_PATH=/usr/share/nodejs &&
        emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$PWD/$native" >/dev/null &&
        cmake --build build-web -j"$(nproc)" >/dev/null &&
        python3 tests/web/web_test.py build-web "$native"); then
        failed+=("web")
    fi
fi

if wants windows; then
    echo "=== windows"
    # The Windows programs' files are compared with the native programs':
    # the test build's when it was made above, else a build of the programs only.
    native=build-tests
    if ! wants classic && ! wants compat; then
        native=build-windows-native
        build "$native" -DBUILD_TESTING=OFF
    fi
    if ! bash tests/windows/round.sh "$native"; then
        failed+=("windows")
    fi
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All tests passed: ${flavours[*]}"
