#!/usr/bin/env bash
# Makes every download of the version in VERSION, from what is committed, in
# release/:
#   glass_scroller-VERSION-windows-x64.zip      the Windows programs
#   glass_scroller-VERSION-linux-x86_64.tar.xz  the Linux programs
#   glass-scroller_VERSION_amd64.deb            the same, as a Debian package
#   glass_scroller-VERSION-web.zip              the page: site-en/ and site-tr/
#   glass_scroller-VERSION-source.tar.xz        the whole tree as committed
#   SHA256SUMS
# Run twice from the same commit, in any folder, it makes the same bytes:
# every time in them is the commit's (SOURCE_DATE_EPOCH), archive entries
# are sorted, owners and permissions fixed, and no build folder's path is
# compiled in. It builds where the other scripts build, and reuses what is
# there: build-windows/ (scripts/run-windows.sh), build-web/ and its native
# build (a built one named by GLASS_RELEASE_NATIVE, else
# build-release-native/), and the Linux chroot that scripts/release-linux.sh
# keeps outside the tree. It runs in the unpacked source archive too, where
# there is no git: the commit's time comes from scripts/source_commit.txt
# and the source archive is made from the files (scripts/source_archive.sh).
#   bash scripts/release.sh
set -euo pipefail
usage="usage: bash scripts/release.sh   (no options: the downloads of the last commit, in release/)"
case "$*" in
"") ;;
-h | --help)
    echo "$usage"
    exit 0
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$PWD
version=$(head -n 1 VERSION)
out=$root/release

source scripts/source_archive.sh
if in_clone "$root" && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release.sh makes the downloads of the last commit, and the tree has uncommitted changes: commit them first" >&2
    exit 1
fi
bash scripts/install-deps.sh --release
SOURCE_DATE_EPOCH=$(commit_time "$root")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
rm -rf "$out"
mkdir -p "$out"
stage=$(mktemp -d /tmp/glass-release.XXXXXX)
trap 'rm -rf "$stage"' EXIT
missing=()
started=$SECONDS
step() { echo "=== $* ($((SECONDS - started)) s)"; }

# zip_folder ZIP DIR...: DIRs (relative to the current folder) into ZIP,
# entries sorted, every time the commit's, files 644 and folders 755.
zip_folder() {
    local zip=$1
    shift
    find "$@" -type d -exec chmod 755 {} +
    find "$@" -type f -exec chmod 644 {} +
    find "$@" -type f \( -name '*.exe' -o -name '*.bat' \) -exec chmod 755 {} +
    find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    find "$@" -print | sort | zip -X -9 -q -@ "$zip"
}

step "The source archive"
make_source_archive "$root" "$version" "$out/glass_scroller-$version-source.tar.xz"

step "The Windows zip (build-windows/)"
bash scripts/run-windows.sh >"$stage/windows.log" 2>&1 || {
    tail -n 30 "$stage/windows.log"
    echo "the Windows build failed" >&2
    exit 1
}
mkdir "$stage/windows"
unzip -q build-windows/glass_scroller-windows-x64.zip -d "$stage/windows"
mv "$stage/windows/glass_scroller-windows-x64" "$stage/windows/glass_scroller-$version-windows-x64"
(cd "$stage/windows" && zip_folder "$out/glass_scroller-$version-windows-x64.zip" "glass_scroller-$version-windows-x64")

step "The page (build-web/)"
if [ ! -f build-web/CMakeCache.txt ]; then
    # The page takes its data files from a native build: one already built
    # (GLASS_RELEASE_NATIVE), else one of the programs alone.
    source scripts/compiler-cache.sh
    native=${GLASS_RELEASE_NATIVE:-}
    if [ -z "$native" ]; then
        native=build-release-native
        cmake -S . -B "$native" -DBUILD_TESTING=OFF "${GLASS_COMPILER_CACHE[@]}" >/dev/null
        cmake --build "$native" -j"$(nproc)" >/dev/null
    fi
    (export NODE_PATH=/usr/share/nodejs &&
        emcmake cmake -S web -B build-web -DGLASS_NATIVE_BUILD="$root/$native" "${GLASS_COMPILER_CACHE[@]}" >/dev/null)
fi
NODE_PATH=/usr/share/nodejs cmake --build build-web -j"$(nproc)" >"$stage/web.log" 2>&1 || {
    tail -n 30 "$stage/web.log"
    echo "the web build failed" >&2
    exit 1
}
web=$stage/web/glass_scroller-$version-web
mkdir -p "$web"
cp -r build-web/site-en build-web/site-tr "$web/"
(cd "$stage/web" && zip_folder "$out/glass_scroller-$version-web.zip" "glass_scroller-$version-web")

step "The Linux tarball and the Debian package"
if [ -f scripts/release-linux.sh ]; then
    bash scripts/release-linux.sh "$out"
else
    echo "scripts/release-linux.sh is not in this tree yet: no Linux tarball and no .deb"
fi
for name in "glass_scroller-$version-linux-x86_64.tar.xz" "glass-scroller_${version}_amd64.deb"; do
    [ -f "$out/$name" ] || missing+=("$name")
done

step "SHA256SUMS"
(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort | xargs sha256sum >SHA256SUMS)
(cd "$out" && ls -l --time-style=+ | tail -n +2 && cat SHA256SUMS)
echo "release.sh took $((SECONDS - started)) s"
if [ ${#missing[@]} -gt 0 ]; then
    echo "INCOMPLETE: release/ lacks ${missing[*]}" >&2
    exit 1
fi
