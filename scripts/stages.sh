#!/usr/bin/env bash
# stages.sh [--cores LIST] [--clone DIR] [--slowest N] [--cache DIR] [--rev REV]: runs the test
# command as CI does (a fresh clone of HEAD, or of REV; CI=true) on the cores LIST names (default 0,1: a two-core machine)
# and prints how long each stage took, where the build time went (the slowest steps of each
# tree's ninja log), the slowest tests (and cases, in a tree that runs its tests grouped) and
# the fuzz targets that took the most CPU time.
# --cache DIR runs with the compiler cache in DIR (an empty or new folder: a cold run; the folder
# of an earlier run: a warm one) and prints its hit rates for this run. stages.sh --report DIR
# prints the same for a clone that has run already.
# While it runs, the machine is sampled every 30 s (DIR/src/load.log): the report gives each
# stage's busy cores among those LIST names and among the others, and the load average, since a
# run on a shared machine shares memory bandwidth and may share its cores with unpinned work.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1; clone=""; report=""; slowest=12; cache=""; rev=""
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --clone) clone=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    --slowest) slowest=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --rev) rev=$2; shift 2 ;;
    *) echo "usage: stages.sh [--cores LIST] [--clone DIR] [--slowest N] [--cache DIR] [--rev REV] | --report DIR" >&2; exit 2 ;;
  esac
done

print_report() {
  local dir=$1 log=$1/stages.log
  [ -f "$log" ] || { echo "no stage log in $dir" >&2; return 1; }
  # The CPU column: user + system seconds of the stage's programs (stage.sh), and how many of the
  # cores the stage kept busy on average (cpu / seconds).
  # The machine's columns (load.log): the cores the run's cores were busy with anything (theirs
  # and unpinned work) and the other cores' busy cores, averaged over the stage, and the load.
  echo "stage                      seconds  minutes  cpu-seconds  cores-busy  run-cores-busy  other-cores-busy  load"
  awk 'FILENAME ~ /load\.log$/ { lt[++m] = $1; lr[m] = $2; lo[m] = $3; ll[m] = $4; next }
       $2 == "begin" { t[$3] = $1; c[$3] = $4; order[++n] = $3 }
       $2 == "end" && ($3 in t) { d[$3] = $1 - t[$3]; e[$3] = $1; if ($4 != "" && c[$3] != "") u[$3] = $4 - c[$3] }
       FNR == 1 && !(FILENAME ~ /load\.log$/) { first = $1 } { last = $1 }
       function machine(a, b,   j, k, r, o, l) { for (j = 1; j <= m; j++) if (lt[j] > a && lt[j] <= b + 30) { k++; r += lr[j]; o += lo[j]; l += ll[j] }
         return k ? sprintf(" %15.2f %17.2f %5.1f", r / k, o / k, l / k) : "" }
       END { for (i = 1; i <= n; i++) if (order[i] in d) {
               s = order[i]
               if (s in u) printf "%-26s %7.0f %8.1f %12.0f %11.2f%s\n", s, d[s], d[s] / 60, u[s], (d[s] > 0 ? u[s] / d[s] : 0), machine(t[s], e[s])
               else printf "%-26s %7.0f %8.1f %24s%s\n", s, d[s], d[s] / 60, "", machine(t[s], e[s]) }
             printf "%-26s %7.0f %8.1f %24s%s\n", "total", last - first, (last - first) / 60, "", machine(first, last) }' \
    $( [ -f "$dir/load.log" ] && echo "$dir/load.log" ) "$log"
  for tree in "$dir"/build*/; do
    [ -f "$tree/.ninja_log" ] || continue
    # A step with several outputs has a line for each (the same times and command hash): counted once.
    echo; echo "slowest steps of $(basename "$tree") (seconds; total of all steps):"
    awk -v n="$slowest" '!/^#/ && !seen[$1 " " $2 " " $3]++ { s = ($2 - $1) / 1000; sum += s; print s, $4 }
         END { printf "%.0f total\n", sum > "/dev/stderr" }' "$tree/.ninja_log" 2>&1 \
      | sort -rn | head -n $((slowest + 1)) | awk '{ printf "%8.1f  %s\n", $1, $2 }'
  done
  for tree in "$dir"/build*/; do
    local tests=$tree/Testing/Temporary/LastTest.log
    [ -f "$tests" ] || continue
    echo; echo "slowest tests of $(basename "$tree") (seconds):"
    awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } /^Test time = / { printf "%8.1f  %s\n", $4, name }' \
      "$tests" | sort -rn | head -n "$slowest"
    # A grouped tree's tests are shards of a program: its cases' own lines give their times.
    grep -q '^k4 case ' "$tests" || continue
    # Each case's line: "(S s, C CPU s)" (or "(S s)" from an older entry), C with the processes
    # the case waited for (the client program).
    echo; echo "cases of $(basename "$tree")'s grouped tests that took the most CPU (CPU seconds, seconds; total of all cases):"
    awk '/^k4 case (PASSED |SKIPPED|FAILED )/ && match($0, /[0-9.]+ s(, [0-9.]+ CPU s)?\)/) {
           n = split(substr($0, RSTART, RLENGTH), a, " "); c = n > 2 ? a[3] : 0; cpu += c; secs += a[1]; k++
           printf "%8.1f %8.1f  %s\n", c, a[1], $4 }
         END { printf "%8.1f %8.1f  total of %d cases\n", cpu, secs, k > "/dev/stderr" }' "$tests" 2>&1 | sort -rn | head -n $((slowest + 1))
  done
  # The fuzz stage's line per target (scripts/test.sh): its seconds and CPU seconds.
  local runlog=$dir/../run.log
  if [ -f "$runlog" ] && grep -q '^fuzz target .*CPU s)' "$runlog"; then
    echo; echo "slowest fuzz targets (CPU seconds, seconds; total of all targets):"
    awk '/^fuzz target .*CPU s\)/ && match($0, /[0-9.]+ s, [0-9.]+ CPU s\)/) {
           split(substr($0, RSTART, RLENGTH), a, " "); sub(/:$/, "", $3); cpu += a[3]; n++
           printf "%8.1f %8.1f  %s\n", a[3], a[1], $3 }
         END { printf "%8.1f total CPU seconds of %d targets\n", cpu, n > "/dev/stderr" }' "$runlog" 2>&1 \
      | sort -rn | head -n $((slowest + 1))
  fi
}

