#!/usr/bin/env bash
# The windows round of scripts/run-tests.sh: builds the Windows zip from
# scratch (scripts/run-windows.sh, with the tests), unpacks it into an empty
# folder and runs the programs from there only, under Wine, in a Wine prefix
# of its own made for the round:
#   - the data files the build's tools made are byte for byte the native ones;
#   - the unit tests that make sense on Windows, through ctest and Wine;
#   - what the programs carry: no export table, the version from VERSION,
#     the icon and the manifest;
#   - the English edition in a window on a virtual display: the bars, the
#     text and all three panes on screen, Escape, status 0, no stderr.txt;
#     the Turkish one closed with Alt+F4, status 0;
#   - each data file taken away in turn: status 1 and the exact line in stderr.txt,
#     also in a folder whose name is not ASCII;
#   - a capture started from another folder finds res/ beside it;
#   - a capture of both editions (frames, WAV, raw frames on standard output,
#     to a file and through a pipe) the same bytes as the native capture's,
#     and WAVs resampled to 44100 and 48000 Hz the same bytes too;
#     Ctrl-C ending a capture as SIGINT does on Linux; a WAV written into a
#     folder whose name is not ASCII; --raw into NUL, and into a pipe whose
#     reader goes away;
#   - --video with a stand-in for ffmpeg: the same command line and the
#     same bytes on each pipe as natively;
#   - the shows' own entry: a failed start's line in a message box that a
#     key closes, status 1 after it; a program deeper than MAX_PATH writing
#     stderr.txt beside itself and reading res/ from there, the capture
#     writing into that folder; a read-only folder sending the line to
#     %LOCALAPPDATA%\glass_scroller\; no sound device (Wine's audio driver
#     turned off) playing silently with the line in stdout.txt.
# Usage: round.sh NATIVE_BUILD [ZIP]
#   NATIVE_BUILD: a built native folder (the capture programs, res/ and web-res/);
#   ZIP: a zip already made (release.sh's) from build-windows/, which was
#   built with the tests: it is checked instead of building again.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
zip=${2:+$(realpath "$2")}
source "$root/scripts/virtual_display.sh"
source "$root/tests/support/processes.sh"
source "$root/tests/support/data_files.sh"
cd "$root"

failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
# Nothing here assumes how fast Wine starts or draws: every wait looks again
# and again until what it waits for is there, giving up after this long.
limit=${E2E_WAIT_LIMIT:-300}
started=$SECONDS

