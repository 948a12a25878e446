# Sourced by the build and test scripts: `stage begin|end NAME` appends a time stamp to the file
# that K4_STAGE_LOG names (scripts/stages.sh reads it), with the CPU seconds (user + system) that
# the calling shell's finished children have used so far, so a stage's CPU time is the difference
# between its two lines; without K4_STAGE_LOG it does nothing.
stage() {
  if [ -n "${K4_STAGE_LOG:-}" ]; then
    local cpu
    times > "$K4_STAGE_LOG.times"
    cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%.2f", t }' "$K4_STAGE_LOG.times")
    rm -f "$K4_STAGE_LOG.times"
    echo "$(date +%s.%N) $1 $2 $cpu" >> "$K4_STAGE_LOG"
  fi
}
