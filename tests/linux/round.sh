#!/usr/bin/env bash
# The Linux downloads tried as a user would, in a clean Debian 11 (bullseye)
# minbase chroot with only libx11-6 and libxext6 added (what README.txt
# names), and on this machine:
#   - the archive unpacked: the show in a real window on a virtual display
#     (its socket bind-mounted into the chroot) draws text and panes, and
#     Escape ends it with status 0;
#   - the captures' frames and WAV equal, byte for byte, those of
#     NATIVE_BUILD_DIR's capture programs (a normal build of this tree);
#   - the .deb installed with apt into a clean Debian 12 (bookworm) minbase
#     chroot, which has nothing but what the package pulls in itself (so a
#     Depends that forgot a library fails here): glass_scroller_en on PATH,
#     started from /, finds its data in /usr/share/games; purged, with what
#     it pulled in, it leaves no file behind.
# Nothing waits a fixed time: every wait looks again and again, with a
# generous limit (E2E_WAIT_LIMIT seconds, 300 by default). Needs root.
# Usage: tests/linux/round.sh OUTDIR NATIVE_BUILD_DIR
#   OUTDIR holds what scripts/release-linux.sh wrote.
set -uo pipefail
[ $# -eq 2 ] || {
    echo "usage: $0 OUTDIR NATIVE_BUILD_DIR" >&2
    exit 2
}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
version=$(head -n 1 "$root/VERSION")
tarball=$out/glass_scroller-$version-linux-x86_64.tar.xz
package=$out/glass-scroller_${version}_amd64.deb
source "$root/linux/chroot.sh"
source "$root/scripts/virtual_display.sh"
source "$root/tests/support/processes.sh"
limit=${E2E_WAIT_LIMIT:-300}
started=$SECONDS
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() { echo "ok   $*"; }
for file in "$tarball" "$package" "$native/glass_capture_en" "$native/glass_capture_tr"; do
    [ -f "$file" ] || {
        echo "missing $file" >&2
        exit 2
    }
done

# The clean chroot: the minbase one with the two libraries the .deb depends
# on, made once and kept beside it (named by the same key and this list).
run_packages=(libx11-6 libxext6)
clean=$(derived_chroot run "${run_packages[@]}") || exit 1

