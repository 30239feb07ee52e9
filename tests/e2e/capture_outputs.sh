#!/usr/bin/env bash
# The capture programs' outputs when things go wrong, and the finished video:
# mistakes that must leave nothing behind, stale frames, a capture stopped by
# SIGINT, SIGTERM or SIGHUP with each kind of output, a full disk for each output
# (a file size limit: `ulimit -f`; the capture ignores SIGXFSZ, so a write
# fails with "File too large" as it would with "No space left on device"), the WAV
# header, and --video checked with ffprobe. Waits by looking, never by time.
set -u
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/../support/busy_loops.sh"
build=$(cd "$1" && pwd)
slow_kill=$2 # a library to preload: see "ffmpeg's trial" below
work=$(mktemp -d)
held=
trap 'stop_busy_loops; [ -z "$held" ] || kill -KILL "$held" 2>/dev/null; rm -rf "$work"' EXIT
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
frame_bytes=$((800 * 600 * 3))
start_busy_loops

# run ARGS...: the capture from the build folder (where res/ is); status in $code, stderr in $err.
run() {
    err=$(cd "$build" && timeout 300 "$capture" "$@" 2>&1 >/dev/null)
    code=$?
    err=$(without_progress <<<"$err")
}

# expect NAME STATUS LINE ARGS...: one line on stderr and the status, from $work/cwd.
mkdir "$work/cwd" "$work/folder"
expect() {
    local name=$1 status=$2 wanted=$3 got
    shift 3
    got=$(cd "$work/cwd" && ln -sfn "$build/res" res && timeout 120 "$capture" "$@" 2>&1 >/dev/null)
    local code=$?
    got=$(without_progress <<<"$got")
    rm -f "$work/cwd/res"
    if [ "$code" = "$status" ] && [ "$got" = "$wanted" ]; then
        pass "$name"
    else
        fail "$name: expected status $status and '$wanted', got status $code and '$got'"
    fi
}

# le32 FILE OFFSET / le64 FILE OFFSET: a little-endian number in a file.
le32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
le64() { od -An -tu8 -j"$2" -N8 "$1" | tr -d ' '; }

# wav_consistent FILE: the header's sizes match the file (RIFF or RF64).
wav_consistent() {
    local file=$1 size tag
    size=$(stat -c %s "$file")
    tag=$(head -c 4 "$file")
    if [ "$tag" = RIFF ]; then
        [ "$(le32 "$file" 4)" = $((size - 8)) ] && [ "$(le32 "$file" 40)" = $((size - 44)) ] &&
            [ $(((size - 44) % 4)) = 0 ]
    elif [ "$tag" = RF64 ]; then
        [ "$(head -c 16 "$file" | tail -c 4)" = ds64 ] && [ "$(le64 "$file" 20)" = $((size - 8)) ] &&
            [ "$(le64 "$file" 28)" = $((size - 80)) ] && [ "$(le64 "$file" 36)" = $(((size - 80) / 4)) ] &&
            [ $(((size - 80) % 4)) = 0 ]
    else
        return 1
    fi
}

# pngs_whole DIR COUNT: exactly COUNT numbered frames, each a whole 800 x 600 PNG.
pngs_whole() {
    local dir=$1 count=$2 listed
    listed=$(ls "$dir" | grep -c '^[0-9]*\.png$')
    [ "$listed" = "$count" ] || return 1
    [ "$count" = 0 ] && return 0
    # identify reads every file to the end; a cut file makes it complain.
    [ "$(identify -regard-warnings -format '%wx%h\n' "$dir"/*.png 2>/dev/null | sort -u)" = 800x600 ]
}

# --- Mistakes leave nothing behind ----------------------------------------------------

expect "a value that is the next option" 2 "--frames needs a value, not the option --raw (see --help)" \
    --frames --raw --duration 1