work=$(mktemp -d /tmp/glass-windows.XXXXXX)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A show that fails to start says so in a message box as well, which waits
# for a click: none here, but where the box itself is tried.
export GLASS_SCROLLER_NO_MESSAGE_BOX=1
cleanup() {
    umount "$work/read-only" 2>/dev/null
    stop_virtual_display
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A new prefix, a copy of one made once (scripts/wine_prefix.sh).
source "$root/scripts/wine_prefix.sh"
new_wine_prefix "$WINEPREFIX" || exit 1

build=build-windows
if [ -z "$zip" ]; then
    echo "--- building the zip from scratch"
    rm -rf "$build"
    if ! bash scripts/run-windows.sh -DBUILD_TESTING=ON >"$work/build.log" 2>&1; then
        tail -n 40 "$work/build.log"
        fail "the Windows build failed"
        exit 1
    fi
    tail -n 1 "$work/build.log"
    zip=$build/glass_scroller-windows-x64.zip
else
    echo "--- the zip $zip, built in $build/"
fi
size=$(stat -c %s "$zip")
[ "$size" -le 3145728 ] || fail "the zip is $size bytes, more than 3 MB"

unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
# One folder, named as the zip.
pkg=$unpacked/$(basename "$zip" .zip)
for file in glass_scroller_en.exe glass_scroller_tr.exe glass_capture_en.exe glass_capture_tr.exe \
    glass_scroller_en_window.bat glass_scroller_tr_window.bat README.txt licences/LICENSES.txt \
    res/zak.dat res/bigFont.ttf res/glass.dat res/glass2.dat res/glass3.dat; do
    [ -s "$pkg/$file" ] || fail "the zip has no $file"
done
echo "zip: $size bytes"

echo "--- the build's tools"
for file in zak.dat glass.dat glass2.dat glass3.dat bigFont.ttf; do
    cmp -s "$pkg/res/$file" "$native/res/$file" || fail "res/$file differs from the native build's"
done
for edition in en tr; do
    cmp -s "$build/web-res/texts_$edition.dat" "$native/web-res/texts_$edition.dat" ||
        fail "the texts of edition $edition differ from the native build's"
done

echo "--- what the programs carry"
version=$(head -n 1 VERSION)
IFS=. read -r major minor patch <<<"$version"
for program in glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr; do
    exe=$pkg/$program.exe
    [[ $(x86_64-w64-mingw32-objdump -p "$exe") != *"There is an export table"* ]] ||
        fail "$program.exe exports functions"
    # windres reads the resources back out of the program, as source.
    resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1)
    grep -q "FILEVERSION $major, *$minor, *${patch:-0}, *0" <<<"$resources" &&
        grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" &&
        grep -q "VALUE \"OriginalFilename\", \"$program.exe\"" <<<"$resources" ||
        fail "$program.exe: no version information for $version: $(grep -i version <<<"$resources" | head -c 300)"
    grep -q '^"SDL_APP" 14 /\* RT_GROUP_ICON' <<<"$resources" ||
        fail "$program.exe has no icon"
    # The manifest is raw bytes in the resources: look for it in the file.
    grep -q "<activeCodePage[^>]*>UTF-8</activeCodePage>" "$exe" && grep -q "PerMonitorV2" "$exe" ||
        fail "$program.exe has no manifest with the UTF-8 code page and DPI awareness"
done

echo "--- unit tests through Wine"
# Side by side, as natively: they share the round's prefix and its server.
if ! (cd "$build" && ctest --output-on-failure --no-tests=error -j"$(nproc)"); then
    fail "unit tests under Wine"
fi

echo "--- the English edition in a window"
start_virtual_display || exit 1

# band_pixels SHOT: the grey pixels on the two bars' rows, the near-white
# pixels (the text) between them, and the blue, magenta and green pixels
# (the panes) between them.
band_pixels() {
    convert "$1" -depth 8 txt:- | awk -F'[,:() ]+' '
        NR > 1 {
            x = $1; y = $2; r = $3; g = $4; b = $5
            if ((y >= 125 && y < 130) || (y >= 475 && y < 480)) {
                bars += (r >= 160 && r <= 180 && g >= 160 && g <= 180 && b >= 160 && b <= 180)
            } else if (y > 130 && y < 475) {
                white += (r > 220 && g > 220 && b > 220)
                blue += (b > r + 40 && b > g + 10)
                magenta += (r > g + 30 && b > g + 30)
                green += (g > r + 30 && g > b + 20)
            }
        }
        END { printf "%d %d %d %d %d\n", bars, white, blue, magenta, green }'
}

# in_window PROGRAM: starts the show from the zip's folder in a window; sets
# pid, and window and position once its window is there (false if never).
in_window() {
    (cd "$pkg" && SDL_AUDIODRIVER=dummy exec wine "$1.exe" w) &
    pid=$!
    window=$(find_demo_window "$pid") || return 1
    position=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/+\1+\2/p')
}

# ends_cleanly HOW: the show asked to end by HOW ends within the limit, with
# status 0 and neither stderr.txt nor stdout.txt left beside it.
ends_cleanly() {
    local status
    if ! wait_for_end "$pid" "$limit"; then
        fail "the window program did not end within $limit s of $1"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "the window program ended with status $status after $1"
    [ ! -e "$pkg/stderr.txt" ] || fail "stderr.txt after $1: $(head -c 300 "$pkg/stderr.txt")"
    [ ! -e "$pkg/stdout.txt" ] || fail "stdout.txt after $1"
}

