#!/usr/bin/env bash
# Installs what is missing, builds what the run needs (the client, the sample data with the tools
# that write it, and with --with-test-server the test server; no tests, no benchmarks) and runs
# the client on the bundled sample data (headless when there is no display: SDL's offscreen
# video, null audio, 200 frames (900 with the test server, 6000 in the world's run), then it
# ends). Each step prints its name as it starts and its time as it ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "run.sh: $*"; }
step_name=""; step_start=0; run_start=$(date +%s.%N)
seconds_since() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }
step() {
  [ -n "$step_name" ] && say "$step_name: done in $(seconds_since "$step_start") s"
  step_name=$1; step_start=$(date +%s.%N)
  [ -n "$step_name" ] && say "$step_name..."
  return 0
}
# wait_for_line FILE PATTERN WHAT: waits (up to a minute) for a program's line that names its port.
wait_for_line() {
  for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  say "$3 did not start:"; cat "$1" 2>/dev/null; exit 1
}
args=()
server=0
# The test server's game scenario (tools/testserver/scenarios/NAME.scenario): "--game-scenario
# game_quests" plays the quests instead of the game world, "--game-scenario sample_guild" the
# guild (the guild window, the mark upload and download, "guild-*.jpg"). Without it the run plays
# the sample's world ("sample_world": the channels, the login, the selection with a character
# created and deleted, the game, the way back to the selection).
scenario=sample_world
next_scenario=0
for a in "$@"; do
  if [ $next_scenario -eq 1 ]; then scenario=$a; next_scenario=0
  elif [ "$a" = "--with-test-server" ]; then server=1
  elif [ "$a" = "--game-scenario" ]; then next_scenario=1
  else args+=("$a"); fi
done
case "$scenario" in
  ""|*[!A-Za-z0-9_]*) echo "run.sh: --game-scenario takes a scenario name (letters, digits, _)"; exit 2 ;;
esac
if [ ! -f "$root/tools/testserver/scenarios/$scenario.scenario" ]; then
  echo "run.sh: no test server scenario \"$scenario\" (tools/testserver/scenarios/)"; exit 2
fi
step "installing what is missing"
"$root/scripts/install-deps.sh"
# A tree that scripts/test.sh configured (with its tests) builds the same targets.
targets="ruvak2 k4_data"
what="the client and the sample data"
[ $server -eq 1 ] && { targets+=" k4_testserver_program"; what+=" and the test server"; }
step "building $what (build/)"
K4_KEEP_CONFIGURATION=1 K4_BUILD_TARGETS="$targets" \
  "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK4_TESTS=OFF -DK4_BENCH=OFF
