#!/usr/bin/env bash
# Builds the Linux downloads in a Debian 11 (bullseye) chroot, so that they
# need no newer C library than glibc 2.31, and writes into OUTDIR:
#   glass_scroller-VERSION-linux-x86_64.tar.xz   unpack anywhere and run
#   glass-scroller_VERSION_amd64.deb              /usr/games, /usr/share/games
# Both hold the same four programs, built once against the libraries in
# third_party/ (cmake -DGLASS_VENDORED=ON). The chroots are kept in
# /var/cache/glass-scroller/ (or $GLASS_CHROOT_CACHE) and made the first time
# (linux/chroot.sh); the build folder is build-release-linux/. Two runs from
# the same commit give the same bytes: every time stamp is the commit's
# (SOURCE_DATE_EPOCH), archive entries are sorted and owned by root.
# Needs root (debootstrap, chroot, bind mounts).
# Usage: scripts/release-linux.sh OUTDIR
set -euo pipefail
usage="usage: bash scripts/release-linux.sh OUTDIR   (the Linux tarball and .deb, into OUTDIR)"
if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
    echo "$usage"
    exit 0
fi
# An option is never taken for a folder's name.
if [ $# -ne 1 ] || [ -z "$1" ] || [[ $1 == -* ]]; then
    echo "$usage" >&2
    exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --linux
root=$PWD
version=$(head -n 1 VERSION)
# Every time stamp is the commit's; outside a git checkout (the source
# archive), say which time to use.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
        echo "not a git checkout: set SOURCE_DATE_EPOCH (seconds since 1970) for the archives' times" >&2
        exit 2
    }
fi
export SOURCE_DATE_EPOCH
source linux/chroot.sh

chroot_dir=$(build_chroot)
build=$root/build-release-linux
stage=$build/stage
mkdir -p "$build/tree"

# The chroot itself stays as it was made: the source goes in read-only and
# the build folder is bind-mounted, both for the time of the build only.
mounts=()
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[$i]}" 2>/dev/null || umount -l "${mounts[$i]}"
    done
    mounts=()
    # What in_chroot mounted, should the build have been interrupted.
    for i in sys dev proc; do
        if mountpoint -q "$chroot_dir/$i"; then
            umount -R "$chroot_dir/$i" 2>/dev/null || umount -lR "$chroot_dir/$i"
        fi
    done
}
trap unmount_all EXIT
mkdir -p "$chroot_dir/src" "$chroot_dir/build"
mount --bind "$root" "$chroot_dir/src" && mounts+=("$chroot_dir/src")
mount -o remount,bind,ro "$chroot_dir/src"
mount --bind "$build/tree" "$chroot_dir/build" && mounts+=("$chroot_dir/build")
# The compiled objects outlive the build folder: a fresh clone compiles only
# what changed. The source and build folders are always /src and /build, so
# every clone's compiler calls are the same and the objects the same bytes.
mkdir -p "$glass_chroot_ccache" "$chroot_dir/ccache"
mount --bind "$glass_chroot_ccache" "$chroot_dir/ccache" && mounts+=("$chroot_dir/ccache")
GLASS_CHROOT_ENV=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" CCACHE_DIR=/ccache)
in_chroot "$chroot_dir" bash -c '
    set -e
    cmake -S /src -B /build -DGLASS_VENDORED=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build /build -j"$(nproc)" --target glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr resources'
unmount_all

programs=(glass_scroller_en glass_scroller_tr glass_capture_en glass_capture_tr)
glibc=$(for program in "${programs[@]}"; do objdump -T "$build/tree/$program"; done |
    grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -Vu | tail -n 1)
echo "The programs need glibc $glibc or newer"
# The archive's README.txt and docs/linux.md say the same figure as the package.
for doc in linux/README.txt docs/linux.md; do
    grep -Eq "glibc (\*\*)?$glibc(\*\*)? or newer" "$doc" || {
        echo "$doc does not say \"glibc $glibc or newer\", which the programs need (objdump -T): correct it" >&2
        exit 1
    }
done

