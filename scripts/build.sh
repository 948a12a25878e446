#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds one build tree; K4_BUILD_TARGETS
# (space separated) limits the build to those targets and K4_JOBS the parallel jobs (default: the
# cores this process may use). With ccache installed the compiles go
# through it (scripts/cache.sh); without it the build is the same, only slower.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stage.sh"
. "$root/scripts/cache.sh"
dir=$1; shift
name=$(basename "$dir")
if [ ! -f "$dir/build.ninja" ]; then
  stage begin "configure-$name"
  cmake -S "$root" -B "$dir" -G Ninja "${K4_CACHE_OPTIONS[@]}" "$@"
  stage end "configure-$name"
fi
targets=()
for t in ${K4_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
stage begin "compile-$name"
cmake --build "$dir" --parallel "${K4_JOBS:-$(nproc)}" "${targets[@]}"
stage end "compile-$name"
