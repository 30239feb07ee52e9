#!/usr/bin/env bash
# What the capture programs may and may not do to files, and how they end:
# outputs that exist are refused without --overwrite, a device node given as
# an output survives a failure, ffmpeg is judged by its status and its file
# (not by what it prints), bad ffmpeg options leave nothing, a user's filters
# keep the colour conversion, a file-size limit is reported by file name,
# every cut output is named, an output name means that file and nothing else,
# an ffmpeg that stops reading is ended, a slow named pipe is waited for,
# two captures cannot write to one output at once, a frames folder that fills
# up ends the video and the WAV at its frames with their sound,
# and a stop (one signal or two) leaves every output consistent with the
# frames written. Waits by looking, never by time.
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
    [ -z "${mounted:-}" ] || umount "$mounted"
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

capture=$build/glass_capture_en

# run ARGS...: the capture from the build folder (where res/ is); status in $code, stderr in $err.
run() {
    err=$(cd "$build" && timeout 600 "$capture" "$@" 2>&1 >/dev/null)
    code=$?
    err=$(without_progress <<<"$err")
}
# expect NAME STATUS LINE ARGS...: the status and the last line on stderr (progress lines may come first).
expect() {
    local name=$1 status=$2 wanted=$3
    shift 3
    run "$@"
    if [ "$code" = "$status" ] && [ "${err##*$'\n'}" = "$wanted" ]; then
        pass "$name"
    else
        fail "$name: expected status $status and '$wanted', got status $code and '$err'"
    fi
}

le32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
# wav_consistent FILE: a plain WAV whose sizes are those of the file.
wav_consistent() {
    local size
    size=$(stat -c %s "$1") || return 1
    [ "$(head -c 4 "$1")" = RIFF ] && [ "$(le32 "$1" 4)" = $((size - 8)) ] &&
        [ "$(le32 "$1" 40)" = $((size - 44)) ] && [ $(((size - 44) % 4)) = 0 ]
}
# streams FILE: "audio,PACKETS video,FRAMES " as ffprobe counts them.
streams() {
    ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets -of csv=p=0 "$1" 2>/dev/null |
        sort | tr '\n' ' '
}

if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
    echo "skip ffmpeg is not installed"
    exit 0
fi
start_busy_loops

# --- Outputs that exist ---------------------------------------------------------------

echo "an old file" >"$work/old"
for option in --video --wav --sheet; do
    cp "$work/old" "$work/kept$option"
    expect "$option FILE that exists is refused" 2 \
        "$option: $work/kept$option already exists; give --overwrite to replace it, or another name" \
        --start 80 --duration 0.1 $option "$work/kept$option" $([ $option = --sheet ] && echo --sheet-count 3)
    check "$option: the refused file is untouched" cmp -s "$work/old" "$work/kept$option"
done
run --start 80 --duration 0.1 --wav "$work/kept--wav" --overwrite
check "--overwrite replaces a WAV that exists" test "$code/$(le32 "$work/kept--wav" 40)" = "0/8820"

# A device node given as an output, with --overwrite: its writes fail, and
# it must still be there afterwards (the real /dev/full is never touched).
mkdir "$work/dev"
if mknod "$work/dev/full.wav" c 1 7 2>/dev/null; then
    for option in --wav --video --sheet; do
        node=$work/dev/full.$(case $option in --wav) echo wav ;; --video) echo mp4 ;; *) echo png ;; esac)
        [ -e "$node" ] || mknod "$node" c 1 7
        run --start 80 --duration 0.1 $option "$node" --overwrite $([ $option = --sheet ] && echo --sheet-count 3)
        [ "$code" = 1 ] && [[ $err == *"$node"* ]] && pass "$option into a full device: status 1, named" ||
            fail "$option into a full device: status $code, '$err'"
        check "$option into a full device: the device node is still there" test -c "$node"
    done
else
    echo "skip device nodes: mknod is not allowed here"
fi

# --- ffmpeg's own words --------------------------------------------------------------

