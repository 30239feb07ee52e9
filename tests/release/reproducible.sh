#!/usr/bin/env bash
# The downloads are the same bytes whoever builds them, wherever: the commit
# of this tree is cloned into a second folder, of another name and length,
# with nothing built in it, and scripts/release.sh makes every download
# there again; its SHA256SUMS must equal RELEASE_DIR's line for line. Only
# the compiler caches are shared (their objects are keyed by what goes into
# them, never by the folder), so a path compiled into a program, a zip entry
# carrying its builder's ids or time, or an archive in the order the disk
# gives, shows here as a differing sum; the files that differ are named.
#   bash tests/release/reproducible.sh RELEASE_DIR
# RELEASE_DIR is what release.sh wrote from this tree's HEAD.
set -uo pipefail
[ $# -eq 1 ] || {
    echo "usage: $0 RELEASE_DIR" >&2
    exit 2
}
first=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$first/SHA256SUMS" ] || {
    echo "FAIL $first has no SHA256SUMS" >&2
    exit 1
}
work=$(mktemp -d /var/tmp/glass-second-build.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
second=$work/another-folder/glass_scroller
mkdir -p "${second%/*}"
git clone -q --no-hardlinks "$root" "$second" || exit 1
git -C "$second" checkout -q "$(git -C "$root" rev-parse HEAD)" || exit 1
started=$SECONDS
if ! (cd "$second" && bash scripts/release.sh >"$work/release.log" 2>&1); then
    tail -n 30 "$work/release.log"
    echo "FAIL release.sh failed in the second folder"
    exit 1
fi
if cmp -s "$first/SHA256SUMS" "$second/release/SHA256SUMS"; then
    echo "ok   the second folder's downloads have the same SHA256SUMS ($((SECONDS - started)) s)"
    cat "$first/SHA256SUMS"
    exit 0
fi
echo "FAIL the downloads differ between $first and a second folder:"
diff "$first/SHA256SUMS" "$second/release/SHA256SUMS"
exit 1
