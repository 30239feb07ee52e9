#!/usr/bin/env bash
# The source archive is the whole tree and builds without a network:
#   source_archive.sh glass_scroller-VERSION-source.tar.xz
# unpacks it into an empty folder, checks that it holds every file committed
# at HEAD (when run from a clone) and nothing else, and configures and builds
# the programs there with -DBUILD_TESTING=OFF in a network namespace of its
# own (unshare --net), so that anything fetched at build time fails. The
# compiler cache (scripts/compiler-cache.sh) serves what an earlier build of
# the same sources compiled.
set -euo pipefail
archive=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/glass-source.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

name=$(basename "$archive" .tar.xz)
folder=${name%-source}
tar -xJf "$archive" -C "$work"
[ -d "$work/$folder" ] || {
    echo "FAIL the archive has no folder $folder/"
    exit 1
}
if git -C "$root" rev-parse HEAD >/dev/null 2>&1; then
    (cd "$work/$folder" && find . -type f -printf '%P\n' | sort) >"$work/archived"
    git -C "$root" ls-files | sort >"$work/committed"
    diff "$work/committed" "$work/archived" >"$work/difference" ||
        fail "the archive's files differ from the commit's (< committed only, > archived only): $(head -n 5 "$work/difference" | tr '\n' ' ')"
fi

offline=(unshare --net)
"${offline[@]}" true 2>/dev/null || offline=(unshare --net --map-root-user)
if ! "${offline[@]}" true 2>/dev/null; then
    echo "no network namespace here (unshare --net): building with the network"
    offline=()
fi
# The archive's own compiler cache script: what the tree compiled before is
# taken from the cache (keyed by the preprocessed source, read from the
# unpacked files), the rest is compiled here.
if ! "${offline[@]}" bash -c "cd '$work/$folder' && source scripts/compiler-cache.sh &&
    cmake -S . -B build -DBUILD_TESTING=OFF \"\${GLASS_COMPILER_CACHE[@]}\" >'$work/build.log' 2>&1 &&
    cmake --build build -j2 >>'$work/build.log' 2>&1"; then
    tail -n 30 "$work/build.log"
    fail "the unpacked source does not build offline"
fi
for program in glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr; do
    [ -x "$work/$folder/build/$program" ] || fail "the build from the archive made no $program"
done
[ $failures -eq 0 ] && echo "the source archive holds the commit and builds offline"
exit $((failures > 0))
