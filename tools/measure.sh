#!/usr/bin/env bash
# Times sparkburn-cli against the plain-way sparkburn-cli-baseline on the example board with
# hyperfine, and reports the peak memory of each (GNU time's maximum resident set size).
#   tools/measure.sh [BUILD_DIR] [RESOLUTION]     (defaults: build/release, 20)
# The run on all the cores this process may use and on 1, 2, 4 and 8 jobs; BEFORE=<program>
# adds another build of sparkburn-cli to the same hyperfine run.
# Figures depend on the machine and its load; run it on an idle machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
resolution="${2:-20}"
board="$root/examples/board.bmp"
cli="$build/cli/sparkburn-cli"
baseline="$build/bench/sparkburn-cli-baseline"
cmake --build "$build" --target sparkburn-cli sparkburn-cli-baseline -j"$(nproc)" >/dev/null

if ! cmp -s <("$cli" --resolution "$resolution" "$board" 2>/dev/null) \
            <("$baseline" --resolution "$resolution" "$board"); then
  echo "sparkburn-cli and the baseline write different programs" >&2
  exit 1
fi

commands=(-n sparkburn-cli "$cli --resolution $resolution $board")
for jobs in 1 2 4 8; do
  commands+=(-n "jobs $jobs" "$cli --jobs $jobs --resolution $resolution $board")
done
[ -z "${BEFORE:-}" ] || commands+=(-n before "$BEFORE --resolution $resolution $board")
commands+=(-n sparkburn-cli-baseline "$baseline --resolution $resolution $board")
hyperfine -N --warmup 3 --min-runs 20 --output=null "${commands[@]}"

peak_kib() {  # the command's maximum resident set size, KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
echo
echo "peak memory at resolution $resolution:"
echo "  sparkburn-cli           $(peak_kib "$cli" --resolution "$resolution" "$board") KiB"
echo "  sparkburn-cli-baseline  $(peak_kib "$baseline" --resolution "$resolution" "$board") KiB"
