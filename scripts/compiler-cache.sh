# Sourced by the build scripts: compiled objects are kept between builds and
# clones, outside the tree, by ccache, keyed by the compiler, its options and
# the preprocessed source, so a fresh clone compiles only what changed (the
# vendored libraries, mostly, never do). Paths are taken relative to the
# tree, so a clone in another folder finds them too. Sets
# GLASS_COMPILER_CACHE to the CMake options that use it (none without ccache).
GLASS_COMPILER_CACHE=()
if command -v ccache >/dev/null; then
    if [ -z "${CCACHE_DIR:-}" ]; then
        CCACHE_DIR=/var/cache/glass-scroller/ccache
        { mkdir -p "$CCACHE_DIR" && [ -w "$CCACHE_DIR" ]; } 2>/dev/null ||
            CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/glass-scroller/ccache
    fi
    # The Windows build maps the tree's path away (-ffile-prefix-map): its
    # objects are the same from any folder, so that option is not hashed.
    export CCACHE_DIR CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
    GLASS_COMPILER_CACHE=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
