# Sourced by the capture's end-to-end tests: a busy machine on request.
#
# start_busy_loops: when GLASS_BUSY_LOOPS is a number (the sanitizer build's
# CTest sets it to 4), starts that many processes that only spin, beside the
# test, so that it runs on a loaded machine; stop_busy_loops ends them, by
# their own process ids. What the test checks must hold however slow the
# capture and ffmpeg get.
busy_loops=()
start_busy_loops() {
    local count=${GLASS_BUSY_LOOPS:-0} _
    [[ $count =~ ^[0-9]+$ ]] || count=0
    for _ in $(seq 1 "$count"); do
        yes >/dev/null &
        busy_loops+=($!)
    done
    [ "$count" = 0 ] || echo "with $count busy loops beside it"
}
stop_busy_loops() {
    local loop
    for loop in "${busy_loops[@]}"; do
        kill "$loop" 2>/dev/null
    done
    busy_loops=()
}
