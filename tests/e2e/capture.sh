#!/usr/bin/env bash
# The capture programs end to end: their command-line mistakes and missing
# data files, what a short capture writes (frame count, WAV length, the raw
# stream against the PNG files), that two captures of a span are the same
# bytes, and that ffmpeg turns frames and sound into a video with the
# README's commands. Short spans only: a frame may take 130 ms to draw.
set -u
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/../support/busy_loops.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'stop_busy_loops; rm -rf "$work"' EXIT
start_busy_loops
failures=0

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() { echo "ok   $*"; }

# expect NAME STATUS EXPECTED_STDERR PROGRAM ARGS...: run from the build folder (where res/ is).
expect() {
    local name=$1 status=$2 wanted=$3 program=$4 got code
    shift 4
    got=$(cd "$build" && timeout 60 "./$program" "$@" 2>&1 >/dev/null)
    code=$?
    if [ "$code" != "$status" ] || [ "$got" != "$wanted" ]; then
        fail "$program, $name: expected status $status and stderr '$wanted', got status $code and stderr '$got'"
    else
        pass "$program, $name"
    fi
}

: >"$work/plain-file"
for program in glass_capture_en glass_capture_tr; do
    expect "unknown option" 2 "unknown option: --bogus (see --help)" $program --bogus
    expect "negative duration" 2 "--duration: -1 is negative" $program --duration -1 --raw
    expect "absurd duration" 2 "--duration: 90000 is more than 86400 seconds (a day)" $program --duration 90000 --raw
    expect "absurd rate" 2 "--fps: expected a whole number from 1 to 1000, or 23.976, 29.97, 59.94 or 119.88, got '5000'" $program --duration 1 --fps 5000 --raw
    expect "frames folder inside a file" 2 "--frames: cannot make the folder $work/plain-file/frames: Not a directory" \
        $program --duration 1 --frames "$work/plain-file/frames"
    expect "sound file in a missing folder" 2 "--wav: cannot write $work/missing/a.wav: No such file or directory" \
        $program --duration 1 --wav "$work/missing/a.wav"
    expect "sheet file in a missing folder" 2 "--sheet: cannot write $work/missing/s.png: No such file or directory" \
        $program --duration 1 --sheet "$work/missing/s.png"
done
[ ! -e "$work/missing" ] || fail "a failed start left $work/missing behind"

# --help: the usage on standard output, status 0.
help=$(cd "$build" && ./glass_capture_en --help 2>"$work/help.err")
code=$?
if [ $code -eq 0 ] && [ "${help%%$'\n'*}" = "Usage: glass_capture_en --duration SECONDS [options]" ] && [ ! -s "$work/help.err" ]; then
    pass "--help"
else
    fail "--help: status $code, first line '${help%%$'\n'*}', stderr '$(cat "$work/help.err")'"
fi

# A missing data file is reported as the demo reports it, in the demo's order, with status 1.
files=(zak.dat bigFont.ttf glass.dat glass2.dat glass3.dat)
lines=("Music load error! File: res/zak.dat"
       "Font load failed! : res/bigFont.ttf"
       "Image load error!  File: res/glass.dat"
       "Image load error!  File: res/glass2.dat"
       "Image load error!  File: res/glass3.dat")
mkdir "$work/run"
apart "$build" "$work/programs" glass_capture_tr
for i in "${!files[@]}"; do
    rm -rf "$work/run/res" && cp -r "$build/res" "$work/run/res" && rm "$work/run/res/${files[$i]}"
    got=$(cd "$work/run" && timeout 60 "$work/programs/glass_capture_tr" --duration 0.1 --wav "$work/run/a.wav" 2>&1)
    code=$?
    if [ $code -eq 1 ] && [ "$got" = "${lines[$i]}" ]; then
        pass "missing ${files[$i]}"
    else
        fail "missing ${files[$i]}: expected status 1 and '${lines[$i]}', got status $code and '$got'"
    fi
done
[ ! -e "$work/run/a.wav" ] || fail "a run that could not start left a.wav behind"

# capture NAME ARGS...: 0.1 s from 80 s, as PNG files, sound and a sheet in $work/NAME*.
capture() {
    local name=$1
    shift
    (cd "$build" && timeout 120 ./glass_capture_en --start 80 --duration 0.1 --frames "$work/$name" \
        --wav "$work/$name.wav" --sheet "$work/$name-sheet.png" --sheet-count 3 "$@" 2>"$work/$name.err")
}

