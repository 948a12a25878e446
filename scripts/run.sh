#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the bundled sample data (headless
# when there is no display: SDL's offscreen video, null audio, and 120 frames, then it ends).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
args=()
server=0
for a in "$@"; do
  if [ "$a" = "--with-test-server" ]; then server=1; else args+=("$a"); fi
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
  export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
  [ ${#args[@]} -eq 0 ] && args=(--frames 120)
fi
# The client runs in the data folder: the packs under pack/, and its error log "syserr.txt"
# and settings "ruvak2.cfg" written there; the log is shown afterwards.
cd "$root/build/data"
rc=0
if [ $server -eq 1 ]; then
  # The test server plays a fake account server (the build's account port) and a fake game
  # server through one login; the sample login module logs in and prints each step to Game.
  "$root/build/tools/testserver/k4_testserver" --login-flow "$root/build/keys/k4_pack.keys" > testserver.out 2>&1 &
  for _ in $(seq 100); do grep -q '^GAME ' testserver.out 2>/dev/null && break; sleep 0.05; done
  args+=(--test-server 127.0.0.1 "$(sed -n 's/^GAME //p' testserver.out)")
fi
"$root/build/app/ruvak2" "${args[@]}" | tee run.out || rc=${PIPESTATUS[0]}
[ -f syserr.txt ] && cat syserr.txt
# A run with a frame limit went through the login and the selection screen by itself and saved
# a picture of each.
grep -h " screen shot: " run.out 2>/dev/null | sed "s|: |: $PWD/|" || true
if [ $server -eq 1 ]; then wait; tail -1 testserver.out; fi
echo "exit code $rc"
exit $rc