# What each program linked (the linker's trace, recorded by the build), held
# against what the notices of both downloads credit: a library linked but not
# credited, or credited but not linked, stops the packing and is named.
traces=
for program in "${programs[@]}"; do
    traces+="$build/tree/links/$program.txt|"
done
for kind in linux deb; do
    cmake -DKIND="$kind" -DTRACES="${traces%|}" -P licences/check_links.cmake
done

# licences KIND DIR [SUB-FOLDER]: LICENSES.txt and the licence texts of
# everything built into the programs, from the project's one list.
licences() {
    cmake -DKIND="$1" -DOUT="$2" -DVERSION="$version" ${3:+-DTEXTS="$3"} -P licences/notices.cmake
}

# fill NAME TEMPLATE: a man page or desktop entry for one program.
fill() {
    local program=$1 edition=${1##*_} language
    [ "$edition" = en ] && language=English || language=Turkish
    sed -e "s/@PROGRAM@/$program/g" -e "s/@VERSION@/$version/g" -e "s/@LANGUAGE@/$language/g" \
        -e "s/@SHOW@/glass_scroller_$edition/g" -e "s/@CAPTURE@/glass_capture_$edition/g" "$2"
}

# pack DIR: fixes modes and times under DIR, as the archives will show them.
normalise() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# --- The archive ----------------------------------------------------------------
name=glass_scroller-$version
rm -rf "$stage" && mkdir -p "$stage/$name"
cp -r "$build/tree/res" "$stage/$name/res"
cp linux/README.txt "$stage/$name/README.txt"
licences linux "$stage/$name/licences"
normalise "$stage/$name"
for program in "${programs[@]}"; do
    install -m 0755 "$build/tree/$program" "$stage/$name/$program"
    touch -d "@$SOURCE_DATE_EPOCH" "$stage/$name/$program"
done
tarball=$out/$name-linux-x86_64.tar.xz
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu \
    -C "$stage" -cf - "$name" | xz -T1 -9 >"$tarball"

# --- The Debian package -----------------------------------------------------------
deb=$stage/deb
data=$deb/usr/share/games/glass-scroller
doc=$deb/usr/share/doc/glass-scroller
mkdir -p "$deb/DEBIAN" "$deb/usr/games" "$data" "$doc" "$deb/usr/share/man/man6" "$deb/usr/share/applications" \
    "$deb/usr/share/icons/hicolor/scalable/apps"
cp -r "$build/tree/res" "$data/res"
cp icons/glass-scroller.svg "$deb/usr/share/icons/hicolor/scalable/apps/glass-scroller.svg"
for program in "${programs[@]}"; do
    case $program in
    glass_scroller_*)
        fill "$program" linux/man/glass_scroller.6.in >"$deb/usr/share/man/man6/$program.6"
        fill "$program" linux/glass-scroller.desktop.in >"$deb/usr/share/applications/glass-scroller-${program##*_}.desktop"
        ;;
    glass_capture_*) fill "$program" linux/man/glass_capture.6.in >"$deb/usr/share/man/man6/$program.6" ;;
    esac
done
gzip -9n "$deb"/usr/share/man/man6/*.6
cp linux/debian/copyright "$doc/copyright"
licences deb "$doc" licences
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")/" linux/debian/changelog.in |
    gzip -9n >"$doc/changelog.gz"
normalise "$deb"
for program in "${programs[@]}"; do
    install -m 0755 "$build/tree/$program" "$deb/usr/games/$program"
    touch -d "@$SOURCE_DATE_EPOCH" "$deb/usr/games/$program"
done
(cd "$deb" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
size=$(du -sk --exclude=DEBIAN "$deb" | cut -f1)
sed -e "s/@VERSION@/$version/g" -e "s/@SIZE@/$size/g" -e "s/@GLIBC@/$glibc/g" linux/debian/control.in >"$deb/DEBIAN/control"
chmod 0644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$deb/DEBIAN" "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
package=$out/glass-scroller_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb" "$package" >/dev/null

for file in "$tarball" "$package"; do
    echo "Wrote $file ($(stat -c %s "$file") bytes)"
done
