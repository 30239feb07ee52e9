# Sourced by the end-to-end tests that start a program in the background and
# later signal it.
#
# start_program FOLDER STDERR_FILE PROGRAM ARGS...: starts PROGRAM in FOLDER,
# its standard error going to STDERR_FILE, and sets $pid; returns once the
# background job has become PROGRAM, or has ended. Until its exec, the job is
# a copy of this shell, still holding the script's EXIT trap and bash's own
# handler for SIGTERM: a signal that lands there runs the trap in the copy,
# which deletes the script's temporary folder or stops its display. So no
# signal goes to $pid before this returns.
start_program() {
    local folder=$1 errors=$2 program
    program=$(readlink -f "$3")
    shift 2
    (cd "$folder" && exec "$@" 2>"$errors") &
    pid=$!
    local _
    for _ in $(seq 1 30000); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.01
    done
}

# apart BUILD_DIR FOLDER PROGRAM...: copies the programs into FOLDER, away
# from the build folder's res/. A data file missing from the working folder
# is looked for beside the program, so a run that is to miss one must not
# start the copy in the build folder.
apart() {
    local build=$1 folder=$2 program
    shift 2
    mkdir -p "$folder"
    for program in "$@"; do
        cp "$build/$program" "$folder/$program"
    done
}

# without_progress: standard input without the capture's progress lines,
# which a capture that runs longer than ten seconds (a busy machine) writes
# to a standard error that is no terminal before its one last line.
without_progress() {
    grep -v -E '^(frame [0-9]+ of [0-9]+, .* s left|sound [0-9]+% recorded)$' || true
}

# wait_for WHAT COMMAND...: polls until the command succeeds (ten minutes at
# most) or the program started last ($pid, its stderr in $errors) ends; a
# failure shows what that program said, through the script's own fail.
wait_for() {
    local what=$1 tries=0
    shift
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 3000 ]; then
            fail "waiting for $what: the capture said '$(tail -n 3 "$errors" 2>/dev/null)'"
            kill -KILL "$pid" 2>/dev/null
            return 1
        fi
        sleep 0.2
        tries=$((tries + 1))
    done
}