check "no folder named after the option" test ! -e "$work/cwd/--raw"
expect "a bad path after a good one" 2 "--wav: cannot write /missing/a.wav: No such file or directory" \
    --duration 1 --frames newdir --wav /missing/a.wav
check "no frames folder made before the mistake was found" test ! -e "$work/cwd/newdir"
expect "a video that is a folder" 2 "--video: cannot write $work/folder: Is a directory" \
    --duration 1 --frames newdir --video "$work/folder"
expect "two outputs in one file" 2 "--wav and --sheet name the same file, same.png" \
    --duration 1 --wav same.png --sheet same.png
check "nothing made by the last two" test -z "$(ls "$work/cwd")"
got=$(cd "$build" && PATH=/nonexistent "$capture" --duration 1 --frames "$work/newdir" --video "$work/v.mp4" 2>&1)
code=$?
[ $code = 1 ] && [ "$got" = "--video: the ffmpeg program is not installed (on Debian: apt-get install ffmpeg)" ] &&
    [ ! -e "$work/newdir" ] && pass "--video without ffmpeg" ||
    fail "--video without ffmpeg: status $code, '$got'"

# --- Stale frames ------------------------------------------------------------------

run --start 80 --duration 0.1 --frames "$work/stale"
check "a first capture into a folder" test "$code" = 0
run --start 80 --duration 0.05 --frames "$work/stale"
[ $code = 2 ] && [ "$err" = "--frames: $work/stale already holds 6 numbered frames; give --overwrite to replace them, or another folder" ] &&
    pass "a folder with frames in it is refused" || fail "stale frames: status $code, '$err'"
check "the refused capture left the old frames alone" pngs_whole "$work/stale" 6
: >"$work/stale/notes.txt"
run --start 80 --duration 0.05 --frames "$work/stale" --overwrite
check "--overwrite replaces the old frames, and only them" pngs_whole "$work/stale" 3
check "--overwrite keeps other files" test -e "$work/stale/notes.txt"

# --- The WAV ---------------------------------------------------------------------

run --start 80 --duration 0.1 --wav "$work/short.wav"
[ $code = 0 ] && [ "$err" = "captured 0.100 s of the show from 80.000 s: $work/short.wav (8864 bytes)" ] &&
    pass "--wav alone sums up the sound, no frames" || fail "--wav alone: status $code, '$err'"
check "a short WAV: RIFF size is the file size - 8, data size the rest" wav_consistent "$work/short.wav"
check "a short WAV: 2205 sample frames" test "$(le32 "$work/short.wav" 40)" = 8820
run --duration 2 --wav "$work/48k.wav" --audio-rate 48000
check "--audio-rate 48000: 96000 sample frames at 48000 Hz" \
    test "$code/$(le32 "$work/48k.wav" 24)/$(le32 "$work/48k.wav" 40)" = "0/48000/384000"

# The resampled sound is the mixer's own at a higher rate: brought back to
# 22050 Hz it follows the 22050 Hz capture of the same span closely (a
# resampler run the wrong way round, playing it some four times too fast,
# correlates near 0).
run --start 80 --duration 2 --wav "$work/80s-22k.wav"
run --start 80 --duration 2 --wav "$work/80s-48k.wav" --audio-rate 48000
correlation=$(python3 - "$work/80s-22k.wav" "$work/80s-48k.wav" <<'EOF'
import struct, sys
def left(path):
    data = open(path, "rb").read()[44:]
    return struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
low, high = left(sys.argv[1]), left(sys.argv[2])
pairs = []
for i in range(len(low)):
    x = i * 48000 / 22050
    j = int(x)
    if j + 1 >= len(high):
        break
    pairs.append((low[i], high[j] + (high[j + 1] - high[j]) * (x - j)))
ma = sum(a for a, _ in pairs) / len(pairs)
mb = sum(b for _, b in pairs) / len(pairs)
cov = sum((a - ma) * (b - mb) for a, b in pairs)
va = sum((a - ma) ** 2 for a, _ in pairs)
vb = sum((b - mb) ** 2 for _, b in pairs)
print("%.3f" % (cov / (va * vb) ** 0.5 if va > 0 and vb > 0 else 0))
EOF
)
awk -v c="$correlation" 'BEGIN { exit !(c + 0 > 0.9) }' &&
    pass "--audio-rate 48000 is the mixer's sound resampled (correlation $correlation with 22050 Hz)" ||
    fail "--audio-rate 48000 against 22050 Hz: correlation $correlation, expected above 0.9"

