# Sourced by the build and test scripts: `stage begin|end NAME` appends a time stamp to the file
# that K4_STAGE_LOG names (scripts/stages.sh reads it); without K4_STAGE_LOG it does nothing.
stage() { if [ -n "${K4_STAGE_LOG:-}" ]; then echo "$(date +%s.%N) $1 $2" >> "$K4_STAGE_LOG"; fi; }
