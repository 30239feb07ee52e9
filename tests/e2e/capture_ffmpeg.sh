#!/usr/bin/env bash
# What the capture hands ffmpeg, and how it watches it: encoders without
# delay (rawvideo, ffv1, x264's zerolatency) finish at 60 fps and at 22050
# and 48000 Hz; MPEG-TS, a named pipe and another encoder work (or a pipe
# that a muxer cannot write is refused at once); standard output that is a
# named output, or two hard links of one file, are refused; and the
# watchdog never ends a working ffmpeg (the capture stopped for 8 s, a slow
# reader, a wrapper script whose ffmpeg works in system time) while it still
# ends one that has stopped, the wait for its end included. With
# GLASS_BUSY_LOOPS set, four busy loops run beside it all. Waits by
# looking, never by time: the only fixed time is the 8 s stop under test.
set -u
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/../support/busy_loops.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
children=()
cleanup() {
    local child
    stop_busy_loops
    for child in "${children[@]}"; do
        kill -CONT "$child" 2>/dev/null
        kill -KILL "$child" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() { echo "ok   $*"; }
check() { # check NAME CONDITION...: passes when the command succeeds
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
    echo "skip ffmpeg is not installed"
    exit 0
fi
start_busy_loops

capture=$build/glass_capture_en
real_ffmpeg=$(command -v ffmpeg)

# run ARGS...: the capture from the build folder (where res/ is); status in
# $code, stderr in $err. Ten minutes at most: a capture that hangs fails.
run() {
    err=$(cd "$build" && timeout 600 "$capture" "$@" 2>&1 >/dev/null)
    code=$?
    err=$(without_progress <<<"$err")
}
# streams FILE: "audio,PACKETS video,FRAMES " as ffprobe counts them (MPEG-TS
# lists its streams twice, as a program's and on their own).
streams() {
    ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets -of csv=p=0 "$1" 2>/dev/null |
        grep . | sort -u | tr '\n' ' '
}
# lengths FILE: "AUDIO VIDEO", each stream's duration in seconds.
lengths() {
    local audio video
    audio=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$1" 2>/dev/null | grep -m1 .)
    video=$(ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 "$1" 2>/dev/null | grep -m1 .)
    echo "${audio:-none} ${video:-none}"
}
# whole FILE FRAMES SECONDS: the video has every frame, and sound as long as
# the pictures (within one frame at 60 fps) and as the span.
whole() {
    local got
    got=$(streams "$1")
    [[ $got == "audio,"*" video,$2 " ]] || return 1
    # Matroska keeps no stream durations: the frame count has to do there.
    local audio video
    read -r audio video <<<"$(lengths "$1")"
    [ "$audio" = N/A ] || [ "$audio" = none ] ||
        awk -v a="$audio" -v v="$video" -v s="$3" 'BEGIN { exit !(a - s < 0.03 && s - a < 0.03 && (v == "N/A" || (a - v < 1 / 60 + 0.001 && v - a < 1 / 60 + 0.001))) }'
}
# start_capture NAME ARGS...: in the background; its pid in $pid, stderr in $errors ($work/NAME.err).
start_capture() {
    errors=$work/$1.err
    shift
    start_program "$build" "$errors" "$capture" "$@" >/dev/null
}
size_over() { [ -e "$1" ] && [ "$(stat -c %s "$1")" -gt "$2" ]; }
# gone PID: the process has ended (or is a zombie, with no command line, until its parent reaps it).
gone() {
    local tries=0
    while [ -n "$(cat /proc/"$1"/cmdline 2>/dev/null)" ]; do
        [ $tries -ge 3000 ] && return 1
        sleep 0.2
        tries=$((tries + 1))
    done
}
# stand_in_ffmpeg FOLDER: FOLDER/ffmpeg hands the capture's trial to the real
# ffmpeg and otherwise runs the shell lines given on standard input.
stand_in_ffmpeg() {
    mkdir -p "$1"
    {
        printf '#!/bin/sh\nfor last; do :; done\n'
        printf 'case $last in */trial.*) exec %s "$@" ;; esac\n' "$real_ffmpeg"
        cat
    } >"$1/ffmpeg"
    chmod +x "$1/ffmpeg"
}

# --- Encoders without delay ----------------------------------------------------------
# They give out each picture at once, so ffmpeg wants the sound of the
# pictures it has before it takes the next one: the capture must go on
# drawing and hand the sound over while the pictures wait. Two seconds at
# 60 fps, each at a rate where it used to wait for ever.
while IFS='|' read -r name rate quality args; do
    rm -f "$work/$name"
    run --start 80 --duration 2 --video "$work/$name" --audio-rate "$rate" --quality "$quality" --video-args "$args"
    [ "$code" = 0 ] && whole "$work/$name" 120 2.0 &&
        pass "'$args' ($quality) at $rate Hz: status 0, 120 frames and 2 s of sound" ||
        fail "'$args' ($quality) at $rate Hz: status $code, '$err', streams '$(streams "$work/$name")', lengths '$(lengths "$work/$name")'"
done <<'EOF'
raw.mkv|22050|upload|-c:v rawvideo
ffv1.mkv|48000|upload|-c:v ffv1
ffv1-master.mkv|48000|master|-c:v ffv1 -level 3 -threads 1
fast.mp4|22050|upload|-tune zerolatency
EOF

# --- Every output ffmpeg writes ------------------------------------------------------
# MPEG-TS keeps no edit list: its sound starts with the AAC encoder's first
# block, so the frame count (and a sound stream) is what is checked.
run --start 80 --duration 2 --video "$work/show.ts"
[ "$code" = 0 ] && [[ $(streams "$work/show.ts") == "audio,"*" video,120 " ]] && pass "--video show.ts: MPEG-TS, 120 frames" ||
    fail "--video show.ts: status $code, '$err', streams '$(streams "$work/show.ts")'"
run --start 80 --duration 2 --video "$work/forced.mkv" --video-args "-f mpegts"
[ "$code" = 0 ] && [[ $(streams "$work/forced.mkv") == "audio,"*" video,120 " ]] && pass "-f mpegts: 120 frames" ||
    fail "-f mpegts: status $code, '$err', streams '$(streams "$work/forced.mkv")'"

# A named pipe as the video: written as a stream, never read back (the
# capture holds its write end, so a read would wait for ever); the copy
# read from it is the whole video.
mkfifo "$work/pipe.mkv"
cat "$work/pipe.mkv" >"$work/copy.mkv" &
reader=$!
children+=("$reader")
run --start 80 --duration 2 --video "$work/pipe.mkv" --overwrite
wait "$reader"
[ "$code" = 0 ] && [ "${err##*$'\n'}" = "captured 120 frames at 60 fps, 2.000 s of the show from 80.000 s: $work/pipe.mkv (a named pipe)" ] &&
    whole "$work/copy.mkv" 120 2.0 && pass "--video into a named pipe: status 0, the copy holds 120 frames" ||
    fail "--video into a named pipe: status $code, '$err', the copy's streams '$(streams "$work/copy.mkv")'"
# MP4 must go back to write its index: tried on a named pipe too, it is refused before anything starts.
mkfifo "$work/pipe.mp4"
run --start 80 --duration 1 --video "$work/pipe.mp4" --overwrite
[ "$code" = 2 ] && [ "$err" = "--video: ffmpeg could not make $work/pipe.mp4: muxer does not support non seekable output (status 1)" ] &&
    pass "an MP4 into a named pipe: refused with ffmpeg's reason, status 2" ||
    fail "an MP4 into a named pipe: status $code, '$err'"

# --- One file, one output ------------------------------------------------------------
# expect_refused NAME LINE ARGS... with standard output into $out: status 2, that one line.
for pair in "--wav|a.wav" "--sheet|c.png" "--video|v.mp4"; do
    option=${pair%%|*}
    file=$work/${pair#*|}
    got=$(cd "$build" && timeout 600 "$capture" --start 80 --duration 0.2 "$option" "$file" --raw --overwrite 2>&1 >"$file")
    code=$?
    [ "$code" = 2 ] && [ "$got" = "--raw and $option name the same file: standard output is $file" ] && [ ! -s "$file" ] &&
        pass "$option FILE with --raw into FILE: refused, nothing written" ||
        fail "$option FILE with --raw into FILE: status $code, '$got', $(stat -c %s "$file") bytes in it"
done
echo "an old file" >"$work/linked.wav"
ln "$work/linked.wav" "$work/linked.mp4"
run --start 80 --duration 0.2 --wav "$work/linked.wav" --video "$work/linked.mp4" --overwrite
[ "$code" = 2 ] && [ "$err" = "--wav and --video name the same file, $work/linked.wav and $work/linked.mp4" ] &&
    [ "$(cat "$work/linked.wav")" = "an old file" ] && pass "two hard links of one file: one file, refused" ||
    fail "two hard links of one file: status $code, '$err'"

# --- Finding ffmpeg --------------------------------------------------------------------
# A folder named ffprobe or ffmpeg earlier on PATH is no program.
mkdir -p "$work/folders/ffmpeg" "$work/folders/ffprobe"
PATH=$work/folders:$PATH run --start 80 --duration 0.2 --video "$work/found.mp4"
[ "$code" = 0 ] && whole "$work/found.mp4" 12 0.2 && pass "folders named ffmpeg and ffprobe on PATH are passed over" ||
    fail "folders named ffmpeg and ffprobe on PATH: status $code, '$err'"
err=$(cd "$build" && PATH=$work/folders "$capture" --start 80 --duration 0.2 --video "$work/none.mp4" 2>&1 >/dev/null)
code=$?
[ "$code" = 1 ] && [ "$err" = "--video: the ffmpeg program is not installed (on Debian: apt-get install ffmpeg)" ] &&
    pass "only a folder named ffmpeg: not installed, status 1" || fail "only a folder named ffmpeg: status $code, '$err'"

# --- A working ffmpeg is never ended ----------------------------------------------------
# The capture stopped (Ctrl-Z, SIGSTOP) for 8 s and continued: ffmpeg sat
# idle all that time, which is no fault of its own.
start_capture paused --start 80 --duration 3 --video "$work/paused.mp4" --video-args "-preset ultrafast"
if wait_for "the paused video to grow" size_over "$work/paused.mp4" 20000; then
    kill -STOP "$pid"
    sleep 8
    kill -CONT "$pid"
    wait "$pid"
    code=$?
    [ "$code" = 0 ] && whole "$work/paused.mp4" 180 3.0 && pass "the capture stopped for 8 s and continued: status 0, 180 frames" ||
        fail "the capture stopped for 8 s and continued: status $code, '$(without_progress <"$errors")'"
fi

# A slow reader: for 15 s ffmpeg gets its pictures at 10 kB/s (a helper in
# its process group feeds them through a pipe), then all at once.
stand_in_ffmpeg "$work/slow-bin" <<EOF
mkfifo "$work/slow-pipe"
python3 -c '
import os, sys, time
end = time.monotonic() + 15
while True:
    data = os.read(3, 1024 if time.monotonic() < end else 1 << 16)
    if not data:
        break
    os.write(1, data)
    if time.monotonic() < end:
        time.sleep(0.1)
' >"$work/slow-pipe" &
exec $real_ffmpeg "\$@" 3<"$work/slow-pipe"
EOF
PATH=$work/slow-bin:$PATH run --start 80 --duration 1 --video "$work/slow.mp4"
[ "$code" = 0 ] && whole "$work/slow.mp4" 60 1.0 && pass "a reader taking 10 kB/s for 15 s: status 0, 60 frames" ||
    fail "a reader taking 10 kB/s for 15 s: status $code, '$err'"

# A wrapper script that runs the real ffmpeg without exec, after 14 s of
# work in a process of its own that spends only system time: ffmpeg's
# whole process tree is watched, in user and system time alike.
stand_in_ffmpeg "$work/wrapper-bin" <<EOF
timeout 14 dd if=/dev/zero of=/dev/null bs=4M 2>/dev/null
$real_ffmpeg "\$@"
EOF
PATH=$work/wrapper-bin:$PATH run --start 80 --duration 1 --video "$work/wrapped.mp4"
[ "$code" = 0 ] && whole "$work/wrapped.mp4" 60 1.0 && pass "a wrapper whose helper works in system time, then ffmpeg: status 0" ||
    fail "a wrapper whose helper works in system time, then ffmpeg: status $code, '$err'"

# --- A stopped ffmpeg is still ended -------------------------------------------------------
# One that takes everything, then sits idle without ending: the wait for
# its end is watched too.
stand_in_ffmpeg "$work/idle-bin" <<'EOF'
cat <&3 >/dev/null &
cat <&4 >/dev/null
wait
exec sleep 100000
EOF
PATH=$work/idle-bin:$PATH run --start 80 --duration 0.5 --video "$work/idle.mp4"
[ "$code" = 1 ] && [ "$err" = "--video: ffmpeg could not make $work/idle.mp4: it stopped without a word (it took nothing and used no processor time for 10 s, and was ended) (the partial file is removed)" ] &&
    [ ! -e "$work/idle.mp4" ] && pass "an ffmpeg idle after the last byte, never ending: ended, status 1" ||
    fail "an ffmpeg idle after the last byte, never ending: status $code, '$err'"

# After a great deal of output, the line is never a piece of an encoder's report.
stand_in_ffmpeg "$work/talk-bin" <<'EOF'
cat <&3 >/dev/null &
cat <&4 >/dev/null
wait
yes "x265 [info]: tools: rect amp rd=3 psy-rd=2.00 rdoq=2 psy-rdoq=1.00 signhide tmvp b-intra strong-intra-smoothing" |
    head -n 3000 >&2
exit 1
EOF
PATH=$work/talk-bin:$PATH run --start 80 --duration 0.5 --video "$work/talk.mp4"
[ "$code" = 1 ] && [ "$err" = "--video: ffmpeg could not make $work/talk.mp4: no reason given (status 1) (the partial file is removed)" ] &&
    pass "300 kB of an encoder's reports, then a failure: no report taken for its reason" ||
    fail "300 kB of an encoder's reports, then a failure: status $code, '$err'"

echo "$failures failures"
[ "$failures" -eq 0 ]
