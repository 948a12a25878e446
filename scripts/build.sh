#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds one build tree; K4_BUILD_TARGETS (space
# separated) limits the build to those targets and K4_JOBS the parallel jobs (default: the cores
# this process may use). A tree is configured when it is new or when the options differ from the
# ones it was last configured with (kept in DIR/k4-configure-options), so that the tree of
# scripts/run.sh (no tests, no benchmarks) becomes the test tree of scripts/test.sh;
# K4_KEEP_CONFIGURATION=1 builds an existing tree as it is configured (scripts/run.sh: its targets
# are in any configuration). With ccache installed the compiles go through it (scripts/cache.sh);
# without it the build is the same, only slower.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stage.sh"
. "$root/scripts/cache.sh"
dir=$1; shift
name=$(basename "$dir")
options="${K4_CACHE_OPTIONS[*]} $*"
if [ ! -f "$dir/build.ninja" ] ||
   { [ "${K4_KEEP_CONFIGURATION:-0}" != 1 ] && [ "$(cat "$dir/k4-configure-options" 2>/dev/null)" != "$options" ]; }; then
  stage begin "configure-$name"
  cmake -S "$root" -B "$dir" -G Ninja "${K4_CACHE_OPTIONS[@]}" "$@"
  printf '%s' "$options" > "$dir/k4-configure-options"
  stage end "configure-$name"
fi
targets=()
for t in ${K4_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
stage begin "compile-$name"
cmake --build "$dir" --parallel "${K4_JOBS:-$(nproc)}" "${targets[@]}"
stage end "compile-$name"
