# Sourced by the build scripts: the configure arguments of the build profile and the compiler
# cache settings. TQ_BUILD_TYPE (default Release: optimised libraries with line tables, test code
# at -Og without debug information; RelWithDebInfo: full debug information everywhere) and
# TQ_CMAKE_ARGS (extra configure arguments, e.g. -DTQ_SANITIZE=address,undefined) choose it.
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
# ccache: paths below the clone's root are hashed relative to it, so a second clone on the same
# machine hits the cache; the size holds two full builds. Precompiled headers need the sloppiness.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# shellcheck disable=SC2206
TQ_CONFIGURE_ARGS=(-DCMAKE_BUILD_TYPE="${TQ_BUILD_TYPE:-Release}" ${TQ_CMAKE_ARGS:-})
