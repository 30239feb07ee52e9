# Sourced by scripts/release-linux.sh and tests/linux/round.sh: the Debian 11
# (bullseye) chroots that the Linux downloads are built and tried in, kept
# outside the checkout and made again only when missing. Their folder names
# carry a hash of the lines below that say what they are made from (the
# release, the mirror, the debootstrap variant; then the packages), so a
# change there, or another mirror, makes fresh ones and the old ones can
# simply be deleted.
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
# The Debian mirror is this machine's own: the first of apt's sources
# (sources.list, then sources.list.d/*.list and *.sources) that serves the
# machine's release by http, https or file; a Debian mirror serves bullseye
# too. GLASS_DEBIAN_MIRROR names another.
glass_apt_mirror() {
    local list parts codename mirror
    if [ -n "${GLASS_DEBIAN_MIRROR:-}" ]; then
        echo "${GLASS_DEBIAN_MIRROR%/}"
        return 0
    fi
    list=/etc/apt/sources.list parts=/etc/apt/sources.list.d/
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d 2>/dev/null)"
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(
        {
            # One line a source: deb [options] URI SUITE COMPONENTS...
            cat "$list" "$parts"*.list 2>/dev/null | awk -v suite="$codename" '
                $1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                              if ($(i + 1) == suite) print $i }'
            # A stanza a source: Types, URIs, Suites, Enabled.
            cat "$parts"*.sources 2>/dev/null | awk -v suite="$codename" '
                function flush() { if (deb && on && (" " suites " ") ~ (" " suite " ")) print uri; deb = 0; on = 1; uri = suites = "" }
                BEGIN { on = 1 }
                /^[ \t]*$/ { flush(); next }
                /^#/ { next }
                tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
                tolower($1) == "uris:" { uri = $2 }
                tolower($1) == "suites:" { $1 = ""; suites = $0 }
                tolower($1) == "enabled:" { on = tolower($2) != "no" }
                END { flush() }'
        } | grep -E '^(https?|file):/' | head -n 1
    )
    if [ -z "$mirror" ]; then
        echo "no Debian mirror for $codename in $list or $parts: name one with GLASS_DEBIAN_MIRROR=URL" >&2
        return 1
    fi
    echo "${mirror%/}"
}

# --- what the chroots are made from: the lines that make their key ---
glass_suite=bullseye
glass_mirror=$(glass_apt_mirror)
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
# The key is the hash of those lines as they read with the mirror written
# in: the same for the same mirror on any machine.
glass_chroot_key=$(sed -n '/^# --- what the chroots are made from/,/^# --- end of the key/p' "${BASH_SOURCE[0]}" |
    sed "s|^glass_mirror=.*|glass_mirror=$glass_mirror|" | sha256sum | cut -c1-12)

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
