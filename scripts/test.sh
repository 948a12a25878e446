#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the main tree, an AddressSanitizer and
# UndefinedBehaviorSanitizer tree, and bounded runs of every fuzz target. The main suite runs
# last, so its ctest summary is the last line.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stage.sh"
stage begin install
"$root/scripts/install-deps.sh" || exit 1
stage end install

export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
jobs=$(nproc)
werror=OFF; [ "${CI:-}" = "true" ] && werror=ON
fuzz_runs=${K4_FUZZ_RUNS:-20000}
status=0

# Sanitizer tree.
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DK4_SANITIZE=ON -DK4_BENCH=OFF -DK4_WERROR=$werror || exit 1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
stage begin test-asan
LSAN_OPTIONS=suppressions=$root/.ci/lsan.supp \
  ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j"$jobs" > "$root/build-asan/ctest.log" 2>&1
rc=$?; stage end test-asan; tail -3 "$root/build-asan/ctest.log"
[ $rc -ne 0 ] && { echo "sanitizer tree failed:"; grep -E "Failed|\*\*\*" "$root/build-asan/ctest.log" | head -40; status=1; }

# ThreadSanitizer tree: only the tests labelled "tsan" (llvmpipe's own threads off).
K4_BUILD_TARGETS="k4_gfx_thread_tests k4_sound_thread_tests k4_bridge_thread_tests k4_texture_loader_tests k4_model_thread_tests k4_effect_pool_tests k4_particle_pool_tests k4_actor_thread_tests" "$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DK4_TSAN=ON -DK4_BENCH=OFF -DK4_WERROR=$werror || exit 1
stage begin test-tsan
LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build-tsan" -L tsan --output-on-failure --no-tests=error -j"$jobs" > "$root/build-tsan/ctest.log" 2>&1
rc=$?; stage end test-tsan; tail -3 "$root/build-tsan/ctest.log"
[ $rc -ne 0 ] && { echo "thread sanitizer tree failed:"; grep -E "Failed|WARNING" "$root/build-tsan/ctest.log" | head -40; status=1; }

# Fuzz tree: every target for a bounded number of runs, from its seed corpus when it has one.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK4_FUZZ=ON -DK4_TESTS=OFF -DK4_BENCH=OFF || exit 1
stage begin fuzz-runs
for f in "$root"/build-fuzz/fuzz/k4_fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); seeds="$root/fuzz/corpus/${name#k4_fuzz_}"
  work=$(mktemp -d); [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$f" -runs="$fuzz_runs" -max_len=4096 "$work" > "$work/../$name.log" 2>&1); then
    echo "fuzz target $name failed:"; tail -30 "$work/../$name.log"; status=1
  else
    echo "fuzz target $name: $fuzz_runs runs clean"
  fi
  rm -rf "$work"
done
stage end fuzz-runs

# Main tree, with the benchmarks built (not run) so they keep compiling.
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK4_WERROR=$werror || exit 1
stage begin test-main
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$jobs"
rc=$?
stage end test-main
[ $rc -ne 0 ] && status=1
exit $status
