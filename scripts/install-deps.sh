#!/usr/bin/env bash
# Installs, through apt-get, whichever of the packages needed to build and run
# the demo (and, with --tests, its tests; with --web, its web build; with
# --windows, its Windows build; with --linux, the Linux downloads; with
# --release, every download) are missing. Needs root or sudo.
set -euo pipefail

packages=(g++ cmake make pkg-config patch
          libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libpng-dev libsdl1.2-compat
          fonts-liberation xvfb x11-xkb-utils xauth xdotool imagemagick)
web=(emscripten nodejs node-acorn chromium python3)
windows=(mingw-w64 wine wine64 ccache zip)
linux=(debootstrap lintian xz-utils)
release=(git zip unzip xz-utils)
case "${1:-}" in
--tests) packages+=(libgtest-dev libbenchmark-dev libx11-dev ffmpeg clang-format clang libclang-rt-14-dev "${web[@]}" firefox-esr "${windows[@]}" "${linux[@]}" "${release[@]}") ;;
--linux) packages+=("${linux[@]}") ;;
--web) packages+=("${web[@]}") ;;
--windows) packages+=("${windows[@]}") ;;
--release) packages+=("${web[@]}" "${windows[@]}" "${linux[@]}" "${release[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ $status != *"ok installed"* ]]; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
