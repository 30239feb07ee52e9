# Sourced by scripts/release.sh and tests/release/source_archive.sh: the
# commit's time and the source archive, from a clone or from the unpacked
# source archive, which has no git.
#
# in_clone ROOT: whether ROOT is the top of a git checkout (not merely a
# folder inside someone else's).
in_clone() {
    local top
    top=$(git -C "$1" rev-parse --show-toplevel 2>/dev/null) && [ "$(cd "$top" && pwd -P)" = "$(cd "$1" && pwd -P)" ]
}

# commit_time ROOT: the time of the commit the tree is, in seconds since
# 1970: git's, or in an unpacked archive the one git archive wrote into
# scripts/source_commit.txt, or else SOURCE_DATE_EPOCH. Fails with a line
# when none says.
commit_time() {
    local root=$1 time id
    if in_clone "$root"; then
        git -C "$root" log -1 --format=%ct HEAD
        return
    fi
    read -r time id < <(grep -E '^[0-9]+ [0-9a-f]{40}$' "$root/scripts/source_commit.txt" 2>/dev/null)
    time=${time:-${SOURCE_DATE_EPOCH:-}}
    if [ -z "$time" ]; then
        echo "$root is neither a git checkout nor an unpacked source archive: set SOURCE_DATE_EPOCH (seconds since 1970)" >&2
        return 1
    fi
    echo "$time"
}

# make_source_archive ROOT VERSION ARCHIVE: the tree as
# glass_scroller-VERSION/ in ARCHIVE (.tar.xz). From a clone, what HEAD
# holds (git archive); from an unpacked archive, every file but the build
# folders and release/ (what .gitignore leaves out), entries sorted, owned
# by root, dated SOURCE_DATE_EPOCH, so that two runs make the same bytes.
make_source_archive() {
    local root=$1 version=$2 archive=$3
    if in_clone "$root"; then
        git -C "$root" archive --format=tar --prefix="glass_scroller-$version/" HEAD | xz -T1 -9 -c >"$archive"
    else
        tar -C "$root" --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
            --mtime="@$SOURCE_DATE_EPOCH" --mode=u+rw,go=rX --anchored \
            --exclude='./build*' --exclude=./release --exclude=./.git \
            --transform="s|^\\.|glass_scroller-$version|" . | xz -T1 -9 -c >"$archive"
    fi
}
