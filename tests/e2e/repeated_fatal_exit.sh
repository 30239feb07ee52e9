#!/usr/bin/env bash
# A data file missing, many times over: every run must end with the loader's
# line and status 1. The audio device is already running when the pictures
# load, so a process that ended with it still open could crash on the way out
# in some runs and not others.
# Usage: repeated_fatal_exit.sh BUILD_DIR [RUNS]
set -u
source "$(dirname "$0")/headless_run.sh" "$1"
runs=${2:-20}
cp -r "$build/res" "$work/res"
apart "$build" "$work/programs" glass_scroller_en
rm -f "$work/res/glass3.dat"
wanted=${loader_line[glass3.dat]}
for run in $(seq 1 "$runs"); do
    got=$(cd "$work" && timeout 300 "$work/programs/glass_scroller_en" w 2>&1 >/dev/null)
    code=$?
    if [ "$code" != 1 ] || [ "$got" != "$wanted" ]; then
        echo "FAIL run $run: expected status 1 and stderr '$wanted', got status $code and stderr '$got'"
        failures=$((failures + 1))
    fi
done
echo "$runs runs, $failures failures"
[ "$failures" -eq 0 ]