if [ -n "$report" ]; then print_report "$report"; exit $?; fi
[ -n "$clone" ] || clone=$(mktemp -d /tmp/k4-stages.XXXXXX)
git clone -q "$root" "$clone/src" || exit 1
[ -z "$rev" ] || git -C "$clone/src" checkout -q "$rev" || exit 1
if [ -n "$cache" ]; then
  mkdir -p "$cache"; export CCACHE_DIR=$(cd "$cache" && pwd); ccache -z > /dev/null
fi
# Every 30 s: the time, how many of the run's cores and of the other cores were busy over the
# interval (from /proc/stat), and the one-minute load average.
sample_load() {
  local prev cur
  prev=$(grep -E '^cpu[0-9]' /proc/stat)
  while sleep 30; do
    cur=$(grep -E '^cpu[0-9]' /proc/stat)
    paste <(echo "$prev") <(echo "$cur") | awk -v now="$(date +%s)" -v list="$cores" \
      -v load="$(cut -d' ' -f1 /proc/loadavg)" '
      BEGIN { n = split(list, parts, ","); for (i = 1; i <= n; i++) { if (split(parts[i], r, "-") == 2) for (c = r[1]; c <= r[2]; c++) mine[c] = 1; else mine[parts[i]] = 1 } }
      { half = NF / 2; all = 0; for (i = 2; i <= half; i++) all -= $i; for (i = half + 2; i <= NF; i++) all += $i
        idle = ($(half + 5) + $(half + 6)) - ($5 + $6); core = substr($1, 4) + 0
        if (all > 0) { if (core in mine) run += (all - idle) / all; else other += (all - idle) / all } }
      END { printf "%d %.2f %.2f %s\n", now, run, other, load }' >> "$clone/src/load.log"
    prev=$cur
  done
}
sample_load & sampler=$!
trap 'kill "$sampler" 2> /dev/null' EXIT
start=$(date +%s)
(cd "$clone/src" && taskset -c "$cores" env CI=true K4_STAGE_LOG="$clone/src/stages.log" \
   bash .ci/run > "$clone/run.log" 2>&1)
rc=$?
kill "$sampler" 2> /dev/null
echo "test command exit code $rc after $(( $(date +%s) - start )) s on cores $cores (log: $clone/run.log)"
print_report "$clone/src"
if [ -n "$cache" ]; then echo; echo "compiler cache $CCACHE_DIR, this run:"; ccache -s; fi
exit $rc