if in_window glass_scroller_en; then
    shot=$work/window.png
    deadline=$((SECONDS + limit))
    seen=""
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
        import -window root -crop "800x600$position" "$shot" 2>/dev/null
        read -r bars white blue magenta green < <(band_pixels "$shot")
        seen="bars $bars, text $white, panes blue $blue, magenta $magenta, green $green pixels"
        # Two whole bars of 800 x 5, some letters, three panes each well in.
        if [ "$bars" -ge 7600 ] && [ "$white" -gt 1000 ] && [ "$blue" -gt 1500 ] && [ "$magenta" -gt 1500 ] && [ "$green" -gt 1500 ]; then
            break
        fi
        sleep 1
    done
    if [ "$bars" -ge 7600 ] && [ "$white" -gt 1000 ] && [ "$blue" -gt 1500 ] && [ "$magenta" -gt 1500 ] && [ "$green" -gt 1500 ]; then
        echo "saw  $seen"
    else
        fail "the window did not show the bars, the text and three panes within $limit s: $seen"
    fi
    xdotool key --window "$window" Escape 2>/dev/null
else
    fail "no window with the caption appeared"
fi
ends_cleanly Escape

# Alt+F4 is the window's own way out on Windows: the same as its close button.
if in_window glass_scroller_tr; then
    # Pressed once the show is drawing, so that the window takes keys.
    deadline=$((SECONDS + limit))
    bars=0
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null && [ "$bars" -lt 7600 ]; do
        import -window root -crop "800x600$position" "$work/alt-f4.png" 2>/dev/null
        read -r bars _ < <(band_pixels "$work/alt-f4.png")
        sleep 0.5
    done
    xdotool key --window "$window" alt+F4 2>/dev/null
else
    fail "no window with the caption appeared for Alt+F4"
fi
ends_cleanly Alt+F4
# Wine's own helpers of the prefix go with the display they were drawing on.
wineserver -k 2>/dev/null
stop_virtual_display

echo "--- a data file missing"
# without FOLDER FILE: the show started in FOLDER, a copy of the zip's folder
# lacking res/FILE, ends with status 1 and the loader's line in the
# stderr.txt beside it.
without() {
    local folder=$1 file=$2 status errors
    rm -rf "$folder"
    cp -r "$pkg" "$folder"
    rm "$folder/res/$file"
    (cd "$folder" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy wine glass_scroller_en.exe w)
    status=$?
    errors=$(tr -d '\r' <"$folder/stderr.txt" 2>/dev/null)
    if [ "$status" != 1 ] || [ "$errors" != "${loader_line[$file]}" ]; then
        fail "in '${folder##*/}' without res/$file: expected status 1 and stderr.txt '${loader_line[$file]}', got status $status and '$errors' ($(ls "$work" | tr '\n' ' '))"
    fi
    rm -rf "$folder"
}
for file in "${!loader_line[@]}"; do
    without "$work/broken" "$file"
done
# Started from a folder whose name is not ASCII, the line still reaches the
# stderr.txt beside the program.
without "$work/Demo ş" zak.dat

