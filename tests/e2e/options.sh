#!/usr/bin/env bash
# The options of the build's tools and of the scripts run by hand: --help
# prints how they are used on standard output with status 0 and makes
# nothing (no file or folder named --help, as make_music once wrote); an
# option they do not know prints the same on standard error with status 2.
# Then a font too wide for the texts at build time: render_texts stops with
# one line that names the font, the text and the limit, and writes nothing.
# Usage: options.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# try NAME COMMAND...: runs COMMAND in an empty folder; sets status, out, err
# and made (what it left there).
try() {
    local name=$1
    shift
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && "$@" >"$work/out" 2>"$work/err" </dev/null)
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    made=$(ls -A "$work/run")
}

# Each tool and script, with what its usage line starts with. The scripts'
# wrong options are refused before anything is installed or built.
commands=(
    "$build/make_music|usage: make_music"
    "$build/make_panes|usage: make_panes"
    "$build/render_texts|usage: render_texts"
    "bash $root/scripts/run-demo.sh|usage: bash scripts/run-demo.sh"
    "bash $root/scripts/run-tests.sh|usage: bash scripts/run-tests.sh"
    "bash $root/scripts/run-web.sh|usage: bash scripts/run-web.sh"
    "bash $root/scripts/run-windows.sh|usage: bash scripts/run-windows.sh"
    "bash $root/scripts/install-deps.sh|Installs, through apt-get"
    "bash $root/scripts/release.sh|usage: bash scripts/release.sh"
    "bash $root/scripts/release-linux.sh|usage: bash scripts/release-linux.sh"
    "bash $root/scripts/check-format.sh|usage: bash scripts/check-format.sh"
    "bash $root/scripts/virtual_display.sh|usage: source scripts/virtual_display.sh"
)
for entry in "${commands[@]}"; do
    IFS='|' read -r command usage <<<"$entry"
    name=${command##*/}
    read -ra words <<<"$command"
    for help in --help -h; do
        try "$name $help" "${words[@]}" "$help"
        if [ "$status" != 0 ] || [[ $out != "$usage"* ]] || [ -n "$err" ] || [ -n "$made" ]; then
            fail "$name $help: expected status 0, '$usage...' on stdout, nothing on stderr and no file; got status $status, stdout '${out:0:80}', stderr '${err:0:80}', files '$made'"
        else
            echo "ok   $name $help"
        fi
    done
    try "$name --no-such-option" "${words[@]}" --no-such-option
    if [ "$status" != 2 ] || [[ $err != *"$usage"* ]] || [ -n "$out" ] || [ -n "$made" ]; then
        fail "$name --no-such-option: expected status 2, '$usage...' on stderr, nothing on stdout and no file; got status $status, stdout '${out:0:80}', stderr '${err:0:80}', files '$made'"
    else
        echo "ok   $name --no-such-option"
    fi
done

# A tool given a name that starts with "./" writes there, however it reads.
try "make_panes ./-x" bash -c "mkdir ./-x && '$build/make_panes' ./-x"
if [ "$status" != 0 ] || [ ! -s "$work/run/-x/glass3.dat" ]; then
    fail "make_panes ./-x: expected the pictures in the folder -x, got status $status, stderr '$err'"
else
    echo "ok   make_panes ./-x writes into the folder -x"
fi

# A font too wide: Liberation Mono draws the English second text 16,704
# pixels wide and the Turkish first 17,496, past SDL 1.2's 16,383.
wide_font=/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf
if [ -f "$wide_font" ]; then
    for edition in "en second" "tr first"; do
        read -r code text <<<"$edition"
        try "render_texts $code" "$build/render_texts" "$wide_font" "$code" texts.dat
        line="render_texts: Font $wide_font "
        if [ "$status" != 1 ] || [[ $err != "$line"*" $text text"*"a text may be at most 16383 pixels wide" ]] ||
            [ "$(wc -l <"$work/err")" != 1 ] || [ -n "$made" ]; then
            fail "render_texts with a font too wide ($code): expected status 1, one line '$line... $text text ... at most 16383 pixels wide' and no file; got status $status, stderr '$err', files '$made'"
        else
            echo "ok   render_texts with a font too wide ($code): $err"
        fi
    done
else
    echo "skip a font too wide: $wide_font is not installed"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