# ffmpeg may print a good deal and still make a good video: judged by its status and the file.
for args in "-loglevel info" "-stats" "-c:v libx265 -tag:v hvc1"; do
    rm -f "$work/talk.mp4"
    run --start 80 --duration 0.2 --video "$work/talk.mp4" --video-args "$args"
    [ "$code" = 0 ] && [[ $(streams "$work/talk.mp4") == "audio,"*" video,12 " ]] &&
        pass "--video-args '$args': a good video, status 0" ||
        fail "--video-args '$args': status $code, '$(tail -n 3 <<<"$err")', streams '$(streams "$work/talk.mp4")'"
done

# Options ffmpeg refuses leave nothing at all: it is tried before anything is made.
expect "--video-args ffmpeg does not know" 2 \
    "--video: ffmpeg could not make $work/bad.mp4: Unrecognized option 'foo'. (status 1)" \
    --start 80 --duration 0.5 --video "$work/bad.mp4" --wav "$work/bad.wav" --frames "$work/bad" --video-args -foo
check "bad --video-args: no video, WAV or frames folder" test ! -e "$work/bad.mp4" -a ! -e "$work/bad.wav" -a ! -e "$work/bad"
expect "a WebM of H.264: ffmpeg's own reason" 2 \
    "--video: ffmpeg could not make $work/bad.webm: Only VP8 or VP9 or AV1 video and Vorbis or Opus audio and WebVTT subtitles are supported for WebM. (status 1)" \
    --start 80 --duration 0.5 --video "$work/bad.webm"

# A filter of the user's own runs before the conversion to BT.709 YUV, which
# stays: the coloured pixels (the panes) come back within a few levels.
run --start 12 --duration 0.2 --video "$work/faded.mp4" --video-filter "fade=in:0:1" --frames "$work/faded"
ffmpeg -v error -y -i "$work/faded.mp4" -frames:v 7 -update 1 \
    -vf "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=rgb24" "$work/faded-6.png"
colours=$(python3 - "$work/faded/000006.png" "$work/faded-6.png" <<'EOF'
import subprocess, sys
def rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
a, b = rgb(sys.argv[1]), rgb(sys.argv[2])
total = count = 0
for i in range(0, len(a), 3):
    if max(a[i:i + 3]) - min(a[i:i + 3]) > 30:
        total += sum(abs(a[i + c] - b[i + c]) for c in range(3)) / 3
        count += 1
print("%.2f" % (total / max(count, 1)) if count > 1000 else "no colour")
EOF
)
[ "$code" = 0 ] && awk -v d="$colours" 'BEGIN { exit !(d + 0 < 4) }' &&
    pass "--video-filter keeps the BT.709 conversion (coloured pixels $colours levels off)" ||
    fail "--video-filter: status $code, coloured pixels off by '$colours' levels (BT.601 by mistake is about 5)"

# --- Names taken literally ---------------------------------------------------------------
# An output name is that file and nothing else: not an ffmpeg option, not a
# protocol; two spellings of one file are one file; a name the system
# cannot take is refused at the check, before anything starts.
mkdir "$work/names"
ln -s "$build/res" "$work/names/res"
cp "$work/old" "$work/names/x.mp4"
(cd "$work/names" && timeout 600 "$capture" --start 80 --duration 0.1 --video file:x.mp4 2>"$work/names.err" >/dev/null)
code=$?
[ "$code" = 0 ] && [[ $(tail -n 1 "$work/names.err") == *": file:x.mp4 ("*" bytes)" ]] && [ -s "$work/names/file:x.mp4" ] &&
    cmp -s "$work/old" "$work/names/x.mp4" && pass "--video file:x.mp4 makes that file; x.mp4 is untouched" ||
    fail "--video file:x.mp4: status $code, '$(cat "$work/names.err")'"
(cd "$work/names" && timeout 600 "$capture" --start 80 --duration 0.1 --video -x.mp4 2>"$work/names.err" >/dev/null)
code=$?
[ "$code" = 0 ] && [[ $(streams "$work/names/-x.mp4") == "audio,"*" video,6 " ]] && pass "--video -x.mp4 makes that file" ||
    fail "--video -x.mp4: status $code, '$(cat "$work/names.err")', streams '$(streams "$work/names/-x.mp4")'"