# The same span gives the same bytes every time at every rate: the resampler
# adds no dither (which soxr seeds from the clock) and depends on nothing else.
for rate in 44100 48000; do
    run --start 80 --duration 2 --wav "$work/again-$rate-1.wav" --audio-rate $rate
    run --start 80 --duration 2 --wav "$work/again-$rate-2.wav" --audio-rate $rate
    check "--audio-rate $rate: two captures in a row, the same bytes" cmp -s "$work/again-$rate-1.wav" "$work/again-$rate-2.wav"
done
# And they are the bytes of soxr's high quality, pinned: a resampler of
# lower quality (soxr's own quick, low or medium settings, a linear one)
# follows the music just as closely by correlation and repeats itself just
# as well, but cannot give these. Made by this build of soxr 0.1.3 with
# SOXR_HQ; a change of the music or of the span changes them too.
while read -r rate sum; do
    check "--audio-rate $rate: soxr's high quality, byte for byte" test "$(sha256sum <"$work/again-$rate-1.wav" | cut -d' ' -f1)" = "$sum"
done <<'EOF'
44100 bc922f1110585a7d9a576f3e4acf3ea6b4b56546f9eb219469fee916ad001246
48000 ab9694dc65602129e2813637d183839190b341449c7b0d1a325f8cb7ab087890
EOF

# --- Stopped by a signal -----------------------------------------------------------

# start_capture NAME ARGS...: in the background, standard output to $work/NAME.out;
# its pid in $pid, stderr in $errors ($work/NAME.err); returns once it may be signalled.
start_capture() {
    local name=$1
    shift
    errors=$work/$name.err
    start_program "$build" "$errors" "$capture" "$@" >"$work/$name.out"
}
size_over() { [ -e "$1" ] && [ "$(stat -c %s "$1")" -gt "$2" ]; }
pngs_over() { [ "$(ls "$1" 2>/dev/null | wc -l)" -gt "$2" ]; }
# stop SIGNAL STATUS NAME: sends the signal, waits, checks the status and the one line;
# the frames the line reports in $stopped.
stop() {
    local signal=$1 status=$2 name=$3 got
    kill -"$signal" "$pid"
    wait "$pid"
    got=$?
    stopped=$(tail -n 1 "$work/$name.err" | sed -n 's/^stopped by SIG[A-Z]* after \([0-9]*\) frames\{0,1\} of .*/\1/p')
    # Progress lines may come first (one every ten seconds in a log); then the one line.
    if [ "$got" = "$status" ] && tail -n 1 "$work/$name.err" | grep -q "^stopped by SIG$signal after " &&
        [ -z "$(head -n -1 "$work/$name.err" | grep -v '^frame [0-9]* of [0-9]*, \|^sound [0-9]*% recorded$')" ]; then
        pass "$name: SIG$signal ends it with status $status and one line"
    else
        fail "$name: SIG$signal gave status $got and '$(cat "$work/$name.err")'"
    fi
}

start_capture frames --start 80 --duration 600 --frames "$work/stopped" --sheet "$work/stopped.png"
if wait_for "frames to appear" pngs_over "$work/stopped" 2; then
    stop INT 130 frames
    check "frames: every frame drawn is a whole PNG" pngs_whole "$work/stopped" "${stopped:-none}"
    check "frames: no sheet of a stopped capture" test ! -e "$work/stopped.png"
