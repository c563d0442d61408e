#!/usr/bin/env bash
# Sets up, builds and starts Sparkburn: the window when there is a display, otherwise the
# command-line generator on the example board.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target sparkburn sparkburn-cli
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/app/sparkburn "$@"
fi
echo "No display: running sparkburn-cli on examples/board.bmp" >&2
./build/release/cli/sparkburn-cli --output examples/board.nc --preview examples/board-preview.png examples/board.bmp
echo "Wrote $(pwd)/examples/board.nc and $(pwd)/examples/board-preview.png" >&2
