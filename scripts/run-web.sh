#!/usr/bin/env bash
# Installs what is missing, builds the native programs (the web build takes
# its data files and pre-rendered texts from them), then the two published
# pages, and serves one on 127.0.0.1:
#   bash scripts/run-web.sh        the English edition
#   bash scripts/run-web.sh tr     the Turkish edition
# The page's folder, build-web/site-en/ or site-tr/, can be copied to any web
# host as it is. The test builds of the page are the tests' (run-tests.sh web).
set -euo pipefail
cd "$(dirname "$0")/.."

edition=${1:-en}
case $edition in
en | tr) ;;
*)
    echo "usage: bash scripts/run-web.sh [en|tr]" >&2
    exit 2
    ;;
esac

# step TEXT COMMAND...: says what it does, then shows CMake's progress lines
# and any error, and fails as the command does.
step() {
    local text=$1 status
    shift
    echo "== $text"
    set +o pipefail
    "$@" 2>&1 | { grep --line-buffered -E '^\[ *[0-9]+%\]|[Ee]rror' | sed -u 's/^/   /'; true; }
    status=${PIPESTATUS[0]}
    set -o pipefail
    return "$status"
}

echo "== Checking the packages the web build needs (apt-get installs what is missing)"
bash scripts/install-deps.sh --web
echo "== Configuring the native build (build/)"
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
step "Building the native programs, the pane pictures, the music and the texts for the page" \
    cmake --build build -j"$(nproc)"
export NODE_PATH=/usr/share/nodejs
echo "== Configuring the web build (build-web/, emscripten)"
emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$PWD/build" >/dev/null
step "Building the two pages, English and Turkish (SDL, the mixer and the show in WebAssembly; a few minutes the first time)" \
    cmake --build build-web -j"$(nproc)" --target site_show_en site_show_tr
echo "== The pages are build-web/site-en/ and build-web/site-tr/; serving build-web/site-$edition/"
exec python3 web/serve.py "build-web/site-$edition"
