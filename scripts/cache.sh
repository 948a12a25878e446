# Sourced by the build scripts: the compiler cache, when ccache is installed. The cache lives
# outside the clone (ccache's own folder, ~/.cache/ccache, or CCACHE_DIR), so a fresh clone
# reuses what earlier runs compiled. Paths under the clone's root are hashed relative to it
# (CCACHE_BASEDIR; the compile lines name the clone's folders by absolute path) and the working
# folder is left out of the hash (CCACHE_NOHASHDIR; the objects' debug paths are made relative
# by -ffile-prefix-map in cmake/K4.cmake): a clone in another folder then hits the same
# entries. The precompiled headers need the two sloppiness settings (their macros and time
# stamps). K4_CACHE_OPTIONS holds the CMake options that put ccache in front of the compilers.
K4_CACHE_OPTIONS=()
if command -v ccache > /dev/null 2>&1 && [ "${K4_CCACHE:-1}" != 0 ]; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
  K4_CACHE_OPTIONS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
