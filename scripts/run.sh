#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the bundled sample data (headless
# when there is no display: SDL's offscreen video, null audio, and 120 frames, then it ends).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
  export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
  [ ${#args[@]} -eq 0 ] && args=(--frames 120)
fi
# The client runs in the data folder: the packs under pack/, and its error log "syserr.txt"
# and settings "ruvak2.cfg" written there; the log is shown afterwards.
cd "$root/build/data"
rc=0
"$root/build/app/ruvak2" "${args[@]}" || rc=$?
[ -f syserr.txt ] && cat syserr.txt
echo "exit code $rc"
exit $rc