mkdir "$work/names/d"
expect "two spellings of one file" 2 "--wav and --video name the same file, $work/names/d/s.mp4 and $work/names/d/./s.mp4" \
    --duration 1 --wav "$work/names/d/s.mp4" --video "$work/names/d/./s.mp4"
long=$work/names/$(printf 'n%.0s' $(seq 300)).mp4
expect "a name too long for the system" 2 "--video: cannot write $long: File name too long" --duration 1 --video "$long"
check "refused names: nothing made" test -z "$(ls -A "$work/names/d")"
# ffmpeg's own complaint, whatever it was asked to print, and the user's name in it.
expect "a name ffmpeg finds no format for: its own words" 2 \
    "--video: ffmpeg could not make $work/names/noext: Unable to find a suitable output format for '$work/names/noext' (status 1)" \
    --duration 1 --video "$work/names/noext"
expect "a bad option with -loglevel verbose: the error, not a statistics line" 2 \
    "--video: ffmpeg could not make $work/names/v.mp4: Unknown encoder 'nonesuch' (status 1)" \
    --duration 1 --video "$work/names/v.mp4" --video-args "-loglevel verbose -c:v nonesuch"

# --- A file-size limit --------------------------------------------------------------------
# limited KB ARGS...: the capture with files limited to KB kilobytes (SIGXFSZ left as it is: the capture ignores it).
limited() {
    err=$(cd "$build" && ulimit -f "$1" && shift && timeout 600 "$capture" "$@" 2>&1 >/dev/null)
    code=$?
    err=$(without_progress <<<"$err")
}
mkdir "$work/limit"
limited 100 --start 80 --duration 5 --wav "$work/limit/sound.wav"
[ "$code" = 1 ] && [[ $err == "cannot write $work/limit/sound.wav: File too large (its header now tells the "*" s it holds)" ]] &&
    pass "a size limit under a WAV: File too large, named" || fail "a size limit under a WAV: status $code, '$err'"
check "a size limit under a WAV: the header matches the data" wav_consistent "$work/limit/sound.wav"
limited 30 --start 80 --duration 2 --video "$work/limit/show.mp4"
[ "$code" = 1 ] && [[ $err == "--video: ffmpeg could not make $work/limit/show.mp4: "*"File too large"* ]] &&
    [ ! -e "$work/limit/show.mp4" ] && pass "a size limit under a video: File too large, named, removed" ||
    fail "a size limit under a video: status $code, '$err'"
# Two outputs on one full disk: each is named, the one that failed and the one cut short.
limited 100 --start 80 --duration 30 --video "$work/limit/both.mp4" --wav "$work/limit/both.wav"
[ "$code" = 1 ] && [[ $err == *"$work/limit/both.wav"* ]] && [[ $err == *"$work/limit/both.mp4"* ]] &&
    pass "a size limit under a video and a WAV: both named" || fail "a size limit under two outputs: status $code, '$err'"
