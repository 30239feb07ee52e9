#!/usr/bin/env bash
# Installs what is missing, builds the native programs (the web build takes
# its data files, pre-rendered texts and music from them), then the web
# build, and serves the page on 127.0.0.1:
#   bash scripts/run-web.sh        the English edition
#   bash scripts/run-web.sh tr     the Turkish edition
# The page's folder, build-web/site-en/ or site-tr/, can be copied to any web host as it is.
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

bash scripts/install-deps.sh --web
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
echo "Building the web page (a minute or two)."
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$PWD/build" >/dev/null
cmake --build build-web -j"$(nproc)" >/dev/null
echo "The page is build-web/site-$edition/."
exec python3 web/serve.py "build-web/site-$edition"
