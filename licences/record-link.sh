#!/bin/sh
# The launcher of a link that glass_record_links (links.cmake) watches:
#   record-link.sh TRACE COMMAND...
# runs the link and keeps what the linker's trace printed on its standard
# output in TRACE: every object and archive member it read.
trace=$1
shift
mkdir -p "$(dirname "$trace")"
if "$@" >"$trace.part"; then
    mv "$trace.part" "$trace"
else
    status=$?
    cat "$trace.part"
    rm -f "$trace.part"
    exit $status
fi