echo "--- captures against the native ones"
for edition in en tr; do
    mkdir -p "$work/native-$edition"
    (cd "$native" && ./glass_capture_$edition --start 8 --duration 3 --fps 10 \
        --frames "$work/native-$edition/frames" --wav "$work/native-$edition/sound.wav" 2>/dev/null &&
        ./glass_capture_$edition --start 20 --duration 1 --fps 5 --raw >"$work/native-$edition/raw" 2>/dev/null) ||
        fail "the native capture of $edition failed"
    (cd "$pkg" && wine glass_capture_$edition.exe --start 8 --duration 3 --fps 10 \
        --frames "frames-$edition" --wav "sound-$edition.wav" 2>"$work/errors-$edition") ||
        fail "the capture of $edition under Wine failed: $(head -c 300 "$work/errors-$edition")"
    # The raw frames on the real standard output: a file for one edition, a pipe for the other.
    if [ "$edition" = en ]; then
        (cd "$pkg" && wine glass_capture_$edition.exe --start 20 --duration 1 --fps 5 --raw >"$work/raw-$edition" 2>/dev/null)
    else
        (cd "$pkg" && wine glass_capture_$edition.exe --start 20 --duration 1 --fps 5 --raw 2>/dev/null | cat >"$work/raw-$edition"
         exit "${PIPESTATUS[0]}")
    fi || fail "the raw capture of $edition under Wine failed"
    diff -rq "$work/native-$edition/frames" "$pkg/frames-$edition" >/dev/null ||
        fail "the frames of $edition differ from the native capture's"
    [ "$(ls "$pkg/frames-$edition" 2>/dev/null | wc -l)" = 30 ] || fail "expected 30 frames of $edition"
    cmp -s "$work/native-$edition/sound.wav" "$pkg/sound-$edition.wav" ||
        fail "the WAV of $edition differs from the native capture's"
    [ "$(stat -c %s "$work/raw-$edition" 2>/dev/null)" = 7200000 ] || fail "expected 5 raw frames of $edition"
    cmp -s "$work/native-$edition/raw" "$work/raw-$edition" ||
        fail "the raw frames of $edition on standard output differ from the native ones"
    [ ! -e "$pkg/stdout.txt" ] || fail "the capture wrote stdout.txt"
done
echo "compared 30 frames, a WAV and 5 raw frames of each edition"
# The resampled sound as well: the same soxr code, compiled alike, without dither.
for rate in 44100 48000; do
    (cd "$native" && ./glass_capture_en --start 8 --duration 3 --audio-rate $rate --wav "$work/native-$rate.wav" 2>/dev/null) ||
        fail "the native $rate Hz capture failed"
    (cd "$pkg" && wine glass_capture_en.exe --start 8 --duration 3 --audio-rate $rate --wav "sound-$rate.wav" 2>"$work/errors-$rate") ||
        fail "the $rate Hz capture under Wine failed: $(head -c 300 "$work/errors-$rate")"
    cmp -s "$work/native-$rate.wav" "$pkg/sound-$rate.wav" || fail "the $rate Hz WAV differs from the native capture's"
done
echo "compared the WAVs at 44100 and 48000 Hz"

echo "--- started from another folder"
# The data is read from beside the program when the working folder has none;
# a program with no res/ anywhere still gives the old line, in stderr.txt beside it.
mkdir -p "$work/elsewhere" "$work/alone"
(cd "$work/elsewhere" && wine "$pkg/glass_capture_en.exe" --start 8 --duration 3 --fps 10 \
    --frames frames --wav sound.wav 2>"$work/errors-elsewhere") ||
    fail "the capture started from another folder failed: $(head -c 300 "$work/errors-elsewhere")"
diff -rq "$work/native-en/frames" "$work/elsewhere/frames" >/dev/null &&
    cmp -s "$work/native-en/sound.wav" "$work/elsewhere/sound.wav" ||
    fail "the capture started from another folder differs from the native capture"
cp "$pkg/glass_scroller_en.exe" "$work/alone/"
(cd "$work/elsewhere" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy wine "$work/alone/glass_scroller_en.exe" w)
status=$?
errors=$(tr -d '\r' <"$work/alone/stderr.txt" 2>/dev/null)
[ "$status" = 1 ] && [ "$errors" = "Music load error! File: res/zak.dat" ] ||
    fail "with res/ nowhere: expected status 1 and 'Music load error! File: res/zak.dat', got status $status and '$errors'"

# A path with a letter outside ASCII is the path it says, in the folder it names.
(cd "$native" && ./glass_capture_en --start 8 --duration 1 --wav "$work/native-ş.wav" 2>/dev/null) ||
    fail "the native capture into a path with ş failed"
mkdir "$work/out ş"
(cd "$pkg" && wine glass_capture_en.exe --start 8 --duration 1 --wav "$(winepath -w "$work/out ş")\\a.wav" \
    2>"$work/odd-errors")
