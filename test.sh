#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)" "$@"
