#!/usr/bin/env bash
# soak.sh [FRAMES [INTERVAL]]: runs the built client headless on a copy of the sample data for
# FRAMES frames (default 30000) on the fixed frame clock in a 400 x 300 window (llvmpipe's fill
# is most of a frame), with the heap trace every INTERVAL drawn frames (default 500), and prints
# the C heap's allocated bytes and the resident set of each traced frame with the change since
# the one before, then the largest steps. A run by hand: it needs a built tree in build/
# (scripts/build.sh build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-30000}
interval=${2:-500}
work=$(mktemp -d "${TMPDIR:-/tmp}/k4soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$root/build/data/." "$work/"
cd "$work"
printf "WIDTH\t\t\t\t\t\t${K4_SOAK_WIDTH:-400}\nHEIGHT\t\t\t\t\t\t${K4_SOAK_HEIGHT:-300}\n" > ruvak2.cfg
export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
export K4_FIXED_FRAME_MS=16 K4_HEAP_TRACE="$interval"
rc=0
"$root/build/app/ruvak2" --frames "$frames" > run.out 2>&1 || rc=$?	# the log goes to syserr.txt
# A run stopped before its first traced frame has no heap lines: the table is empty, the exit code still printed.
{ grep -a '^heap: ' syserr.txt || echo "no heap lines (stopped before frame $interval)" >&2; } | awk '
  { f = $3; sub(":", "", f); a = $5; sub(",", "", a); r = $9;
    if (n++) { da = a - pa; dr = r - pr; printf "frame %6d  allocated %10d (%+9d)  resident %10d (%+9d)\n", f, a, da, r, dr;
               steps[n] = sprintf("%+9d resident, %+9d allocated between frames %d and %d", dr, da, pf, f); step[n] = dr }
    else printf "frame %6d  allocated %10d  resident %10d\n", f, a, r;
    pa = a; pr = r; pf = f }
  END { if (n > 1) { printf "largest resident steps:\n"; for (k = 0; k < 5; ++k) { best = 0; for (i in step) if (best == 0 || step[i] > step[best]) best = i;
          if (best == 0) break; print "  " steps[best]; delete step[best] } } }'
grep -av '^heap: ' syserr.txt | tail -5 || true
echo "exit code $rc"
exit $rc
