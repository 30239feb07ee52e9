#!/usr/bin/env bash
# The real programs with each data file missing, empty, random, cut in half
# or replaced by a valid file of another kind. Each case ends either with its
# loader's line on standard error and status 1, or, where the library makes
# something of what it is given, with a normal run: then SIGTERM, sent while
# it starts, ends it with status 0 and nothing on standard error. So does
# SIGINT, SIGTERM or SIGHUP with intact data. A font too wide for the texts
# ends the start with one line that says so and status 1, never a show
# without its texts. Never a crash, a hang or a sanitizer report.
# Usage: startup_errors.sh BUILD_DIR
set -u
source "$(dirname "$0")/headless_run.sh" "$1"
apart "$build" "$work/programs" glass_scroller_en glass_scroller_tr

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

# run PROGRAM [SIGNAL]: runs it in $work; sets status and errors. It is sent
# SIGNAL (TERM by default) as soon as it catches it, in the middle of its
# start-up; a run that fails to start ends with its loader's line all the
# same, and one that does not end within a minute of the signal is a hang.
run() {
    local pid
    start_program "$work" "$work/stderr" "$work/programs/$1" w
    signal_when_caught "$pid" "${2:-TERM}" "$work/stderr"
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
            check "$how $file" "$program" 1 "${loader_line[$file]}"
        else
            check "$how $file (the library accepts it)" "$program" 0 ""
        fi
    done
done

# Intact data, and each signal that asks the run to end, sent while it starts.
for program in glass_scroller_en glass_scroller_tr; do
    for signal in INT TERM HUP; do
        rm -rf "$work/res" && cp -r "$build/res" "$work/res"
        run "$program" "$signal"
        check "SIG$signal during start-up" "$program" 0 ""
    done
done

# A font that opens but draws a text wider than an SDL 1.2 surface can be:
# Liberation Mono draws the English second text 16,704 pixels wide and the
# Turkish first 17,496, past 16,383. The classic library makes no surface
# (and says why), sdl12-compat a wider one; the line names the font, the
# text and the limit either way.
wide_font=/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf
declare -A wide_text=([glass_scroller_en]=second [glass_scroller_tr]=first)
for program in glass_scroller_en glass_scroller_tr; do
    if [ ! -f "$wide_font" ]; then
        echo "skip $program, a font too wide: $wide_font is not installed"
        continue
    fi
    rm -rf "$work/res" && cp -r "$build/res" "$work/res"
    cp "$wide_font" "$work/res/bigFont.ttf"
    run "$program"
    wanted="Font res/bigFont.ttf * the ${wide_text[$program]} text*: a text may be at most 16383 pixels wide"
    # shellcheck disable=SC2053 # the pattern is meant
    if [ "$status" != 1 ] || [[ $errors != $wanted ]] || [[ $errors == *$'\n'* ]]; then
        echo "FAIL $program, a font too wide: expected status 1 and one line '$wanted', got status $status and stderr '$errors'"
        failures=$((failures + 1))
    else
        echo "ok   $program, a font too wide: $errors"
    fi
done

# A damaged font whose "X" lies 1,660 pixels left of its pen (three bytes
# changed, as the fuzzing found it): SDL_ttf would draw it in front of the
# text's surface. The English texts have an X and are refused before they are
# drawn; the Turkish ones have none.
rm -rf "$work/res" && cp -r "$build/res" "$work/res"
printf '\x00\x00' | dd of="$work/res/bigFont.ttf" bs=1 seek=$((0x196)) conv=notrunc status=none
printf '\x84' | dd of="$work/res/bigFont.ttf" bs=1 seek=$((0x49c9)) conv=notrunc status=none
run glass_scroller_en
check "a glyph left of the text's start" glass_scroller_en 1 \
    "Font res/bigFont.ttf cannot draw the first text: a glyph reaches left of its start"

rm -rf "$work/res"
run glass_scroller_en
check "no res folder at all" glass_scroller_en 1 "${loader_line[zak.dat]}"

echo "$failures failures"
[ "$failures" -eq 0 ]