status=$?
[ "$status" = 0 ] && cmp -s "$work/native-ş.wav" "$work/out ş/a.wav" ||
    fail "--wav into 'out ş': status $status, '$(tr -d '\r' <"$work/odd-errors" | head -c 300)', there: $(ls "$work/out ş" "$work" | tr '\n' ' ')"

# NUL is a device, not a terminal: --raw may go there.
(cd "$pkg" && wine cmd /c "glass_capture_en.exe --start 20 --duration 1 --fps 5 --raw > NUL" 2>"$work/nul-errors")
status=$?
[ "$status" = 0 ] || fail "--raw > NUL: status $status, '$(tr -d '\r' <"$work/nul-errors" | head -c 300)'"

# A reader that goes away is reported in the words of Linux.
(cd "$pkg" && wine glass_capture_en.exe --duration 30 --raw 2>"$work/pipe-errors" | head -c 1000 >/dev/null
 exit "${PIPESTATUS[0]}")
status=$?
said=$(tr -d '\r' <"$work/pipe-errors")
[ "$status" = 1 ] && [ "$said" = "cannot write the frames to standard output: Broken pipe" ] ||
    fail "--raw into a closed pipe: expected status 1 and the Broken pipe line, got status $status and '$said'"

echo "--- Ctrl-C ends a capture as SIGINT does"
# Wine turns SIGINT into the console's Ctrl-C event.
(cd "$pkg" && exec wine glass_capture_en.exe --duration 600 --fps 10 --frames stopped 2>"$work/stop-errors") &
pid=$!
deadline=$((SECONDS + limit))
while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ] && [ "$(ls "$pkg/stopped" 2>/dev/null | wc -l)" -lt 2 ]; do
    sleep 0.2
done
kill -INT "$pid" 2>/dev/null
if ! wait_for_end "$pid" "$limit"; then
    fail "the capture did not end within $limit s of Ctrl-C"
    kill -KILL "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
said=$(tr -d '\r' <"$work/stop-errors")
[ "$status" = 130 ] && [[ $said == "stopped by SIGINT after "*" frames of 6000"* ]] ||
    fail "Ctrl-C: expected status 130 and 'stopped by SIGINT after N frames of 6000', got status $status and '$said'"

echo "--- --video with a stand-in for ffmpeg"
stand_in=$work/stand-in
mkdir "$stand_in"
g++ -std=c++17 -O1 -pthread -o "$stand_in/ffmpeg" tests/windows/fake_ffmpeg.cpp
# Only the stand-in on PATH: no ffprobe to read back what it left.
(cd "$native" && PATH="$stand_in" GLASS_FAKE_FFMPEG_LOG="$work/native-ffmpeg.txt" \
    ./glass_capture_en --start 5 --duration 1 --fps 30 --video "$work/native.mp4" 2>"$work/native-video-errors") ||
    fail "the native --video run with the stand-in failed: $(head -c 300 "$work/native-video-errors")"
(cd "$pkg" && WINEPATH="$(winepath -w "$root/$build/fake-ffmpeg")" GLASS_FAKE_FFMPEG_LOG=ffmpeg-log.txt \
    wine glass_capture_en.exe --start 5 --duration 1 --fps 30 --video show.mp4 2>"$work/video-errors")
status=$?
[ "$status" = 0 ] || fail "--video under Wine ended with status $status: $(head -c 300 "$work/video-errors")"
# The same arguments, pipes 3 and 4 included, and the same bytes on each; only the file's name differs
# (ffmpeg is handed it as file:NAME, so that it can only mean that file).
if ! diff <(sed "s|^file:$work/native.mp4\$|file:show.mp4|" "$work/native-ffmpeg.txt") \
    <(tr -d '\r' <"$pkg/ffmpeg-log.txt" 2>/dev/null) >"$work/video-diff"; then
    fail "--video under Wine: the stand-in saw another command line or byte count: $(head -c 600 "$work/video-diff")"