step ""
headless=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  export K4_HEADLESS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
  export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
  # The frame clock: every frame moves the game's clocks on by 16 ms, so that each picture shows
  # what the same frame of the tests' runs shows, however slow the machine draws (chat lines fade,
  # letters appear and characters walk by frames, not by the wall clock).
  export K4_FIXED_FRAME_MS=16
  # The desktop run (the web page) takes longer than its first frames to load its page.
  if [ ${#args[@]} -eq 0 ]; then
    # The plain run shows the dialog of the packs over the game frame after the map's picture.
    # The world's run ends itself once back in the selection; the frame limit only bounds it.
    if [ $server -eq 1 ] && [ "$scenario" = sample_world ]; then args=(--frames 6000)
    elif [ $server -eq 1 ]; then args=(--frames 900); else args=(--frames 200 --quest-dialog); fi
  fi
fi
# The client runs in the data folder: the packs under pack/, and its error log "syserr.txt"
# and settings "ruvak2.cfg" written there; the log is shown afterwards.
cd "$root/build/data"
rc=0
if [ $server -eq 1 ]; then
  # The test server plays a fake account server (the build's account port) and a fake game
  # server through one login, then the game world ("game_world": the characters, the mini-map's
  # marks, server commands; "game_quests": the quest list and a dialog the sample answers); the
  # sample screens log in, print the game window's calls, save the game's picture when the server
  # asks and leave, and the server's "quit" ends the client.
  # Headless, the test server keeps in step with the client's frames (a local socket both are
  # given), so each answer reaches the same frame in every run and the pictures are the tests';
  # it ends a headless run after 4 minutes, and never a person's game on a display.
  # With a display the server is there for a person (--person): it refuses a wrong login as a
  # real server does and serves the next, answers the person's steps in any order and serves
  # until its input (a pipe this script holds) closes after the client ended, then prints what
  # was played ("PLAYED ...").
  lockstep=(); limit=0; person=(); person_in=/dev/null
  if [ $headless -eq 1 ]; then
    rm -f frames.sock frames_chat.sock
    lockstep=(env K4_FRAME_LOCKSTEP="$PWD/frames.sock"); limit=240000
  else
    person=(--person); person_in="$PWD/testserver.in"
    rm -f "$person_in"; mkfifo "$person_in"
  fi
  step "starting the test server (scenario $scenario)"
  ${lockstep[@]+"${lockstep[@]}"} "$root/build/tools/testserver/k4_testserver" --login-flow "$root/build/keys/k4_pack.keys" \
    --game-scenario "$root/tools/testserver/scenarios/$scenario.scenario" --timeout-ms $limit ${person[@]+"${person[@]}"} \
    < "$person_in" > testserver.out 2>&1 &
  [ $headless -eq 0 ] && exec 8> "$person_in"
  wait_for_line testserver.out '^MARK ' "the test server"
  args+=(--test-server 127.0.0.1 "$(sed -n 's/^GAME //p' testserver.out)" --mark-port "$(sed -n 's/^MARK //p' testserver.out)")
  # The world's status server: the login screen lists its channels, each a game port.
  if grep -q '^STATUS ' testserver.out; then
    args+=(--status-port "$(sed -n 's/^STATUS //p' testserver.out)" --channel-ports $(sed -n 's/^CHANNELS //p' testserver.out))
  fi
fi

# --- the desktop: the news page and the map's notification (with the test server) ---------------
# The test server also serves the sample pages (data/web) and plays the notification service on
# a session bus of this run's own (no service files: nothing else starts on it, and nothing
# reaches the desktop's own notifications); both end with the run, by their process ids.
client=("$root/build/app/ruvak2")
desk_pids=()
desk_dir=""
desk_stop() {
  exec 9>&- 2>/dev/null || true
  for pid in "${desk_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${desk_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "$desk_dir" ] && rm -rf "$desk_dir"
  desk_pids=()
}
if [ $server -eq 1 ]; then
  trap desk_stop EXIT
  step "starting the news page server, a session bus and the notification service"
  desk_dir=$(mktemp -d "${TMPDIR:-/tmp}/k4run.XXXXXX")
  rm -f web-*.png
  "$root/build/tools/testserver/k4_testserver" --pages "$root/data/web" > pages.out 2>&1 &
  desk_pids+=($!)
  wait_for_line pages.out '^PAGES ' "the news page server"
  cat > "$desk_dir/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$desk_dir</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
  dbus-daemon --config-file="$desk_dir/session.conf" --nofork --print-address=1 > "$desk_dir/address" 2>/dev/null &
  desk_pids+=($!)
  wait_for_line "$desk_dir/address" . "the session bus"
  export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$desk_dir/address")"
  # This bus has no accessibility service for the page's toolkit to look for.
  export NO_AT_BRIDGE=1
  # The service clicks every notification at once; it runs while its input (a pipe) is open.
  mkfifo "$desk_dir/service.in"
  "$root/build/tools/testserver/k4_testserver" --notifications click < "$desk_dir/service.in" > notifications.out 2>&1 &
  desk_pids+=($!)
  exec 9> "$desk_dir/service.in"
  wait_for_line notifications.out '^READY' "the notification service"
  args+=(--news-page "$(sed -n 's/^PAGES //p' pages.out)/news.html" --map-notification)
  if [ $headless -eq 1 ]; then
    # No display: a virtual one of xvfb-run's, and the page's picture saved beside the client.
    export SDL_VIDEODRIVER=x11 K4_WEB_SNAPSHOT_DIR="$PWD"
    client=(xvfb-run -a -s "-screen 0 1280x1024x24" "${client[@]}")
  fi
elif [ $headless -eq 1 ]; then
  say "headless run on the offscreen driver; the login screen's news page comes with --with-test-server (on a virtual display)"
fi
# --- end of the desktop part -----------------------------------------------------------------------

step "running the client"
say "build/app/ruvak2 ${args[*]}"
${lockstep[@]+"${lockstep[@]}"} "${client[@]}" "${args[@]}" | tee run.out || rc=${PIPESTATUS[0]}
step ""
if [ -s syserr.txt ]; then say "the client's error log, build/data/syserr.txt:"; cat syserr.txt; fi
# A run with a frame limit went through the login and the selection screen by itself and saved
# a picture of each and of the map with its characters ...
grep -h " screen shot: " run.out 2>/dev/null | sed "s|: |: $PWD/|" || true
# ... and on the map pointed at a wolf: the VID the game picked and the actor line.
grep -h "^characters: picked VID " run.out 2>/dev/null || true
if [ $server -eq 1 ]; then
  # The news page's pictures (a virtual display's run) and what the notification service saw.
  for f in web-*.png; do [ -f "$f" ] && echo "web page picture: $PWD/$f"; done
  grep -h '^NOTIFY \|^CLICK ' notifications.out 2>/dev/null || true
  desk_stop
  trap - EXIT
  [ $headless -eq 0 ] && exec 8>&-
  wait; tail -1 testserver.out
  # Then the chat ("sample_chat"): a second login, the server's lines, a bubble over a player and
  # a whisper; the sample says a line and answers the whisper (the server checks both), saves
  # "chat-*.jpg" and leaves.
  if [ $rc -eq 0 ] && [ "$scenario" != sample_world ]; then
    step "starting the test server (scenario sample_chat)"
    chat_lockstep=(); [ $headless -eq 1 ] && chat_lockstep=(env K4_FRAME_LOCKSTEP="$PWD/frames_chat.sock")
    [ $headless -eq 0 ] && { rm -f "$person_in"; mkfifo "$person_in"; }
    ${chat_lockstep[@]+"${chat_lockstep[@]}"} "$root/build/tools/testserver/k4_testserver" --login-flow "$root/build/keys/k4_pack.keys" \
      --game-scenario "$root/tools/testserver/scenarios/sample_chat.scenario" --timeout-ms $limit ${person[@]+"${person[@]}"} \
      < "$person_in" > testserver_chat.out 2>&1 &
    [ $headless -eq 0 ] && exec 8> "$person_in"
    wait_for_line testserver_chat.out '^MARK ' "the test server"
    chat_args=(--test-server 127.0.0.1 "$(sed -n 's/^GAME //p' testserver_chat.out)")
    chat_client=("$root/build/app/ruvak2")
    if [ $headless -eq 1 ]; then
      chat_args=(--frames 900 "${chat_args[@]}")
      chat_client=(env SDL_VIDEODRIVER=offscreen "${chat_client[@]}")
    fi
    step "running the client again (the chat)"
    ${chat_lockstep[@]+"${chat_lockstep[@]}"} "${chat_client[@]}" "${chat_args[@]}" | tee run_chat.out || rc=${PIPESTATUS[0]}
    step ""
    grep -h "^chat screen shot: " run_chat.out 2>/dev/null | sed "s|: |: $PWD/|" || true
    [ $headless -eq 0 ] && exec 8>&-
    wait; tail -1 testserver_chat.out
  fi
fi
if grep -qh " screen shot: \|^web page picture: " run.out run_chat.out 2>/dev/null; then
  say "the pictures are in $PWD (each named above)"
fi
say "all in $(seconds_since "$run_start") s"
echo "exit code $rc"
exit $rc