if capture first; then
    frames=$(ls "$work/first" | tr '\n' ' ')
    [ "$frames" = "000000.png 000001.png 000002.png 000003.png 000004.png 000005.png " ] &&
        pass "0.1 s at 60 fps is six numbered frames" || fail "0.1 s at 60 fps gave the files: $frames"
    # 80.1 s is sample 1766205, 80 s sample 1764000: 2205 stereo 16-bit sample frames.
    size=$(stat -c %s "$work/first.wav")
    rate=$(od -An -tu4 -j24 -N4 "$work/first.wav" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$work/first.wav" | tr -d ' ')
    [ "$size" = 8864 ] && [ "$rate" = 22050 ] && [ "$data" = 8820 ] &&
        pass "0.1 s of sound is 2205 sample frames at 22050 Hz" ||
        fail "0.1 s of sound: expected 8864 bytes, 22050 Hz, 8820 data bytes; got $size bytes, $rate Hz, $data data bytes"
    summary=$(cat "$work/first.err")
    [[ $summary == "captured 6 frames at 60 fps, 0.100 s of the show from 80.000 s: 6 PNG files in $work/first ("*" bytes), $work/first.wav (8864 bytes), $work/first-sheet.png with 3 frames ("*" bytes)" ]] &&
        pass "the summary line" || fail "the summary: '$summary'"
    identify -format '%w %h' "$work/first-sheet.png" >"$work/sheet-size" 2>&1
    [ "$(cat "$work/sheet-size")" = "412 356" ] && pass "a sheet of three frames is 2 x 2 cells" ||
        fail "sheet of three: expected 412 x 356, got $(cat "$work/sheet-size")"
else
    fail "a capture of 0.1 s from 80 s failed: $(cat "$work/first.err")"
fi

# The same span again gives the same bytes.
if capture second; then
    same=yes
    for file in first/000000.png first/000003.png first/000005.png first.wav first-sheet.png; do
        cmp -s "$work/$file" "$work/${file/first/second}" || same="no: $file differs"
    done
    [ "$same" = yes ] && pass "two captures of a span are identical" || fail "two captures of a span: $same"
else
    fail "the second capture failed: $(cat "$work/second.err")"
fi

# --raw: the same pictures as the PNG files, 800 x 600 x 3 bytes a frame.
(cd "$build" && timeout 120 ./glass_capture_en --start 80 --duration 0.1 --raw >"$work/raw" 2>/dev/null)
size=$(stat -c %s "$work/raw")
if [ "$size" = $((6 * 800 * 600 * 3)) ]; then
    pass "--raw writes six frames of RGB24"
    convert "$work/first/000004.png" -depth 8 rgb:"$work/frame4.rgb"
    tail -c +$((4 * 1440000 + 1)) "$work/raw" | head -c 1440000 | cmp -s - "$work/frame4.rgb" &&
        pass "raw frame 4 is PNG frame 4" || fail "raw frame 4 differs from 000004.png"
else
    fail "--raw for six frames: expected $((6 * 1440000)) bytes, got $size"
fi

# Under sdl12-compat the sound comes out the same.
compat=/usr/lib/x86_64-linux-gnu/sdl12-compat
if [ -e "$compat/libSDL-1.2.so.0" ]; then
    if LD_LIBRARY_PATH=$compat capture compat; then
        cmp -s "$work/first.wav" "$work/compat.wav" && pass "sdl12-compat records the same sound" ||
            fail "sdl12-compat recorded different sound"
    else
        fail "the capture under sdl12-compat failed: $(cat "$work/compat.err")"
    fi
fi

# The README's commands: frames and sound into a video, and the raw stream piped in.
if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
    streams() { ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames -of csv=p=0 "$1" | sort | tr '\n' ' '; }
    ffmpeg -v error -y -framerate 60 -i "$work/first/%06d.png" -i "$work/first.wav" \
        -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/show.mp4"
    got=$(streams "$work/show.mp4")
    [[ $got == "audio,"*" video,6 " ]] && pass "ffmpeg muxes the frames and the sound" ||
        fail "ffmpeg from PNG files: expected an audio stream and 6 video frames, got '$got'"
    (cd "$build" && ./glass_capture_en --start 80 --duration 0.1 --raw 2>/dev/null) |
        ffmpeg -v error -y -f rawvideo -pixel_format rgb24 -video_size 800x600 -framerate 60 -i - \
            -i "$work/first.wav" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/piped.mp4"
    got=$(streams "$work/piped.mp4")
    [[ $got == "audio,"*" video,6 " ]] && pass "ffmpeg encodes the raw stream from a pipe" ||
        fail "ffmpeg from the pipe: expected an audio stream and 6 video frames, got '$got'"
else
    echo "skip ffmpeg is not installed"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
