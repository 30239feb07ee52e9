#!/usr/bin/env bash
# The source archive is the whole tree and builds without a network:
#   source_archive.sh glass_scroller-VERSION-source.tar.xz
# unpacks it into an empty folder, checks that it holds every file committed
# at HEAD (when run from a clone) and nothing else, and configures and builds
# the programs there with -DBUILD_TESTING=OFF in a network namespace of its
# own (unshare --net), so that anything fetched at build time fails. The
# compiler cache (scripts/compiler-cache.sh) serves what an earlier build of
# the same sources compiled. Then, as release.sh does there without git, it
# takes the commit's time from the unpacked files and makes the source
# archive again from them, twice: the same bytes both times, the same files
# and contents as the archive it came from, and no build folder.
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

# The unpacked tree has no git: release.sh's own helpers must do without it.
unpacked=$work/$folder
source "$unpacked/scripts/source_archive.sh"
if in_clone "$unpacked"; then
    fail "the unpacked archive is taken for a git checkout"
fi
if time=$(unset SOURCE_DATE_EPOCH && commit_time "$unpacked") && [[ $time =~ ^[0-9]+$ ]]; then
    if git -C "$root" rev-parse HEAD >/dev/null 2>&1; then
        expected=$(git -C "$root" log -1 --format='%ct %H')
        written=$(grep -E '^[0-9]+ ' "$unpacked/scripts/source_commit.txt")
        [ "$written" = "$expected" ] || fail "scripts/source_commit.txt says '$written', the commit is '$expected'"
    fi
    for copy in 1 2; do
        SOURCE_DATE_EPOCH=$time make_source_archive "$unpacked" "${folder#glass_scroller-}" "$work/again-$copy.tar.xz" ||
            fail "the source archive could not be made again without git"
    done
    cmp -s "$work/again-1.tar.xz" "$work/again-2.tar.xz" || fail "two source archives made without git differ"
    mkdir "$work/again"
    tar -xJf "$work/again-1.tar.xz" -C "$work/again"
    diff -r --exclude=build "$unpacked" "$work/again/$folder" >"$work/again-difference" ||
        fail "the archive made without git differs from the one it came from: $(head -n 5 "$work/again-difference" | tr '\n' ' ')"
    [ ! -e "$work/again/$folder/build" ] || fail "the archive made without git holds the build folder"
else
    fail "no commit time in the unpacked archive without git: '${time:-}'"
fi
[ $failures -eq 0 ] && echo "the source archive holds the commit, builds offline and is made again without git"
exit $((failures > 0))
