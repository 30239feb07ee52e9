# Sourced by scripts/run-windows.sh and tests/windows/round.sh.
#
# new_wine_prefix DIR: makes DIR a new Wine prefix, booted, with Mono and
# Gecko left out (nothing here needs .NET or a browser engine). wineboot
# takes tens of seconds for every new prefix, so the first one is kept,
# named by Wine's version and its wine.inf (which Wine compares with the
# prefix to decide whether to update it), beside the other caches outside
# the tree (/var/cache/glass-scroller, or $GLASS_CHROOT_CACHE). DIR is a copy
# of it: the registry copied, the rest hard links where the file system
# allows, since Wine only adds files to an up-to-date prefix (the registry
# it saves under another name and renames, but that is copied anyway).
new_wine_prefix() {
    local dir=$1 cache version template
    cache=${GLASS_CHROOT_CACHE:-/var/cache/glass-scroller}
    { mkdir -p "$cache" && [ -w "$cache" ]; } 2>/dev/null || cache=${XDG_CACHE_HOME:-$HOME/.cache}/glass-scroller
    mkdir -p "$cache"
    version=$({ wine --version && stat -c %Y /usr/share/wine/wine.inf; } 2>/dev/null | sha256sum | cut -c1-12)
    template=$cache/wine-prefix-$version
    (
        flock 9
        if [ ! -d "$template" ]; then
            rm -rf "$template.part"
            WINEPREFIX=$template.part WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
                wineboot --init >/dev/null 2>&1
            # wineboot returns before the server it started has saved the registry.
            WINEPREFIX=$template.part wineserver -w
            [ -f "$template.part/system.reg" ] && mv "$template.part" "$template"
        fi
    ) 9>"$cache/wine-prefix.lock"
    [ -d "$template" ] || {
        echo "could not make a Wine prefix in $template" >&2
        return 1
    }
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    cp -al "$template" "$dir" 2>/dev/null || {
        rm -rf "$dir"
        cp -a "$template" "$dir"
    }
    local reg
    for reg in "$template"/*.reg; do
        cp --remove-destination -p "$reg" "$dir/"
    done
}
