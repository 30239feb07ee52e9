#!/usr/bin/env bash
# The real programs with each data file missing, empty, random, cut in half
# or replaced by a valid file of another kind. Each case ends either with its
# loader's line on standard error and status 1, or, where the library makes
# something of what it is given, with a normal run: then SIGTERM ends it
# with status 0 and nothing on standard error. Never a crash, a hang or a
# sanitizer report.
# Usage: startup_errors.sh BUILD_DIR
set -u
source "$(dirname "$0")/program.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export LC_ALL=C
failures=0

# What each file's loader writes when it gives up.
declare -A line=(
    [zak.dat]="Music load error! File: res/zak.dat"
    [bigFont.ttf]="Font load failed! : res/bigFont.ttf"
    [glass.dat]="Image load error!  File: res/glass.dat"
    [glass2.dat]="Image load error!  File: res/glass2.dat"
    [glass3.dat]="Image load error!  File: res/glass3.dat"
)
# A valid file of another kind for each: a picture as the music, a picture
# as the font, the font as a picture, the music as a picture.
declare -A other=([zak.dat]=glass.dat [bigFont.ttf]=glass.dat [glass.dat]=bigFont.ttf
                  [glass2.dat]=zak.dat [glass3.dat]=bigFont.ttf)

# The outcome of each case: "fails" (the loader's line, status 1) or "runs".
# FreeType opens a font cut in half (its tables come first) and the run goes on.
cases=(
    "zak.dat     missing   fails"
    "zak.dat     empty     fails"
    "zak.dat     random    fails"
    "zak.dat     half      fails"
    "zak.dat     other     fails"
    "bigFont.ttf missing   fails"
    "bigFont.ttf empty     fails"
    "bigFont.ttf random    fails"
    "bigFont.ttf half      runs"
    "bigFont.ttf other     fails"
    "glass.dat   missing   fails"
    "glass.dat   empty     fails"
    "glass.dat   random    fails"
    "glass.dat   half      fails"
    "glass.dat   other     fails"
    "glass2.dat  missing   fails"
    "glass2.dat  empty     fails"
    "glass2.dat  random    fails"
    "glass2.dat  half      fails"
    "glass2.dat  other     fails"
    "glass3.dat  missing   fails"
    "glass3.dat  empty     fails"
    "glass3.dat  random    fails"
    "glass3.dat  half      fails"
    "glass3.dat  other     fails"
)

# Deterministic noise, the same bytes on every run.
noise() {
    awk 'BEGIN { srand(1984); for (i = 0; i < 8192; ++i) printf "%c", int(rand() * 256) }'
}

# spoil FILE HOW: turns the fresh copy of res/FILE into the case.
spoil() {
    local file="$work/res/$1" size
    case $2 in
    missing) rm -f "$file" ;;
    empty) : > "$file" ;;
    random) noise > "$file" ;;
    half)
        size=$(stat -c %s "$file")
        truncate -s $((size / 2)) "$file"
        ;;
    other) cp "$build/res/${other[$1]}" "$file" ;;
    esac
}

# The program catches SIGTERM once it has started; before that the signal would kill.
catches_sigterm() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $(((0x$mask >> 14) & 1)) = 1 ]
}

# run PROGRAM: runs it in $work; sets status and errors. A run that gets past
# its loaders is asked to quit with SIGTERM; one that does not end within a
# minute of that is a hang.
run() {
    local pid
    start_program "$work" "$work/stderr" "$build/$1" w
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        catches_sigterm "$pid" && break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "hung" > "$work/stderr"
        kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    errors=$(cat "$work/stderr")
}

# check NAME PROGRAM EXPECTED_STATUS EXPECTED_STDERR
check() {
    if [ "$status" != "$3" ] || [ "$errors" != "$4" ]; then
        echo "FAIL $2, $1: expected status $3 and stderr '$4', got status $status and stderr '$errors'"
        failures=$((failures + 1))
    else
        echo "ok   $2, $1"
    fi
}

for program in glass_scroller_en glass_scroller_tr; do
    for entry in "${cases[@]}"; do
        read -r file how outcome <<< "$entry"
        rm -rf "$work/res" && cp -r "$build/res" "$work/res"
        spoil "$file" "$how"
        run "$program"
        if [ "$outcome" = fails ]; then
            check "$how $file" "$program" 1 "${line[$file]}"
        else
            check "$how $file (the library accepts it)" "$program" 0 ""
        fi
    done
done

rm -rf "$work/res"
run glass_scroller_en
check "no res folder at all" glass_scroller_en 1 "${line[zak.dat]}"

echo "$failures failures"
[ "$failures" -eq 0 ]