fi

start_capture raw --duration 600 --raw --wav "$work/raw.wav"
if wait_for "raw frames" size_over "$work/raw.out" $((3 * frame_bytes)); then
    stop TERM 143 raw
    check "raw: whole frames, as many as reported" test "$(stat -c %s "$work/raw.out")" = $((${stopped:-0} * frame_bytes))
    check "raw: the WAV beside it is consistent" wav_consistent "$work/raw.wav"
    # 60 fps and 22050 Hz: the sound of the frames there are, no more.
    check "raw: the WAV holds the sound of those frames" \
        test "$(le32 "$work/raw.wav" 40)" = $(((${stopped:-0} * 1000 / 60) * 22050 / 1000 * 4))
fi

# A day of sound is 7.6 GB: RF64, stopped long before it is all there.
start_capture wav --duration 86400 --wav "$work/day.wav"
if wait_for "the sound to grow" size_over "$work/day.wav" 2000000; then
    stop INT 130 wav
    tail -n 1 "$work/wav.err" | grep -q "^stopped by SIGINT after .* of 86400.000 s of sound from 0.000 s: $work/day.wav (RF64) (" &&
        pass "wav: the line says how much sound there is" || fail "wav: '$(cat "$work/wav.err")'"
    check "wav: a day of sound is RF64, its sizes those of the file" wav_consistent "$work/day.wav"
    check "wav: RF64 is RF64" test "$(head -c 4 "$work/day.wav")" = RF64
    if command -v ffprobe >/dev/null; then
        check "wav: ffprobe reads the RF64 file" test -n "$(ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 "$work/day.wav")"
    fi
fi

