#!/usr/bin/env bash
# The programs started from another folder: each data file is read from the
# working folder when it is there, else from beside the program, else from
# the installed data folder (../share/games/glass-scroller from the program's
# folder), and a file found nowhere gives the loader's line as it always has.
# A show that loaded everything is ended by SIGTERM with status 0 and nothing
# on standard error; a capture started elsewhere gives the very frames and
# sound of one started in the build folder.
# Usage: found_from_anywhere.sh BUILD_DIR
set -u
source "$(dirname "$0")/headless_run.sh" "$1"
programs=(glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr)

# The layouts: where the programs are, and where res/ lies.
apart "$build" "$work/beside" "${programs[@]}"
cp -r "$build/res" "$work/beside/res"
apart "$build" "$work/root/usr/games" "${programs[@]}"
mkdir -p "$work/root/usr/share/games/glass-scroller"
cp -r "$build/res" "$work/root/usr/share/games/glass-scroller/res"
apart "$build" "$work/alone" "${programs[@]}"
mkdir -p "$work/links"
for program in "${programs[@]}"; do
    ln -s "$work/beside/$program" "$work/links/$program"
done

# Working folders: empty; one whose res/ lacks a picture (the rest is read
# from it); one whose res/ holds an empty music file (read, and refused).
mkdir -p "$work/empty" "$work/partial" "$work/spoilt"
cp -r "$build/res" "$work/partial/res" && rm "$work/partial/res/glass2.dat"
cp -r "$build/res" "$work/spoilt/res" && : >"$work/spoilt/res/zak.dat"

# show FOLDER PROGRAM: runs the show in FOLDER; SIGTERM once it catches it
# (a start-up that fails still ends with its loader's line); sets status, errors.
show() {
    start_program "$1" "$work/stderr" "$2" w
    signal_when_caught "$pid" TERM "$work/stderr"
}

check() { # check NAME EXPECTED_STATUS EXPECTED_STDERR
    if [ "$status" != "$2" ] || [ "$errors" != "$3" ]; then
        echo "FAIL $1: expected status $2 and stderr '$3', got status $status and stderr '$errors'"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

music_line=${loader_line[zak.dat]}
# working folder | program (links/ holds symbolic links to beside/'s) | status | stderr
cases=(
    "empty   beside/EDITION                    0 -"
    "empty   root/usr/games/EDITION            0 -"
    "empty   links/EDITION                     0 -"
    "partial alone/EDITION                     1 ${loader_line[glass2.dat]}"
    "partial beside/EDITION                    0 -"
    "spoilt  beside/EDITION                    1 $music_line"
    "empty   alone/EDITION                     1 $music_line"
)
for edition in en tr; do
    for entry in "${cases[@]}"; do
        read -r folder program wanted_status wanted_errors <<<"$entry"
        [ "$wanted_errors" = - ] && wanted_errors=
        program=${program/EDITION/glass_scroller_$edition}
        show "$work/$folder" "$work/$program"
        check "show $program from $folder/" "$wanted_status" "$wanted_errors"
    done
done

# The captures: the same span from the build folder and from elsewhere.
span=(--start 8 --duration 0.3 --fps 10)
for edition in en tr; do
    capture=glass_capture_$edition
    (cd "$build" && "./$capture" "${span[@]}" --frames "$work/reference-$edition" \
        --wav "$work/reference-$edition.wav" 2>/dev/null) || {
        echo "FAIL $capture in the build folder"
        failures=$((failures + 1))
    }
    for program in beside/$capture root/usr/games/$capture; do
        out=$work/out-${program//\//-}
        errors=$(cd "$work/empty" && "$work/$program" "${span[@]}" --frames "$out" --wav "$out.wav" 2>&1 >/dev/null)
        status=$?
        if [ $status = 0 ] && [ "$(ls "$out" 2>/dev/null | wc -l)" = 3 ] &&
            diff -rq "$work/reference-$edition" "$out" >/dev/null && cmp -s "$work/reference-$edition.wav" "$out.wav"; then
            echo "ok   $program from empty/: the build folder's frames and sound"
        else
            echo "FAIL $program from empty/: status $status, stderr '$errors', frames or sound differ"
            failures=$((failures + 1))
        fi
    done
    errors=$(cd "$work/empty" && "$work/alone/$capture" "${span[@]}" --wav "$work/alone.wav" 2>&1 >/dev/null)
    status=$?
    check "$capture found nowhere" 1 "$music_line"
done

echo "$failures failures"
[ "$failures" -eq 0 ]