fi
grep -qx "input 0: 43200000" "$work/native-ffmpeg.txt" && grep -qx -- "-i" "$work/native-ffmpeg.txt" ||
    fail "the stand-in did not count 30 frames natively: $(tail -n 2 "$work/native-ffmpeg.txt")"
grep -x "input [01]: .*" "$pkg/ffmpeg-log.txt" 2>/dev/null | tr -d '\r' | tr '\n' ' '
echo

# --- The shows' own entry (windows/show_main.cpp, windows/silent_sound.cpp) ----
echo "--- a failed start told: message box, deep and read-only folders, no sound device"
line=${loader_line[zak.dat]}
# broken_copy FOLDER: the zip's folder copied to FOLDER, without res/zak.dat.
broken_copy() {
    rm -rf "$1"
    mkdir -p "$(dirname "$1")"
    cp -r "$pkg" "$1"
    rm "$1/res/zak.dat"
}
said_in() { tr -d '\r' <"$1" 2>/dev/null; }
appdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)/glass_scroller
rm -rf "$appdata"

# Deeper than MAX_PATH (260) as Windows writes the path: stderr.txt goes
# beside the program, not into the ancestor that a 260-character buffer
# cut the path back to; the data files beside it are found.
deep=$work/deep
for part in 1 2 3 4 5 6 7; do
    deep+=/$(printf 'a-folder-whose-name-runs-on-for-fifty-characters-%d' "$part")
done
broken_copy "$deep"
# As the program sees it (winepath stops at 260 characters): Z: is /.
deep_windows=Z:${deep//\//\\}
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy wine "$deep/glass_scroller_en.exe" w)
status=$?
[ "$status" = 1 ] && [ "$(said_in "$deep/stderr.txt")" = "$line" ] ||
    fail "in a folder ${#deep_windows} characters deep: expected status 1 and '$line' in its stderr.txt, got status $status, '$(said_in "$deep/stderr.txt")', stderr.txt files: $(find "$work" -name stderr.txt | tr '\n' ' ')"
ancestor=$deep
while [ "$ancestor" != "$work" ]; do
    ancestor=$(dirname "$ancestor")
    [ ! -e "$ancestor/stderr.txt" ] || fail "a stderr.txt in $ancestor, above the deep program"
done
[ ! -e "$appdata/stderr.txt" ] || fail "the deep program's line went to $appdata, not beside it"
# The capture there reads res/ beside itself (its outputs go where they are
# named; past 260 characters its checks before writing use the C library's
# calls, which Wine keeps to MAX_PATH).
cp "$pkg/res/zak.dat" "$deep/res/zak.dat"
(cd "$work" && wine "$deep/glass_capture_en.exe" --start 8 --duration 3 --fps 10 --frames "$(winepath -w "$work/deep-frames")" \
    --wav "$(winepath -w "$work")\\deep.wav" 2>"$work/deep-errors")
status=$?
[ "$status" = 0 ] && cmp -s "$work/native-en/sound.wav" "$work/deep.wav" &&
    diff -rq "$work/native-en/frames" "$work/deep-frames" >/dev/null ||
    fail "the capture ${#deep_windows} characters deep: status $status, '$(said_in "$work/deep-errors" | head -c 300)'"
echo "a program ${#deep_windows} characters deep: stderr.txt beside it, the capture's data read from beside it"

# A folder the show cannot write in: the line goes to %LOCALAPPDATA%\glass_scroller\.
# Root writes in any folder whatever its permissions: the folder is mounted read-only.
broken_copy "$work/read-only-source"
mkdir "$work/read-only"
if mount --bind "$work/read-only-source" "$work/read-only" 2>/dev/null &&
    mount -o remount,bind,ro "$work/read-only" 2>/dev/null; then
    (cd "$work/read-only" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy wine glass_scroller_en.exe w)
    status=$?
    [ "$status" = 1 ] && [ "$(said_in "$appdata/stderr.txt")" = "$line" ] ||
        fail "in a read-only folder: expected status 1 and '$line' in $appdata/stderr.txt, got status $status, '$(said_in "$appdata/stderr.txt")'"
    [ ! -e "$appdata/stdout.txt" ] || fail "an empty stdout.txt was left in $appdata"
    umount "$work/read-only"
    echo "a read-only folder: the line in %LOCALAPPDATA%\\glass_scroller\\stderr.txt"
