#!/usr/bin/env bash
# Times sparkburn-cli against the plain-way sparkburn-cli-baseline on the example board with
# hyperfine, and reports the peak memory of each (GNU time's maximum resident set size) next to
# the budget: the decoded picture (4 bytes a pixel) + 1 byte per grid point + 64 MiB.
#   tools/measure.sh [BUILD_DIR] [RESOLUTION]     (defaults: build/release, 20)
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

hyperfine --warmup 2 --min-runs 10 --output=null \
  -n sparkburn-cli "$cli --resolution $resolution $board" \
  -n sparkburn-cli-baseline "$baseline --resolution $resolution $board"

peak_kib() {  # the command's maximum resident set size, KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
grid=$("$cli" --resolution "$resolution" "$board" 2>&1 >/dev/null |
       awk '/^Grid / {print $2 * $4}')
pixels=$(python3 -c "import struct; d=open('$board','rb').read(26); \
w,h=struct.unpack('<ii', d[18:26]); print(w*abs(h))")
budget=$(( (pixels * 4 + grid + 64 * 1024 * 1024) / 1024 ))
echo
echo "peak memory at resolution $resolution ($grid grid points, $pixels pixels):"
echo "  sparkburn-cli           $(peak_kib "$cli" --resolution "$resolution" "$board") KiB"
echo "  sparkburn-cli-baseline  $(peak_kib "$baseline" --resolution "$resolution" "$board") KiB"
echo "  budget                  $budget KiB"