check "a size limit under two outputs: the WAV is consistent" wav_consistent "$work/limit/both.wav"
# A WAV and a contact sheet on a full disk: the WAV fails, and the line says the sheet is not made.
limited 100 --start 80 --duration 5 --wav "$work/limit/sheet.wav" --sheet "$work/limit/sheet.png"
[ "$code" = 1 ] && [[ ${err##*$'\n'} == "cannot write $work/limit/sheet.wav: File too large"*"; no $work/limit/sheet.png: a sheet is made only of a whole capture" ]] &&
    [ ! -e "$work/limit/sheet.png" ] && pass "a size limit under a WAV and a sheet: both named" ||
    fail "a size limit under a WAV and a sheet: status $code, '$err'"

# --- Two captures, one output ----------------------------------------------------------

# start_capture NAME ARGS...: in the background; its pid in $pid, stderr in $errors ($work/NAME.err).
start_capture() {
    errors=$work/$1.err
    shift
    start_program "$build" "$errors" "$capture" "$@" >/dev/null
}
# ended PID: polls until the process has gone (ten minutes at most).
ended() {
    local tries=0
    while kill -0 "$1" 2>/dev/null; do
        [ $tries -ge 3000 ] && return 1
        sleep 0.2
        tries=$((tries + 1))
    done
}
size_over() { [ -e "$1" ] && [ "$(stat -c %s "$1")" -gt "$2" ]; }
pngs_over() { [ "$(ls "$1" 2>/dev/null | wc -l)" -gt "$2" ]; }

start_capture first-frames --start 80 --duration 600 --frames "$work/shared"
if wait_for "frames" pngs_over "$work/shared" 2; then
    expect "a second capture into the same folder is refused" 2 \
        "--frames: $work/shared is being written by another capture" --duration 1 --frames "$work/shared" --overwrite
    check "the refused capture removed none of the first one's frames" pngs_over "$work/shared" 2
    kill -INT "$pid"
    wait "$pid"
fi
start_capture first-video --start 80 --duration 600 --video "$work/shared.mp4"
if wait_for "the video" size_over "$work/shared.mp4" 1000; then
    expect "a second capture into the same video is refused" 2 \
        "--video: $work/shared.mp4 is being written by another capture" --duration 1 --video "$work/shared.mp4" --overwrite
    kill -INT "$pid"
    wait "$pid"
    check "the first capture's video plays" test -n "$(streams "$work/shared.mp4")"
fi

# --- Stops ------------------------------------------------------------------------------

# The sound of N frames from 30 s at 60 fps, 48000 Hz: up to the tick of frame N.
sound_of() { echo $(((30000 + $1 * 1000 / 60) * 48 - 30000 * 48)); }

start_capture stop --start 30 --duration 600 --video "$work/stop.mp4" --wav "$work/stop.wav"
if wait_for "the sound" size_over "$work/stop.wav" 400000; then
    kill -INT "$pid"
    wait "$pid"
    code=$?
    frames=$(tail -n 1 "$work/stop.err" | sed -n 's/^stopped by SIGINT after \([0-9]*\) frames of .*/\1/p')
    [ "$code" = 130 ] && [ -n "$frames" ] && pass "a stop: status 130, $frames frames" ||
        fail "a stop: status $code, '$(cat "$work/stop.err")'"
    frames=${frames:-0}
    check "a stop: the WAV holds the sound of exactly those frames" \
        test "$(le32 "$work/stop.wav" 40)" = $(($(sound_of "$frames") * 4))
    got=$(streams "$work/stop.mp4")
    [[ $got == "audio,"*" video,$frames " ]] && pass "a stop: the video has those frames" ||
        fail "a stop: $frames frames reported, the video has '$got'"
    audio=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$work/stop.mp4")
    awk -v a="$audio" -v s="$(sound_of "$frames")" 'BEGIN { d = a - s / 48000; exit !(d < 0.0005 && d > -0.0005) }' &&
        pass "a stop: the video's sound is that of its frames" ||
        fail "a stop: the video's sound lasts $audio s for $(sound_of "$frames") samples"
fi

# A stop long before the span: nothing is written, nothing stays.
start_capture far --start 86000 --duration 10 --video "$work/far.mp4" --wav "$work/far.wav"
# Once it takes SIGINT itself (it blocks it in every thread and waits for it on one).
sigint_blocked() { [ $((0x$(awk '/^SigBlk:/ { print $2 }' /proc/"$pid"/status) & 2)) != 0 ]; }
# Two signals still pending are one: the second goes once the first is taken.
sigint_taken() { [ $((0x$(awk '/^ShdPnd:/ { print $2 }' /proc/"$pid"/status) & 2)) = 0 ]; }
wait_for "the capture to take SIGINT" sigint_blocked
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" = 130 ] && [ "$(tail -n 1 "$work/far.err")" = "stopped by SIGINT before the first frame of the span: nothing written" ] &&
    pass "a stop before the span: status 130, one line" || fail "a stop before the span: status $code, '$(cat "$work/far.err")'"
check "a stop before the span: no video, no WAV" test ! -e "$work/far.mp4" -a ! -e "$work/far.wav"

# A second signal ends the capture at once, even with ffmpeg hung: ffmpeg is
# killed, its unfinished video removed, the WAV's header set to what it holds.
start_capture twice --start 30 --duration 600 --video "$work/twice.mp4" --wav "$work/twice.wav"
if wait_for "the sound" size_over "$work/twice.wav" 400000; then
    ffmpeg_pid=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .)
    children+=("$ffmpeg_pid")
    kill -STOP "$ffmpeg_pid"
    kill -INT "$pid"
    wait_for "the first SIGINT to be taken" sigint_taken
    kill -INT "$pid"
    if ended "$pid"; then
        wait "$pid"
        code=$?
        # The one line, and nothing else: no failure the second signal itself brought about.
        [ "$code" = 130 ] &&
            [ "$(without_progress <"$work/twice.err")" = "stopped at once by a second SIGINT; left incomplete, each consistent: $work/twice.wav; removed unfinished: $work/twice.mp4" ] &&
            pass "a second SIGINT: status 130, the files named" || fail "a second SIGINT: status $code, '$(cat "$work/twice.err")'"
        check "a second SIGINT: the WAV is consistent" wav_consistent "$work/twice.wav"
        check "a second SIGINT: the unfinished video is removed" test ! -e "$work/twice.mp4"
        check "a second SIGINT: ffmpeg is stopped" ended "$ffmpeg_pid"
    else
        fail "a second SIGINT did not end the capture with ffmpeg hung"
        kill -KILL "$pid"
    fi
fi

# stand_in_ffmpeg FOLDER: makes FOLDER/ffmpeg, a stand-in that hands the
# capture's trial to the real ffmpeg and otherwise runs the shell lines given
# on standard input.
stand_in_ffmpeg() {
    mkdir "$1"
    {
        printf '#!/bin/sh\nfor last; do :; done\n'
        printf 'case $last in */trial.*) exec %s "$@" ;; esac\n' "$(command -v ffmpeg)"
        cat
    } >"$1/ffmpeg"
    chmod +x "$1/ffmpeg"
}

# Two SIGINTs back to back: the first cuts the WAV and closes it, and while
# the video is being finished the second comes; its line still names both.
# A stand-in for ffmpeg reads both pipes to their end and then keeps busy
# without ending (so the watchdog leaves it be) while the capture lives,
# which holds the capture in that moment for as long as the test needs; its
# trial goes to the real one.
stand_in_ffmpeg "$work/held-bin" <<'EOF'
cat <&3 >/dev/null &
cat <&4 >/dev/null
wait
while kill -0 $PPID 2>/dev/null; do :; done
EOF
saved_path=$PATH
export PATH=$work/held-bin:$PATH
start_capture second --start 30 --duration 3000 --video "$work/second.mp4" --wav "$work/second.wav"
PATH=$saved_path
if wait_for "the sound" size_over "$work/second.wav" 400000; then
    held_ffmpeg=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .)
    [ -z "$held_ffmpeg" ] || children+=("$held_ffmpeg")
    kill -INT "$pid"
    # Its header tells what it holds (rather than the 3000 s planned): the
    # first SIGINT has cut the WAV, and the video is being finished.
    wait_for "the first SIGINT to cut the WAV" wav_consistent "$work/second.wav"
    kill -INT "$pid"
    if ended "$pid"; then
        wait "$pid"
        code=$?
        [ "$code" = 130 ] &&
            [ "$(without_progress <"$work/second.err")" = "stopped at once by a second SIGINT; left incomplete, each consistent: $work/second.wav; removed unfinished: $work/second.mp4" ] &&
            pass "a second SIGINT once the first has cut the WAV: both named" ||
            fail "a second SIGINT once the first has cut the WAV: status $code, '$(cat "$work/second.err")'"
        check "a second SIGINT once the first has cut the WAV: it is consistent" wav_consistent "$work/second.wav"
        check "a second SIGINT once the first has cut the WAV: the unfinished video is removed" test ! -e "$work/second.mp4"
        [ -z "$held_ffmpeg" ] || check "a second SIGINT once the first has cut the WAV: ffmpeg is stopped" ended "$held_ffmpeg"
    else
        fail "a second SIGINT did not end the capture while it finished the video"
        kill -KILL "$pid"
    fi
fi

# A second signal ends ffmpeg itself, even one that would never end on its
# own: this stand-in ignores the hang-up an orphaned group gets, does not
# watch its parent, and keeps busy (so the watchdog leaves it be).
stand_in_ffmpeg "$work/deaf-bin" <<'EOF'
trap '' HUP INT TERM
while :; do :; done
EOF
PATH=$work/deaf-bin:$PATH start_capture deaf --start 30 --duration 600 --video "$work/deaf.mp4" --wav "$work/deaf.wav"
if wait_for "the sound" size_over "$work/deaf.wav" $((44 + 4096)); then
    deaf_ffmpeg=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .)
    [ -z "$deaf_ffmpeg" ] || children+=("$deaf_ffmpeg")
    kill -INT "$pid"
    wait_for "the first SIGINT to be taken" sigint_taken
    kill -INT "$pid"
    if ended "$pid"; then
        wait "$pid"
        code=$?
        [ "$code" = 130 ] &&
            [ "$(without_progress <"$work/deaf.err")" = "stopped at once by a second SIGINT; left incomplete, each consistent: $work/deaf.wav; removed unfinished: $work/deaf.mp4" ] &&
            pass "a second SIGINT with an ffmpeg that ignores signals: status 130, one line" ||
            fail "a second SIGINT with an ffmpeg that ignores signals: status $code, '$(cat "$work/deaf.err")'"
        [ -n "$deaf_ffmpeg" ] && check "a second SIGINT ends an ffmpeg that ignores signals" ended "$deaf_ffmpeg"
    else
        fail "a second SIGINT did not end the capture with an ffmpeg that ignores signals"
        kill -KILL "$pid"
    fi
