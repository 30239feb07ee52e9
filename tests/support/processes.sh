# Sourced by the end-to-end tests and the Windows and Linux rounds: waiting
# on a program by looking at it, never by the clock.

# wait_for_end PID LIMIT: looks again and again until process PID has ended,
# for at most LIMIT seconds; true when it has ended.
wait_for_end() {
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# catches PID SIGNAL: true once the process has a handler for the signal
# (a number from 1 to 64). The programs set their own first thing; before
# that a signal would end them the way it ends any process.
catches() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $(((0x$mask >> ($2 - 1)) & 1)) = 1 ]
}

# signal_when_caught PID SIGNAL ERRORS_FILE: sends SIGNAL (a name) as soon as
# the process catches it, in the middle of its start-up (one that ends first,
# with its loader's line, is simply waited for); a process still there a
# minute later is a hang: killed, and "hung" replaces its standard error.
# Sets status (the exit status) and errors (ERRORS_FILE's text).
signal_when_caught() {
    local pid=$1 name=$2 file=$3 number
    number=$(kill -l "$name")
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        catches "$pid" "$number" && break
        sleep 0.1
    done
    kill -s "$name" "$pid" 2>/dev/null
    if ! wait_for_end "$pid" 60; then
        echo "hung" >"$file"
        kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    errors=$(cat "$file")
}
