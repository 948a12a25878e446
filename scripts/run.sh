#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client on the bundled sample data
# (headless when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
fi
# The client program with its window does not exist yet: the headless script host starts the
# client's script side on the sample packs and runs their main script "system".
# Its error and message-box output goes to "syserr.txt" in the data folder, shown afterwards.
cd "$root/build/data"
rc=0
"$root/build/tools/scripthost/k4_scripthost" "$@" || rc=$?
[ -f syserr.txt ] && cat syserr.txt
echo "exit code $rc"
exit $rc
