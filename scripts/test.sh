#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a clang AddressSanitizer and
# UndefinedBehaviorSanitizer tree (the whole suite, and bounded runs of every fuzz target, built
# in the same tree), a ThreadSanitizer tree (the tests labelled "tsan"), and the main tree (the
# whole suite with the layering test; the benchmarks are built). The main suite runs last, so its
# ctest summary is the last line. docs/testing.md describes the trees, the cache and the bounds.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stage.sh"
stage begin install
"$root/scripts/install-deps.sh" --tests || exit 1
stage end install

export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
jobs=$(nproc)
werror=OFF; [ "${CI:-}" = "true" ] && werror=ON
fuzz_runs=${K4_FUZZ_RUNS:-20000}
# Unity batches of the test programs and the subsystem libraries (cmake/Unity.cmake) in the
# trees K4_UNITY_TREES names (asan, tsan, main; by default all three; K4_UNITY_TREES= compiles
# every source alone). A merge that adds sources runs scripts/unity-clashes.sh first. The main
# tree batches only the test programs (its libraries: below).
unity_trees=${K4_UNITY_TREES-asan tsan main}
# The test programs' own code at -O0 in the sanitizer and main trees (the product at the tree's
# level); K4_TEST_OPTIMIZE= keeps the build type's level for them too.
test_optimize=${K4_TEST_OPTIMIZE--O0}
unity() { case " $unity_trees " in *" $1 "*) echo ON ;; *) echo OFF ;; esac; }
# Every test has a bound: 300 s per test case (ctest's TIMEOUT of a case's test, or the bound
# the test entry gives each forked case of a grouped test, cmake/K4.cmake; --timeout for any test
# without one), and each fuzz target's run (fuzz_bound seconds in all, fuzz_input per input), so
# a hang fails in minutes.
test_timeout=300
fuzz_bound=${K4_FUZZ_TIMEOUT:-600}
fuzz_input=60
status=0

# Sanitizer tree: clang with ASan and UBSan (-O1: sanitizer runs at a usable speed, stack traces
# keep file:line), the whole suite and the fuzz targets (libFuzzer's instrumentation added), so
# that the product is compiled once for both; warnings are errors here as in the g++ trees. Its
# suite runs grouped (K4_TEST_GROUPING=program, K4_TEST_GROUPING_ASAN to change it): a few ctest
# tests a program, each forking a child per case from one start, since a sanitized program's
# start costs more than most of its cases.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DK4_SANITIZE=ON -DK4_FUZZ=ON -DK4_BENCH=OFF \
  -DK4_TEST_GROUPING="${K4_TEST_GROUPING_ASAN:-program}" -DK4_WERROR=$werror -DK4_UNITY="$(unity asan)" -DK4_TEST_OPTIMIZE="$test_optimize" || exit 1
stage begin test-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$root/.ci/lsan.supp \
  ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error --timeout $test_timeout -j"$jobs" \
  > "$root/build-asan/ctest.log" 2>&1
rc=$?; stage end test-asan; tail -3 "$root/build-asan/ctest.log"
[ $rc -ne 0 ] && { echo "sanitizer tree failed:"; grep -E "Failed|\*\*\*|k4 test: FAILED" "$root/build-asan/ctest.log" | head -40; status=1; }

