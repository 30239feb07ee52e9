#!/usr/bin/env bash
# Installs, through apt-get, whichever of the Debian packages the chosen
# work needs are missing. Needs root or sudo.
#   bash scripts/install-deps.sh                 building and running the demo
#   bash scripts/install-deps.sh ROUND...        that, and what the named test
#                                                rounds of scripts/run-tests.sh need:
#                                                classic, compat, sanitizers, web, release
#   bash scripts/install-deps.sh --tests         every round's
#   bash scripts/install-deps.sh --web           the page (scripts/run-web.sh)
#   bash scripts/install-deps.sh --windows       the Windows zip (scripts/run-windows.sh)
#   bash scripts/install-deps.sh --linux         the Linux downloads (scripts/release-linux.sh)
#   bash scripts/install-deps.sh --release       every download (scripts/release.sh)
#   bash scripts/install-deps.sh --list ...      only lists the packages, installed or not
# It says which packages it installs and shows apt-get's progress.
set -euo pipefail
cd "$(dirname "$0")/.."

# The lines above, from the second to the one before "set".
usage() {
    sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//;p}' "$0"
}

# The demo: the compiler, CMake, SDL 1.2 and its companions, libpng for the
# captures, the font, and the virtual display run-demo.sh falls back on
# (which the end-to-end tests start too).
packages=(g++ cmake make pkg-config patch
          libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libpng-dev
          fonts-liberation xvfb x11-xkb-utils xauth xdotool imagemagick)
# Each round's own. The native rounds' desktop test puts a window manager
# (openbox) on the virtual display and reads it with xprop (x11-utils).
tests=(libgtest-dev libbenchmark-dev libx11-dev ffmpeg clang-format python3 ccache openbox x11-utils)
compat=(libsdl1.2-compat)
web=(emscripten nodejs node-acorn chromium python3)
web_tests=(firefox-esr)
windows=(mingw-w64 wine wine64 ccache zip)
linux=(debootstrap lintian xz-utils)
release=(git zip unzip xz-utils)
# The release round builds the Windows tests too, GoogleTest from its sources.
release_tests=(libgtest-dev)
# The sanitizer round also fuzzes the loaders: clang with libFuzzer.
fuzz=(clang libclang-rt-14-dev)

list=0
for option in "$@"; do
    case $option in
    --list) list=1 ;;
    -h | --help)
        usage
        exit 0
        ;;
    classic) packages+=("${tests[@]}") ;;
    sanitizers) packages+=("${tests[@]}" "${fuzz[@]}") ;;
    compat) packages+=("${tests[@]}" "${compat[@]}") ;;
    web) packages+=("${web[@]}" "${web_tests[@]}") ;;
    release | windows) packages+=("${web[@]}" "${windows[@]}" "${linux[@]}" "${release[@]}" "${release_tests[@]}") ;;
    --tests) packages+=("${tests[@]}" "${compat[@]}" "${fuzz[@]}" "${web[@]}" "${web_tests[@]}" "${windows[@]}" "${linux[@]}"
                        "${release[@]}" "${release_tests[@]}") ;;
    --linux) packages+=("${linux[@]}") ;;
    --web) packages+=("${web[@]}") ;;
    --windows) packages+=("${windows[@]}") ;;
    --release) packages+=("${web[@]}" "${windows[@]}" "${linux[@]}" "${release[@]}") ;;
    *)
        echo "install-deps.sh: unknown round or option '$option'" >&2
        usage >&2
        exit 2
        ;;
    esac
done

mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
if [ "$list" = 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
# One question to dpkg for them all; a package it does not know is missing.
declare -A installed=()
while read -r package status; do
    [[ $status != *"ok installed"* ]] || installed[$package]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "   All ${#packages[@]} packages are installed."
    exit 0
fi

echo "   Installing ${#missing[@]} of ${#packages[@]} packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
source scripts/progress.sh
log=${TMPDIR:-/tmp}/glass-install-deps.log
# Another apt or dpkg at work (an unattended upgrade, a second build) holds
# the package system's locks: wait for it rather than give up at once with
# status 100. apt-get install waits by itself when told how long;
# apt-get update does not wait for its lists' lock, so it is tried again.
lock_wait=${GLASS_APT_LOCK_WAIT:-1200}
update_lists() {
    local deadline=$((SECONDS + lock_wait))
    until "${as_root[@]}" apt-get update 2>&1 | tee "$log.update"; [ "${PIPESTATUS[0]}" -eq 0 ]; do
        if ! grep -q "Could not get lock" "$log.update" || [ $SECONDS -ge $deadline ]; then
            return 100
        fi
        echo "Waiting for another apt to let go of the package lists..."
        sleep 10
    done
}
run_step "Reading the package lists (apt-get update)" "$log" update_lists
run_step "Downloading and installing them (apt-get install; the log is $log)" "$log" \
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" install -y --no-install-recommends "${missing[@]}"