if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
    # probe FILE ENTRIES: one stream's entries, as key=value|key=value.
    probe() { ffprobe -v error -select_streams "$2" -count_frames -show_entries "stream=$3" -of compact=p=0 "$1"; }

    start_capture video --start 10 --duration 600 --video "$work/stopped.mp4" --wav "$work/stopped-video.wav"
    if wait_for "the video to grow" size_over "$work/stopped.mp4" 20000; then
        stop TERM 143 video
        frames=$(probe "$work/stopped.mp4" v nb_read_frames)
        check "video: it plays, with the frames reported ($frames)" test "$frames" = "nb_read_frames=${stopped:-none}"
        audio=$(probe "$work/stopped.mp4" a duration)
        video=$(probe "$work/stopped.mp4" v duration)
        awk -v a="${audio#duration=}" -v v="${video#duration=}" 'BEGIN { exit !(a - v < 0.05 && v - a < 0.05) }' &&
            pass "video: the sound as long as the pictures" || fail "video: sound $audio, pictures $video"
        check "video: the WAV beside it is consistent" wav_consistent "$work/stopped-video.wav"
    fi

    # A closed terminal (SIGHUP) ends a capture as SIGTERM does: its own status
    # and line, every file consistent, and nothing left in the temporary
    # folder (ffmpeg's trial), not even by a second SIGHUP during the trial.
    mkdir "$work/tmp"
    export TMPDIR=$work/tmp
    start_capture hup --start 10 --duration 600 --video "$work/hup.mp4" --wav "$work/hup.wav"
    if wait_for "the video to grow" size_over "$work/hup.mp4" 20000; then
        stop HUP 129 hup
        frames=$(probe "$work/hup.mp4" v nb_read_frames)
        check "SIGHUP: the video plays, with the frames reported ($frames)" test "$frames" = "nb_read_frames=${stopped:-none}"
        check "SIGHUP: the WAV is consistent" wav_consistent "$work/hup.wav"
        check "SIGHUP: the WAV holds the sound of those frames" \
            test "$(le32 "$work/hup.wav" 40)" = $(((((10000 + ${stopped:-0} * 1000 / 60) * 48) - 10000 * 48) * 4))
        check "SIGHUP: no temporary folder left" test -z "$(ls -A "$work/tmp")"
    fi
    # ffmpeg's trial, held in progress by a stand-in for ffmpeg that never
    # reads (and keeps busy, so the capture's watchdog leaves it be). The
    # second SIGHUP kills the stand-in and goes on to end the capture; with
    # that kill made slow to return, the trial's end is seen first, and must
    # not be told as ffmpeg's failure nor end the capture with its status.
    mkdir "$work/bin"
    printf '#!/bin/sh\nwhile :; do :; done\n' >"$work/bin/ffmpeg"
    chmod +x "$work/bin/ffmpeg"
    saved_path=$PATH
    export PATH=$work/bin:$PATH
    LD_PRELOAD=$slow_kill ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        start_capture trial --start 10 --duration 600 --video "$work/trial.mp4" --wav "$work/trial.wav"
    PATH=$saved_path
    trial_running() { [ -n "$(ls -A "$work/tmp")" ] && [ -n "$(cat /proc/"$pid"/task/*/children 2>/dev/null)" ]; }
    if wait_for "ffmpeg's trial to start" trial_running; then
        held=$(cat /proc/"$pid"/task/*/children | tr ' ' '\n' | grep -m1 .)
        kill -HUP "$pid"
        sighup_taken() { [ $((0x$(awk '/^ShdPnd:/ { print $2 }' /proc/"$pid"/status) & 1)) = 0 ]; }
        wait_for "the first SIGHUP to be taken" sighup_taken
        kill -HUP "$pid"
        wait "$pid"
        code=$?
        [ "$code" = 129 ] && [ "$(without_progress <"$work/trial.err")" = "stopped at once by a second SIGHUP" ] &&
            pass "two SIGHUPs during ffmpeg's trial: status 129, one line" ||
            fail "two SIGHUPs during ffmpeg's trial: status $code, '$(cat "$work/trial.err")'"
        check "two SIGHUPs during ffmpeg's trial: no temporary folder left" test -z "$(ls -A "$work/tmp")"
        check "two SIGHUPs during ffmpeg's trial: no output made" test ! -e "$work/trial.mp4" -a ! -e "$work/trial.wav"
        # Gone, or a zombie (no command line) until its new parent reaps it; polled, ten minutes at most.
        ended_process() {
            local tries=0
            while [ -n "$(cat /proc/"$1"/cmdline 2>/dev/null)" ]; do
                [ $tries -ge 3000 ] && return 1
                sleep 0.2
                tries=$((tries + 1))
            done
        }
        check "two SIGHUPs during ffmpeg's trial: the trial's ffmpeg is ended" ended_process "$held"
        held=
    fi
    unset TMPDIR

    # --- One command to a finished video --------------------------------------------
    run --start 80 --duration 2 --video "$work/show.mp4" --size 1080p --video-args "-metadata title='Glass scroller'"
    # On a slow machine a progress line may come first.
    [ $code = 0 ] && [[ ${err##*$'\n'} == "captured 120 frames at 60 fps, 2.000 s of the show from 80.000 s: $work/show.mp4 ("*" bytes)" ]] &&
        pass "--video for 2 s" || fail "--video for 2 s: status $code, '$err'"
    check "--video: H.264, 1920 x 1080, yuv420p, 60 fps, 120 frames, from 0" test \
        "$(probe "$work/show.mp4" v codec_name,width,height,pix_fmt,r_frame_rate,start_time,nb_read_frames)" = \
        "codec_name=h264|width=1920|height=1080|pix_fmt=yuv420p|r_frame_rate=60/1|start_time=0.000000|nb_read_frames=120"
    check "--video: AAC, 48000 Hz stereo, from 0, 2 s" test \
        "$(probe "$work/show.mp4" a codec_name,sample_rate,channels,start_time,duration)" = \
        "codec_name=aac|sample_rate=48000|channels=2|start_time=0.000000|duration=2.000000"
    check "--video-args reach ffmpeg" test \
        "$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 "$work/show.mp4")" = "Glass scroller"
    # The bars are black and the picture sits between them.
    ffmpeg -v error -y -i "$work/show.mp4" -frames:v 1 "$work/show-first.png"
    bars=$(convert "$work/show-first.png" -crop 236x1080+0+0 +repage -format '%[fx:maxima.r*255]' info: 2>&1)
    check "--size 1080p: black bars at the sides" test "${bars%.*}" -le 20

    # ffmpeg is tried on one black frame before anything is made: a mistake is status 2.
    run --duration 1 --video "$work/bad.mp4" --video-args "-c:v nonesuch"
    [ $code = 2 ] && [ "$err" = "--video: ffmpeg could not make $work/bad.mp4: Unknown encoder 'nonesuch' (status 1)" ] &&
        [ ! -e "$work/bad.mp4" ] && pass "ffmpeg's own error is one line and status 2" ||
        fail "a bad --video-args: status $code, '$err'"
else
    echo "skip ffmpeg is not installed"
fi

# --- A full disk -------------------------------------------------------------------
# limited KB ARGS...: the capture with files limited to KB kilobytes.
limited() {
    err=$(cd "$build" && ulimit -f "$1" && shift && timeout 300 "$capture" "$@" 2>&1 >/dev/null)
    code=$?
    err=$(without_progress <<<"$err")
}
mkdir "$work/full"
limited 20 --start 80 --duration 1 --frames "$work/full/frames"
[ $code = 1 ] && [ "$err" = "cannot write $work/full/frames/000000.png: File too large (the partial file is removed)" ] &&
    pass "full disk, frames: one line naming the file and the reason" || fail "full disk, frames: status $code, '$err'"
check "full disk, frames: no partial PNG" pngs_whole "$work/full/frames" 0
limited 20 --start 80 --duration 1 --sheet "$work/full/sheet.png"
[ $code = 1 ] && [ "$err" = "cannot write $work/full/sheet.png: File too large (the partial file is removed)" ] &&
    [ ! -e "$work/full/sheet.png" ] && pass "full disk, sheet: one line, no partial file" ||
    fail "full disk, sheet: status $code, '$err'"
limited 100 --start 80 --duration 5 --wav "$work/full/sound.wav"
[ $code = 1 ] && [[ $err == "cannot write $work/full/sound.wav: File too large (its header now tells the "*" s it holds)" ]] &&
    pass "full disk, WAV: one line naming the file and the reason" || fail "full disk, WAV: status $code, '$err'"
check "full disk, WAV: the header matches the data there is" wav_consistent "$work/full/sound.wav"
if command -v ffmpeg >/dev/null; then
    limited 30 --start 80 --duration 2 --video "$work/full/show.mp4"
    [ $code = 1 ] && [[ $err == "--video: ffmpeg could not make $work/full/show.mp4: "*"File too large"* ]] &&
        [ ! -e "$work/full/show.mp4" ] && pass "full disk, video: one line, no partial file" ||
        fail "full disk, video: status $code, '$err'"
fi
# A reader that goes away: the WAV of the run is still consistent.
(cd "$build" && "$capture" --duration 30 --raw --wav "$work/full/piped.wav" 2>"$work/full/piped.err" | head -c 1000 >/dev/null
    exit "${PIPESTATUS[0]}")
code=$?
err=$(cat "$work/full/piped.err")
[ $code = 1 ] && [ "$err" = "cannot write the frames to standard output: Broken pipe; $work/full/piped.wav holds 0.000 s of 30.000 s of sound" ] &&
    pass "--raw into a closed pipe: one line, status 1" || fail "--raw into a closed pipe: status $code, '$err'"
check "--raw into a closed pipe: the WAV is consistent" wav_consistent "$work/full/piped.wav"

echo "$failures failures"
[ "$failures" -eq 0 ]