# Fuzz runs: every target for a bounded number of runs, from its seed corpus when it has one,
# with the options fuzz/options.txt gives it; as many targets at a time as there are cores. The
# targets fuzz/options.txt names start first, in its order (the longest at its top), so that no
# long one starts last and ends alone; each line of the output gives the target's seconds and
# CPU seconds. A target's working folder (its corpus and the files it writes for each input) is
# on /dev/shm when that is a writable folder, so that a target whose inputs go through a file
# written and synced (the mark image target) waits on no disk (on a two-core run it spent 15 s
# for 6 CPU s so); K4_FUZZ_WORK_DIR names another.
stage begin fuzz-runs
fuzz_work=${K4_FUZZ_WORK_DIR:-/dev/shm}
[ -d "$fuzz_work" ] && [ -w "$fuzz_work" ] || fuzz_work=${TMPDIR:-/tmp}
fuzz_one() {
  local f=$1 name seeds work opts start took rc
  name=$(basename "$f"); seeds="$root/fuzz/corpus/${name#k4_fuzz_}"
  opts=$(awk -v t="${name#k4_fuzz_}" '$1 == t { $1 = ""; print }' "$root/fuzz/options.txt" 2>/dev/null)
  work=$(mktemp -d -p "$fuzz_work" k4fuzz.XXXXXX); [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  if (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timeout -k 10 "$fuzz_bound" "$f" -runs="$fuzz_runs" -max_len=4096 -timeout=$fuzz_input $opts "$work" \
        > "$work.log" 2>&1); then
    times > "$work.times"; took=$(fuzz_took "$start" "$work.times")
    case $opts in *-runs=*) echo "fuzz target $name: clean (${opts# }; $took)" ;;
                  *) echo "fuzz target $name: $fuzz_runs runs clean (${opts:+${opts# }; }$took)" ;; esac
  else
    rc=$?; times > "$work.times"
    echo "fuzz target $name failed (exit code $rc, 124: over $fuzz_bound s; $(fuzz_took "$start" "$work.times")):"; tail -30 "$work.log"
  fi
  rm -rf "$work" "$work.log" "$work.times"
}
# fuzz_took START TIMES: "12.3 s, 11.9 CPU s", the seconds since START and the CPU seconds of the
# children in the output of `times` that the file TIMES holds.
fuzz_took() {
  local cpu
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%.1f", t }' "$2")
  awk -v s="$1" -v e="$(date +%s.%N)" -v c="$cpu" 'BEGIN { printf "%.1f s, %s CPU s", e - s, c }'
}
export -f fuzz_one fuzz_took; export root fuzz_runs fuzz_bound fuzz_input fuzz_work
ls "$root"/build-asan/fuzz/k4_fuzz_* > /dev/null 2>&1 || { echo "no fuzz targets built"; status=1; }
# The targets fuzz/options.txt names in its order, then the others by name.
fuzz_targets=$( (awk '!/^#/ && NF { print "k4_fuzz_" $1 }' "$root/fuzz/options.txt" 2>/dev/null
                 find "$root/build-asan/fuzz" -maxdepth 1 -name 'k4_fuzz_*' -type f -executable -printf '%f\n' | sort) \
  | awk '!seen[$0]++' | while read -r t; do [ -x "$root/build-asan/fuzz/$t" ] && echo "$root/build-asan/fuzz/$t"; done)
fuzz_out=$(echo "$fuzz_targets" | grep . | xargs -r -P "$jobs" -I{} bash -c 'fuzz_one {}')
echo "$fuzz_out"
echo "$fuzz_out" | grep -q "failed" && status=1
stage end fuzz-runs

# ThreadSanitizer tree: only the tests labelled "tsan" (llvmpipe's own threads off), with the
# sample archives the character thread tests load (without them they skip).
K4_BUILD_TARGETS="k4_data k4_gfx_thread_tests k4_toast_thread_tests k4_sound_thread_tests k4_bridge_thread_tests k4_texture_loader_tests k4_model_thread_tests k4_effect_pool_tests k4_particle_pool_tests k4_actor_thread_tests k4_character_thread_tests" \
  "$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DK4_TSAN=ON -DK4_BENCH=OFF -DK4_WERROR=$werror -DK4_UNITY="$(unity tsan)" || exit 1
stage begin test-tsan
LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build-tsan" -L tsan --output-on-failure --no-tests=error --timeout $test_timeout -j"$jobs" \
  > "$root/build-tsan/ctest.log" 2>&1
rc=$?; stage end test-tsan; tail -3 "$root/build-tsan/ctest.log"
[ $rc -ne 0 ] && { echo "thread sanitizer tree failed:"; grep -E "Failed|WARNING" "$root/build-tsan/ctest.log" | head -40; status=1; }

# Main tree (g++), with the benchmarks built (not run) so they keep compiling; a tree that
# scripts/run.sh configured (no tests, no benchmarks) is configured again with both. Its libraries are
# compiled one source at a time, as the user's build (scripts/run.sh) compiles them, so that the
# main suite and g++'s warnings at -O2 see the product as it ships (and the cache shares the
# objects with that build); K4_MAIN_LIBRARY_BATCH_SIZE=8 batches them too (about half their
# compile time; docs/testing.md). Its suite runs grouped as the sanitizer suite does (a forked
# child per case from one start of its program, each from the program's fresh state in a fresh
# folder; no test listing after each link): a program start per case cost about a seventh of
# the suite's CPU time outside the client program; K4_TEST_GROUPING_MAIN=case runs a start per
# case again.
main_library_batch=${K4_MAIN_LIBRARY_BATCH_SIZE:-1}
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK4_TESTS=ON -DK4_BENCH=ON -DK4_WERROR=$werror -DK4_UNITY="$(unity main)" \
  -DK4_UNITY_LIBRARY_BATCH_SIZE="$main_library_batch" -DK4_TEST_OPTIMIZE="$test_optimize" \
  -DK4_TEST_GROUPING="${K4_TEST_GROUPING_MAIN:-program}" || exit 1
stage begin test-main
ctest --test-dir "$root/build" --output-on-failure --no-tests=error --timeout $test_timeout -j"$jobs"
rc=$?
stage end test-main
[ $rc -ne 0 ] && status=1
exit $status
