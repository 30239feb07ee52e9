#!/bin/bash
# A short fuzzing run of one target, from its kept inputs and the shipped files:
#   run_fuzzer.sh FUZZER REPLAYER RUNS SECONDS FONT KEPT_FOLDER SEED...
# RUNS executions from the fuzzer's seed 1, so that every machine tries the
# same inputs in the same order and a run that passed here passes anywhere
# (a longer search with fresh seeds is a run by hand: docs/fuzzing.md);
# SECONDS is only a cap for a very slow machine, which then tries the first
# part of the same inputs. The corpus is a fresh folder; an input that breaks
# the target is kept beside the build (fuzz-findings/TARGET-crash-...) to be
# added to the kept inputs.
# Fails when the fuzzer reports a crash, a leak, a time-out or a sanitizer's
# report; prints the run's last coverage line and its figures.
set -euo pipefail
fuzzer=$1 replayer=$2 runs=$3 seconds=$4 font=$5 kept=$6
shift 6
name=$(basename "$fuzzer")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$PWD/fuzz-findings
mkdir -p "$work/corpus" "$findings"
"$replayer" --against="$font" --write="$work/corpus" "$kept" "$@" 2>/dev/null
status=0
nice -n 10 "$fuzzer" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$work/corpus" >"$work/log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log"
    echo "$name: the fuzzer stopped with status $status (inputs in $findings)"
    exit 1
fi
grep -E "^#[0-9]+.*(DONE|cov:)" "$work/log" | tail -n 1
grep -E "^stat::" "$work/log"