else
    umount "$work/read-only" 2>/dev/null
    echo "no read-only mount here (mount needs root): the read-only folder is not tried"
fi

# The runs above had no display: Wine's helpers they started would draw
# nowhere, so they go, and come back with the display below.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
start_virtual_display || exit 1
# The message box: the same line, shown once the show has given up, and the
# process waits for it; a key closes it and the status is still 1.
broken_copy "$work/boxed"
(cd "$work/boxed" && unset GLASS_SCROLLER_NO_MESSAGE_BOX && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    WINEDEBUG=trace+msgbox exec wine glass_scroller_en.exe w 2>"$work/box-trace") &
pid=$!
box=
deadline=$((SECONDS + limit))
while [ -z "$box" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    box=$(xdotool search --name '^glass_scroller_en$' 2>/dev/null | head -n 1)
    sleep 0.2
done
if [ -n "$box" ]; then
    [ "$(said_in "$work/boxed/stderr.txt")" = "$line" ] ||
        fail "while the box is up, stderr.txt says '$(said_in "$work/boxed/stderr.txt")'"
    grep -qF "$line" "$work/box-trace" || fail "the box does not show '$line': $(grep -i msgbox "$work/box-trace" | head -c 300)"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --window "$box" Return 2>/dev/null
else
    fail "no message box titled glass_scroller_en within $limit s of a failed start"
fi
if ! wait_for_end "$pid" "$limit"; then
    fail "the show did not end within $limit s of the message box's key"
    kill "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "after the message box: expected status 1, got $status"
[ -n "$box" ] && [ "$status" = 1 ] && echo "the message box showed the line and closed with a key"

# No sound device (Wine's audio driver turned off, where DirectSound then
# says "Invalid parameter"): the show plays silently, says so in stdout.txt
# and ends with 0 on Escape.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >/dev/null 2>&1
rm -f "$pkg/stdout.txt" "$pkg/stderr.txt"
(cd "$pkg" && unset SDL_AUDIODRIVER && exec wine glass_scroller_en.exe w) &
pid=$!
if window=$(find_demo_window "$pid"); then
    position=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/+\1+\2/p')
    deadline=$((SECONDS + limit))
    bars=0
    while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null && [ "$bars" -lt 7600 ]; do
        import -window root -crop "800x600$position" "$work/silent.png" 2>/dev/null
        read -r bars _ < <(band_pixels "$work/silent.png")
        sleep 0.5
    done
    [ "$bars" -ge 7600 ] || fail "without a sound device the show drew no bars within $limit s"
    xdotool key --window "$window" Escape 2>/dev/null
else
    fail "without a sound device no window appeared: $(said_in "$pkg/stderr.txt" | head -c 300)"
fi
if ! wait_for_end "$pid" "$limit"; then
    fail "without a sound device the show did not end within $limit s of Escape"
    kill "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
said=$(said_in "$pkg/stdout.txt")
[ "$status" = 0 ] && [[ $said == "No sound device found: playing silently ("*")" ]] && [ ! -e "$pkg/stderr.txt" ] ||
    fail "without a sound device: expected status 0 and 'No sound device found: playing silently (...)' in stdout.txt, got status $status, '$said', stderr.txt '$(said_in "$pkg/stderr.txt")'"
[ "$status" = 0 ] && echo "no sound device: $said"
rm -f "$pkg/stdout.txt"
wine reg delete 'HKCU\Software\Wine\Drivers' /v Audio /f >/dev/null 2>&1
wineserver -k 2>/dev/null
stop_virtual_display

echo "windows round: $failures failures, $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