fi

# An ffmpeg that never reads but wakes a hundred times a second to look for
# input (as ffmpeg does while it waits for the other pipe) uses a little of
# the processor, never none: the capture still ends it, and says so.
stand_in_ffmpeg "$work/poll-bin" <<'EOF'
exec python3 -c 'import time
while True: time.sleep(0.01)'
EOF
PATH=$work/poll-bin:$PATH run --start 80 --duration 2 --video "$work/polled.mp4"
[ "$code" = 1 ] && [[ $err == "--video: ffmpeg could not make $work/polled.mp4: "*"(it took nothing and used no processor time for 10 s, and was ended)"* ]] &&
    [ ! -e "$work/polled.mp4" ] && pass "an ffmpeg that only looks for input, never reading: ended, named, status 1" ||
    fail "an ffmpeg that only looks for input, never reading: status $code, '$err'"

# --- A named pipe as the WAV -------------------------------------------------------------
# Given with --overwrite, a named pipe is written as any pipe is: each write
# waits for a reader that is slow to read, rather than failing.
mkfifo "$work/pipe.wav"
# Held open for reading (and writing, so that opening it never waits) by this shell.
exec 8<>"$work/pipe.wav"
start_capture fifo --start 80 --duration 2 --wav "$work/pipe.wav" --overwrite
writing_waits() { grep -qs pipe_write /proc/"$pid"/task/*/wchan; }
if wait_for "the capture to wait on the full pipe" writing_waits; then
    head -c 176444 <&8 >"$work/from-pipe.wav"
    wait "$pid"
    code=$?
    [ "$code" = 0 ] && [ "$(stat -c %s "$work/from-pipe.wav")" = 176444 ] &&
        pass "a slow reader of a named pipe gets the whole WAV, status 0" ||
        fail "a slow reader of a named pipe: status $code, $(stat -c %s "$work/from-pipe.wav") of 176444 bytes, '$(cat "$work/fifo.err")'"
fi
exec 8<&-

# --- An ffmpeg that stops reading ---------------------------------------------------------
# Whatever keeps ffmpeg from writing (a device that is always full, a full
# disk, a file-size limit), it stops reading while the capture still sends
# it pictures: the capture notices, shows what ffmpeg said, removes only the
# file it made itself and ends with status 1.
mkdir "$work/hang"
if mknod "$work/hang/full.mp4" c 1 7 2>/dev/null; then
    run --duration 1 --overwrite --video "$work/hang/full.mp4"
    [ "$code" = 1 ] && [[ ${err##*$'\n'} == "--video: ffmpeg could not make $work/hang/full.mp4: "*"No space left on device"* ]] &&
        pass "a video into a device that is always full: status 1, ffmpeg's complaint" ||
        fail "a video into a device that is always full: status $code, '$err'"
    check "a video into a device that is always full: the node stays" test -c "$work/hang/full.mp4"
    # One SIGINT is enough, whatever ffmpeg is doing.
    start_capture hang-stop --duration 600 --overwrite --video "$work/hang/full.mp4" --wav "$work/hang/stop.wav"
    # Once a frame is taken: its sound is in the WAV, past the first block that goes ahead.
    if wait_for "the first frame" size_over "$work/hang/stop.wav" $((44 + 4096)); then
        kill -INT "$pid"
        if ended "$pid"; then
            wait "$pid"
            code=$?
            [[ $code = 1 || $code = 130 ]] && [[ $(tail -n 1 "$work/hang-stop.err") == *"$work/hang/full.mp4"* ]] &&
                pass "one SIGINT ends a capture whose ffmpeg cannot write (status $code)" ||
                fail "one SIGINT into a full device: status $code, '$(cat "$work/hang-stop.err")'"
            check "one SIGINT into a full device: the WAV is consistent" wav_consistent "$work/hang/stop.wav"
        else
            fail "one SIGINT did not end a capture whose ffmpeg cannot write"
            kill -KILL "$pid"
        fi
    fi
else
    echo "skip a video into a device node: mknod is not allowed here"
fi
# A full disk: a 5 MB tmpfs of its own (root only; skipped elsewhere).
mkdir "$work/small"
if mount -t tmpfs -o size=5m glass_capture_test "$work/small" 2>/dev/null; then
    mounted=$work/small
    run --duration 30 --quality master --video "$work/small/master.mp4" --wav "$work/small/master.wav"
    [ "$code" = 1 ] && [[ $err == *"$work/small/master.mp4"*"No space left on device"* ]] &&
        pass "a master video on a full disk: status 1, ffmpeg's complaint" || fail "a master video on a full disk: status $code, '$err'"
    check "a master video on a full disk: the unfinished video is removed" test ! -e "$work/small/master.mp4"
    check "a master video on a full disk: the WAV is consistent" wav_consistent "$work/small/master.wav"
    umount "$work/small" && mounted=
    # Frames and their sound on a full disk: the WAV holds the sound of the
    # frames there are, and the line says how much that is.
    if mount -t tmpfs -o size=5m glass_capture_test "$work/small" 2>/dev/null; then
        mounted=$work/small
        run --duration 30 --frames "$work/small/frames" --wav "$work/small/sound.wav"
        pngs=$(ls "$work/small/frames" | wc -l)
        samples=$(((pngs * 1000 / 60) * 22050 / 1000))
        seconds=$(awk -v s="$samples" 'BEGIN { printf "%.3f", s / 22050 }')
        # Whichever of the two writes first finds the disk full fails; the other is cut short by it.
        if [[ ${err##*$'\n'} == "cannot write $work/small/frames/"* ]]; then
            [ "$code" = 1 ] && [[ ${err##*$'\n'} == *"No space left on device"*"; $work/small/sound.wav holds $seconds s of 30.000 s of sound" ]] &&
                pass "frames and a WAV on a full disk: the line tells the $seconds s the WAV holds" ||
                fail "frames and a WAV on a full disk: status $code, '$err' ($pngs frames, $seconds s)"
            check "frames and a WAV on a full disk: the WAV holds the sound of the $pngs frames" \
                test "$(le32 "$work/small/sound.wav" 40)" = $((samples * 4))
        else
            [ "$code" = 1 ] && [[ ${err##*$'\n'} == "cannot write $work/small/sound.wav: No space left on device"*"$work/small/frames holds $pngs of 1800 frames" ]] &&
                pass "frames and a WAV on a full disk, the WAV first: both named" ||
                fail "frames and a WAV on a full disk: status $code, '$err' ($pngs frames)"
        fi
        check "frames and a WAV on a full disk: the WAV is consistent" wav_consistent "$work/small/sound.wav"
        umount "$work/small" && mounted=
    fi
    # The frames folder fills up while the video and the WAV, on another
    # disk, could go on: the capture ends every output at the frames the
    # folder holds, and the video's sound and the WAV are the sound of them.
    if mount -t tmpfs -o size=5m glass_capture_test "$work/small" 2>/dev/null; then
        mounted=$work/small
        run --duration 30 --frames "$work/small/frames" --video "$work/apart.mp4" --wav "$work/apart.wav"
        pngs=$(ls "$work/small/frames" | wc -l)
        samples=$(((pngs * 1000 / 60) * 48))
        [ "$code" = 1 ] && [[ ${err##*$'\n'} == "cannot write $work/small/frames/"*"No space left on device"*"; $work/apart.mp4 holds $pngs of 1800 frames; $work/apart.wav holds "* ]] &&
            pass "the frames folder full first: the video and the WAV named, cut at its $pngs frames" ||
            fail "the frames folder full first: status $code, '$err' ($pngs frames)"
        got=$(streams "$work/apart.mp4")
        [[ $got == "audio,"*" video,$pngs " ]] && pass "the frames folder full first: the video has its $pngs frames" ||
            fail "the frames folder full first: $pngs frames in the folder, the video has '$got'"
        durations=$(ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 "$work/apart.mp4" | sort | tr '\n' ' ')
        # "audio,A video,V": the sound within one frame of the pictures, and exactly the sound of the frames.
        awk -v d="$durations" -v s="$samples" 'BEGIN {
            split(d, f, /[, ]/); a = f[2]; v = f[4]
            exit !(a - v < 1 / 60 && v - a < 1 / 60 && a - s / 48000 < 0.0005 && s / 48000 - a < 0.0005) }' &&
            pass "the frames folder full first: the video's sound lasts as its pictures ($durations)" ||
            fail "the frames folder full first: the video's sound and pictures '$durations', $samples samples for $pngs frames"
        check "the frames folder full first: the WAV holds the sound of the $pngs frames" \
            test "$(le32 "$work/apart.wav" 40)" = $((samples * 4))
        umount "$work/small" && mounted=
    fi
    # The video's disk full first, the frames and the WAV on another: ffmpeg
    # fails on a frame the folder already holds, and the WAV holds the
    # sound of every frame in the folder, that one included.
    if mount -t tmpfs -o size=5m glass_capture_test "$work/small" 2>/dev/null; then
        mounted=$work/small
        run --duration 30 --quality master --video "$work/small/first.mkv" --frames "$work/vfirst" --wav "$work/vfirst.wav"
        pngs=$(ls "$work/vfirst" 2>/dev/null | wc -l)
        [ "$code" = 1 ] && [[ $err == "--video: "*"$work/small/first.mkv"* ]] &&
            pass "the video's disk full first: status 1, the video named ($pngs frames in the folder)" ||
            fail "the video's disk full first: status $code, '$err'"
        check "the video's disk full first: the WAV holds the sound of the folder's $pngs frames" \
            test "$(le32 "$work/vfirst.wav" 40)" = $(((pngs * 1000 / 60) * 48 * 4))
        umount "$work/small" && mounted=
    fi
else
    echo "skip a full disk: mounting a tmpfs is not allowed here"
fi
limited 4096 --duration 30 --quality master --video "$work/limit/master.mp4"
[ "$code" = 1 ] && [[ ${err##*$'\n'} == "--video: ffmpeg could not make $work/limit/master.mp4: "*"File too large"* ]] &&
    [ ! -e "$work/limit/master.mp4" ] && pass "a master video past a 4 MB size limit: File too large, named, removed" ||
    fail "a master video past a 4 MB size limit: status $code, '$err'"
# An option that ends ffmpeg's output early would leave it waiting: refused, nothing made.
for cut in "-t 0.5" "-frames:v 10" "-fs 100000"; do
    expect "--video-args '$cut' is refused" 2 \
        "--video-args: ${cut%% *} would cut the video short; the span is set with --start and --duration" \
        --duration 1 --video "$work/cut.mp4" --video-args "$cut"
done
check "a refused early end: no video" test ! -e "$work/cut.mp4"

echo "$failures failures"
[ "$failures" -eq 0 ]
