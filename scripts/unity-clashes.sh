#!/usr/bin/env bash
# unity-clashes.sh [DIR]: finds every name clash of the unity batches (cmake/Unity.cmake) at once.
# It configures a g++ tree in DIR (default build-unity) where every target is one batch (batch
# sizes of 10000), compiles it with -fsyntax-only (the compiler's front end alone: clashes are
# front-end errors), with `ninja -k 0` so one error stops nothing else, and prints the errors:
# "redefinition of", "conflicts with a previous declaration", "is ambiguous". Rename the
# clashing file-local name, or add its source to K4_UNITY_ALONE. The links of such a tree fail
# (its objects are empty); only the key tools that make the generated sources are built for real.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--compile" ]; then
  # The compiler launcher of that tree: a compile (-c ... -o OUT) becomes a syntax check that
  # leaves an empty OUT; the key tools and every other command run as given.
  shift; out=""; compile=0; prev=""
  for a in "$@"; do
    [ "$prev" = "-o" ] && out=$a
    [ "$a" = "-c" ] && compile=1
    prev=$a
  done
  case $out in *k4_keygen.dir/*|*k4_make_pack_hex.dir/*) exec "$@" ;; esac
  [ $compile = 1 ] && [ -n "$out" ] || exec "$@"
  "$@" -fsyntax-only || exit $?
  : > "$out"; exit 0
fi
dir=${1:-$root/build-unity}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DK4_UNITY=ON -DK4_UNITY_BATCH_SIZE=10000 \
    -DK4_UNITY_LIBRARY_BATCH_SIZE=10000 -DK4_BENCH=OFF -DK4_WERROR=ON > /dev/null || exit 1
  # Set after the first configure, so CMake's own compiler checks compile for real.
  cmake -B "$dir" "-DCMAKE_CXX_COMPILER_LAUNCHER=$root/scripts/unity-clashes.sh;--compile" > /dev/null || exit 1
fi
ninja -C "$dir" -k 0 -j"$(nproc)" > "$dir/clashes.log" 2>&1
# Batches that ninja never reached (they wait on a tool or a sample archive, whose empty links
# fail) are checked straight from the compile commands.
python3 - "$dir" <<'PY' | xargs -r -d '\n' -P "$(nproc)" -I{} bash -c '{}' >> "$dir/clashes.log" 2>&1
import json, os, re, shlex, sys
for e in json.load(open(os.path.join(sys.argv[1], "compile_commands.json"))):
    out = re.search(r" -o (\S+)", e["command"])
    if "/unity/" in e["file"] and out and not os.path.exists(os.path.join(e["directory"], out.group(1))):
        print("cd %s && %s" % (shlex.quote(e["directory"]), e["command"]))
PY
errors=$(grep -E "error:" "$dir/clashes.log" | grep -v -E "ld returned|mold:|collect2" | sort -u)
if [ -n "$errors" ]; then echo "$errors"; exit 1; fi
echo "no clashes (log: $dir/clashes.log)"
