#!/usr/bin/env bash
# Sets up, then builds and runs every test through ctest in two builds: the ci preset (Release,
# warnings as errors, each benchmark once) and the asan preset (AddressSanitizer and UBSan with
# asserts on, where any finding fails its test). Arguments go to both ctest runs (e.g. -R Name).
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# At most 8 jobs: the development machine is shared; CI machines have fewer cores anyway.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
for preset in ci asan; do
  echo "== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs" "$@"
done
