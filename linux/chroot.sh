# Sourced by scripts/release-linux.sh and tests/linux/round.sh: the Debian 11
# (bullseye) chroots that the Linux downloads are built and tried in, kept
# outside the checkout and made again only when missing. Their folder names
# carry a hash of the lines below that say what they are made from (the
# release, the mirror, the debootstrap variant, the packages), so a change
# there makes fresh ones and the old ones can simply be deleted.
#
#   minbase_chroot   -> the folder of a clean `debootstrap --variant=minbase`
#   build_chroot     -> a copy of it with the build tools and X11/Xext/pulse/
#                       asound headers (glibc 2.31: what the programs need)
# Both print the folder; neither is ever changed after it is made: callers
# copy them (cp -a, or a bind mount of a build folder) to work in.
# --- what the chroots are made from: the lines that make their key ---
glass_suite=bullseye
glass_mirror=http://deb.debian.org/debian
glass_debootstrap=(debootstrap --variant=minbase)
glass_build_packages=(g++ cmake make pkg-config patch xz-utils fonts-liberation libx11-dev libxext-dev libpulse-dev libasound2-dev)
# --- end of the key's lines
glass_chroot_cache=${GLASS_CHROOT_CACHE:-/var/cache/glass-scroller}
glass_chroot_key=$(sed -n '/^# --- what the chroots are made from/,/^# --- end of the key/p' "${BASH_SOURCE[0]}" |
    sha256sum | cut -c1-12)

# in_chroot DIR COMMAND...: runs COMMAND in DIR with /proc, /dev and /sys
# mounted for the time of the call, in a clean environment.
in_chroot() {
    local dir=$1 status=0 fs
    shift
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev" && mount --make-rslave "$dir/dev"
    mount -t sysfs sysfs "$dir/sys"
    chroot "$dir" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "${GLASS_CHROOT_ENV[@]}" "$@" || status=$?
    for fs in sys dev proc; do
        umount -R "$dir/$fs" || umount -lR "$dir/$fs"
    done
    return $status
}
GLASS_CHROOT_ENV=()

# The folder is made under a temporary name and renamed when complete, under
# a lock, so an interrupted run or two runs at once never leave half a chroot.
minbase_chroot() {
    local dir=$glass_chroot_cache/$glass_suite-minbase-$glass_chroot_key
    mkdir -p "$glass_chroot_cache"
    (
        flock 9
        if [ ! -d "$dir" ]; then
            rm -rf "$dir.part"
            "${glass_debootstrap[@]}" "$glass_suite" "$dir.part" "$glass_mirror" >&2
            rm -rf "$dir.part/var/cache/apt/archives/"*.deb
            mv "$dir.part" "$dir"
        fi
    ) 9>"$glass_chroot_cache/lock"
    echo "$dir"
}

build_chroot() {
    local base dir=$glass_chroot_cache/$glass_suite-build-$glass_chroot_key
    base=$(minbase_chroot)
    (
        flock 9
        if [ ! -d "$dir" ]; then
            rm -rf "$dir.part"
            cp -a "$base" "$dir.part"
            in_chroot "$dir.part" apt-get install -y -qq --no-install-recommends "${glass_build_packages[@]}" >&2
            in_chroot "$dir.part" apt-get clean
            mv "$dir.part" "$dir"
        fi
    ) 9>"$glass_chroot_cache/lock"
    echo "$dir"
}
