# Sourced by scripts/release-linux.sh and tests/linux/round.sh: the Debian 11
# (bullseye) chroots that the Linux downloads are built and tried in, kept
# outside the checkout and made again only when missing. Their folder names
# carry a hash of the lines below that say what they are made from (the
# release, the mirror, the debootstrap variant; then the packages), so a
# change there makes fresh ones and the old ones can simply be deleted.
#
#   minbase_chroot [SUITE] -> the folder of a clean `debootstrap --variant=minbase`
#                       of bullseye, or of SUITE (bookworm: where the .deb is
#                       installed with only what it pulls in itself)
#   build_chroot     -> a copy of it (derived_chroot) with the build tools and X11/Xext/pulse/
#                       asound headers (glibc 2.31: what the programs need),
#                       and ccache, whose objects are kept beside the chroots
#                       (glass_chroot_ccache) for the next build
# Each prints the folder; neither is ever changed after it is made: callers
# copy them (cp -a, or a bind mount of a build folder) to work in.
# --- what the chroots are made from: the lines that make their key ---
glass_suite=bullseye
glass_mirror=http://deb.debian.org/debian
glass_debootstrap=(debootstrap --variant=minbase)
# --- end of the key's lines
# The build chroot's name adds a hash of its packages to the key (as the
# Linux round's chroot does with its own), so a change here makes a new
# build chroot from the minbase one that is there.
glass_build_packages=(g++ cmake make pkg-config patch xz-utils fonts-liberation libx11-dev libxext-dev libpulse-dev libasound2-dev ccache)
glass_chroot_cache=${GLASS_CHROOT_CACHE:-/var/cache/glass-scroller}
# The chroot's own compiler cache: its ccache and compiler are not this
# machine's, so their objects are kept apart from the native builds'.
glass_chroot_ccache=$glass_chroot_cache/ccache-$glass_suite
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
    local suite=${1:-$glass_suite}
    local dir=$glass_chroot_cache/$suite-minbase-$glass_chroot_key
    mkdir -p "$glass_chroot_cache"
    (
        flock 9
        if [ ! -d "$dir" ]; then
            rm -rf "$dir.part"
            "${glass_debootstrap[@]}" "$suite" "$dir.part" "$glass_mirror" >&2
            rm -rf "$dir.part/var/cache/apt/archives/"*.deb
            mv "$dir.part" "$dir"
        fi
    ) 9>"$glass_chroot_cache/lock"
    echo "$dir"
}

# derived_chroot KIND PACKAGE...: a copy of the minbase chroot with the
# packages installed, named by KIND, the key and a hash of the packages.
derived_chroot() {
    local kind=$1 base dir
    shift
    dir=$glass_chroot_cache/$glass_suite-$kind-$glass_chroot_key-$(echo "$*" | sha256sum | cut -c1-8)
    base=$(minbase_chroot)
    (
        flock 9
        if [ ! -d "$dir" ]; then
            rm -rf "$dir.part"
            cp -a "$base" "$dir.part" &&
                in_chroot "$dir.part" apt-get install -y -qq --no-install-recommends "$@" >&2 &&
                in_chroot "$dir.part" apt-get clean &&
                mv "$dir.part" "$dir"
        fi
    ) 9>"$glass_chroot_cache/lock"
    [ -d "$dir" ] || {
        echo "could not make the $kind chroot $dir" >&2
        return 1
    }
    echo "$dir"
}

build_chroot() { derived_chroot build "${glass_build_packages[@]}"; }
