# Sourced by the scripts a newcomer runs by hand: what they say while they
# work. A build prints a line for every target it finishes and, in between,
# its percentage at most every few seconds; a step that stays quiet longer
# says it is still at work. The whole output goes to a log file, whose last
# lines are shown in full when the step fails.
#
#   say TEXT                         one line of the script's own, "== TEXT"
#   run_step TEXT LOG COMMAND...     runs COMMAND with its output in LOG,
#                                    showing its progress; fails as it does
#   run_step --all TEXT LOG COMMAND...  the same, showing every line (ctest's
#                                    line a test, and a failure's output)
#   elapsed SECONDS                  "1 min 05 s"

say() { echo "== $*"; }

elapsed() {
    local s=$1
    if [ "$s" -ge 60 ]; then
        printf '%d min %02d s' $((s / 60)) $((s % 60))
    else
        printf '%d s' "$s"
    fi
}

# How often a long build shows its percentage, and how long a step may stay
# silent before it says it is still at work (seconds).
progress_every=3
progress_quiet=5

# show_progress STARTED ALL: reads a command's output on standard input and
# prints what a person following it needs: CMake's "Built target" lines, its
# other [ NN%] lines and its configure step's "-- " lines at most every
# $progress_every seconds, apt-get's lines
# about what it fetches and sets up likewise, the compiler's and CMake's
# error lines, and a line after every $progress_quiet seconds with nothing
# else to show. With ALL 1, every line, and the same sign of life.
show_progress() {
    local started=$1 all=$2 line chunk partial="" status last_shown=$SECONDS last_seen=""
    while :; do
        chunk=""
        if IFS= read -r -t 1 chunk; then
            line=$partial$chunk
            partial=""
        else
            status=$?
            if [ "$status" -gt 128 ]; then
                # Nothing for a second; a line begun is kept for the next read.
                partial+=$chunk
                if [ $((SECONDS - last_shown)) -ge "$progress_quiet" ]; then
                    echo "   ... still at work ($(elapsed $((SECONDS - started))))${last_seen:+: $last_seen}"
                    last_shown=$SECONDS
                fi
                continue
            fi
            line=$partial$chunk
            [ -n "$line" ] || break
            partial=""
            chunk=EOF
        fi
        if [ "$all" = 1 ]; then
            echo "   $line"
            last_shown=$SECONDS
            last_seen=""
            [ "$chunk" != EOF ] || break
            continue
        fi
        case $line in
        *"Built target "* | "Need to get "* | "After this operation"* | "Fetched "* | \
            *"CMake Error"* | *"error:"*)
            echo "   ${line#"${line%%[![:space:]]*}"}"
            last_shown=$SECONDS
            ;;
        "["*"%]"* | "-- "* | "Get:"* | "Setting up "*)
            last_seen=${line#"${line%%[![:space:]]*}"}
            last_seen=${last_seen:0:100}
            if [ $((SECONDS - last_shown)) -ge "$progress_every" ]; then
                echo "   $last_seen"
                last_shown=$SECONDS
            fi
            ;;
        esac
        [ "$chunk" != EOF ] || break
    done
}

run_step() {
    local all=0 text log started=$SECONDS status pipefail=-o
    if [ "$1" = --all ]; then
        all=1
        shift
    fi
    text=$1 log=$2
    shift 2
    say "$text"
    mkdir -p "$(dirname "$log")"
    [[ -o pipefail ]] || pipefail=+o
    set +o pipefail
    "$@" 2>&1 | tee "$log" | show_progress "$started" "$all"
    status=${PIPESTATUS[0]}
    set "$pipefail" pipefail
    if [ "$status" -ne 0 ]; then
        echo "   FAILED after $(elapsed $((SECONDS - started))) (status $status)"
        if [ "$all" = 0 ]; then
            echo "   The end of $log:"
            tail -n 50 "$log" | sed 's/^/   | /'
        fi
        return "$status"
    fi
    echo "   done in $(elapsed $((SECONDS - started)))"
}
