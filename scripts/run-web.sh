#!/usr/bin/env bash
# Installs what is missing, builds the native programs (the web build takes
# its data files and pre-rendered texts from them), then the two published
# pages, and serves one on 127.0.0.1:
#   bash scripts/run-web.sh        the English edition
#   bash scripts/run-web.sh tr     the Turkish edition
# The page's folder, build-web/site-en/ or site-tr/, can be copied to any web
# host as it is. The test builds of the page are the tests' (run-tests.sh web).
# Each build's whole output is in its folder's build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: bash scripts/run-web.sh [en|tr]"
    echo "Installs what is missing (apt-get), builds the native programs into build/ and"
    echo "the pages into build-web/, then serves the English (en, the default) or Turkish"
    echo "(tr) page on 127.0.0.1."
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
source scripts/progress.sh

say "Checking the packages the web build needs (apt-get installs what is missing)"
bash scripts/install-deps.sh --web
source scripts/compiler-cache.sh
run_step "Configuring the native build (build/)" build/configure.log \
    cmake -S . -B build -DBUILD_TESTING=OFF "${GLASS_COMPILER_CACHE[@]}"
run_step "Building the native programs, the pane pictures, the music and the texts for the page" build/build.log \
    cmake --build build -j"$(nproc)"
export NODE_PATH=/usr/share/nodejs
run_step "Configuring the web build (build-web/, emscripten)" build-web/configure.log \
    emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$PWD/build" "${GLASS_COMPILER_CACHE[@]}"
run_step "Building the two pages, English and Turkish (SDL, the mixer and the show in WebAssembly; a few minutes the first time)" \
    build-web/build.log cmake --build build-web -j"$(nproc)" --target site_show_en site_show_tr
echo "== The pages are build-web/site-en/ and build-web/site-tr/; serving build-web/site-$edition/"
exec python3 web/serve.py "build-web/site-$edition"