# This round's own copy of it, with /proc, /dev and the X server's socket
# folder mounted for as long as the round runs.
work=$(mktemp -d /var/tmp/glass-linux-round.XXXXXX)
jail=$work/chroot
cp -a "$clean" "$jail"
mounts=()
cleanup() {
    local i
    stop_virtual_display
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -R "${mounts[$i]}" 2>/dev/null || umount -lR "${mounts[$i]}"
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
start_virtual_display || exit 1
mount -t proc proc "$jail/proc" && mounts+=("$jail/proc")
mount --rbind /dev "$jail/dev" && mount --make-rslave "$jail/dev" && mounts+=("$jail/dev")
mkdir -p "$jail/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$jail/tmp/.X11-unix" && mounts+=("$jail/tmp/.X11-unix")

# jailed FOLDER COMMAND...: COMMAND in the chroot, started in FOLDER (a path
# inside it), with a clean environment that points at the virtual display.
jailed() {
    local folder=$1
    shift
    chroot "$jail" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME=/root LC_ALL=C.UTF-8 \
        DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy DEBIAN_FRONTEND=noninteractive \
        sh -c 'cd "$1" && shift && exec "$@"' sh "$folder" "$@"
}

mkdir -p "$jail/opt" "$work/host"
tar -xJf "$tarball" -C "$jail/opt"
tar -xJf "$tarball" -C "$work/host"
inside=/opt/glass_scroller-$version
host=$work/host/glass_scroller-$version

# shows_text_and_panes SHOT: near-white text and the three tinted panes
# (blue, magenta, green: over 1500 pixels each) in the picture.
shows_text_and_panes() {
    convert "$1" -depth 8 txt:- 2>/dev/null | awk -F'[,:() ]+' '
        NR > 1 {
            r = $3; g = $4; b = $5
            white += r > 200 && g > 200 && b > 200
            blue += b > r + 40 && b > g + 10
            magenta += r > g + 30 && b > g + 30
            green += g > r + 30 && g > b + 20
        }
        END { exit !(white > 2000 && blue > 1500 && magenta > 1500 && green > 1500) }'
}

# show WHERE PROGRAM RUNNER...: runs the show in a window through RUNNER,
# waits until the window shows text and panes, presses Escape and expects
# status 0 with nothing on standard error.
show() {
    local where=$1 program=$2 pid window shot=$work/shot.png errors=$work/errors deadline seen=0 status
    shift 2
    "$@" "$program" w 2>"$errors" &
    pid=$!
    if ! window=$(find_demo_window "$pid"); then
        fail "$where: no window appeared; stderr: $(head -c 300 "$errors")"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    deadline=$((SECONDS + limit))
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        import -window "$window" "$shot" 2>/dev/null && shows_text_and_panes "$shot" && seen=1 && break
        sleep 0.5
    done
    [ $seen = 1 ] || fail "$where: the window showed no text and panes within $limit s"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key Escape
    wait_for_end "$pid" "$limit" || {
        fail "$where: still running $limit s after Escape"
        kill -KILL "$pid"
    }
    wait "$pid"
    status=$?
    if [ $status = 0 ] && [ ! -s "$errors" ] && [ $seen = 1 ]; then
        pass "$where: text and panes, Escape, status 0"
    elif [ $seen = 1 ]; then
        fail "$where: after Escape status $status, stderr '$(head -c 300 "$errors")'"
    fi
}

# The runner for the chroot: the program's path inside it, started from /.
in_jail() { jailed / "$@"; }
on_host() { (cd / && SDL_AUDIODRIVER=dummy "$@"); }

echo "--- the archive, in a window"
for edition in en tr; do
    show "bullseye: glass_scroller_$edition" "$inside/glass_scroller_$edition" in_jail
    show "this machine: glass_scroller_$edition" "$host/glass_scroller_$edition" on_host
done

echo "--- the captures against $native's"
# Rates past the mixer's own 22,050 Hz are compared only where the native
# capture resamples with the vendored soxr, as the downloads do; one linked
# to the system's libsoxr rounds otherwise.
rates=(22050)
if [[ $(ldd "$native/glass_capture_en") == *libsoxr* ]]; then
    echo "skipped 44100 and 48000 Hz: $native's capture uses the system's libsoxr"
else
    rates+=(44100 48000)
fi
span=(--start 8 --duration 1 --fps 10)
for edition in en tr; do
    capture=glass_capture_$edition
    mkdir -p "$work/native-$edition" "$jail/tmp/out-$edition" "$work/host-$edition"
    (cd "$native" && "./$capture" "${span[@]}" --frames "$work/native-$edition/frames" 2>/dev/null) ||
        fail "$native/$capture failed"
    jailed /tmp/out-$edition "$inside/$capture" "${span[@]}" --frames frames 2>/dev/null ||
        fail "bullseye: $capture failed"
    (cd "$work/host-$edition" && "$host/$capture" "${span[@]}" --frames frames 2>/dev/null) ||
        fail "this machine: $capture failed"
    for where in "bullseye:$jail/tmp/out-$edition" "this machine:$work/host-$edition"; do
        if [ "$(ls "${where#*:}/frames" 2>/dev/null | wc -l)" = 10 ] &&
            diff -rq "$work/native-$edition/frames" "${where#*:}/frames" >/dev/null; then
            pass "${where%%:*}: $capture's 10 frames equal the native ones"
        else
            fail "${where%%:*}: $capture's frames differ from the native ones"
        fi
    done
    for rate in "${rates[@]}"; do
        wav=sound-$rate.wav
        (cd "$native" && "./$capture" "${span[@]}" --audio-rate "$rate" --wav "$work/native-$edition/$wav" 2>/dev/null)
        jailed /tmp/out-$edition "$inside/$capture" "${span[@]}" --audio-rate "$rate" --wav "$wav" 2>/dev/null
        (cd "$work/host-$edition" && "$host/$capture" "${span[@]}" --audio-rate "$rate" --wav "$wav" 2>/dev/null)
        for where in "bullseye:$jail/tmp/out-$edition" "this machine:$work/host-$edition"; do
            if [ -s "$work/native-$edition/$wav" ] && cmp -s "$work/native-$edition/$wav" "${where#*:}/$wav"; then
                pass "${where%%:*}: $capture's $rate Hz WAV equals the native one"
            else
                fail "${where%%:*}: $capture's $rate Hz WAV differs from the native one"
            fi
        done
    done
done
rm -rf "$jail/opt/glass_scroller-$version" "$jail/tmp/out-"*

echo "--- the .deb, on Debian 12"
# A copy of the bookworm minbase chroot, with the same mounts; from here on
# `jailed` runs in it.
clean12=$(minbase_chroot bookworm) || exit 1
jail=$work/bookworm
cp -a "$clean12" "$jail"
mount -t proc proc "$jail/proc" && mounts+=("$jail/proc")
mount --rbind /dev "$jail/dev" && mount --make-rslave "$jail/dev" && mounts+=("$jail/dev")
mkdir -p "$jail/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$jail/tmp/.X11-unix" && mounts+=("$jail/tmp/.X11-unix")
# Every file of the chroot but the package manager's own records and caches.
files() {
    (cd "$jail" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./var/lib/dpkg \
        -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print | LC_ALL=C sort)
}
files >"$work/before"
cp "$package" "$jail/tmp/"
if jailed / apt-get install -y -qq --no-install-recommends "/tmp/${package##*/}" >"$work/apt.log" 2>&1; then
    pass "apt-get install ./${package##*/}"
    [ "$(jailed / sh -c 'command -v glass_scroller_en')" = /usr/games/glass_scroller_en ] &&
        pass "glass_scroller_en is on PATH" || fail "glass_scroller_en is not on PATH"
    show "installed: glass_scroller_en from /" glass_scroller_en in_jail
    errors=$(jailed / glass_capture_tr --start 8 --duration 0.3 --fps 10 --wav /tmp/installed.wav 2>&1 >/dev/null)
    [ -s "$jail/tmp/installed.wav" ] && pass "installed: glass_capture_tr from / writes its WAV" ||
        fail "installed: glass_capture_tr from /: $errors"
    jailed / apt-get purge -y -qq --autoremove glass-scroller >>"$work/apt.log" 2>&1 ||
        fail "apt-get purge failed: $(tail -n 3 "$work/apt.log")"
    files >"$work/after"
    if cmp -s "$work/before" "$work/after"; then
        pass "apt-get purge --autoremove left nothing behind"
    else
        fail "apt-get purge --autoremove left behind: $(diff "$work/before" "$work/after" | head -n 20 | tr '\n' ' ')"
    fi
else
    fail "apt-get install failed: $(tail -n 5 "$work/apt.log")"
fi

echo "$failures failures ($((SECONDS - started)) s)"
[ "$failures" -eq 0 ]
