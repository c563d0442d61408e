#!/usr/bin/env bash
# Sets up, then builds and runs every test through ctest in three builds: the ci preset (Release,
# warnings as errors, each benchmark once), the asan preset (AddressSanitizer and UBSan with
# asserts on, where any finding fails its test) and the tsan preset (ThreadSanitizer on the tests
# that run the stages on several threads); after the ci tests, tools/checkstyle.sh holds the
# sources to .clang-format and .clang-tidy, every finding an error. Arguments go to every ctest run
# (e.g. -R Name). Then the fuzz preset (clang, libFuzzer) is built and its decoder target fuzzed
# briefly from the test pictures, so that build cannot rot; SPARKBURN_FUZZ_SECONDS sets how long
# (0 skips the run).
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# At most 8 jobs: the development machine is shared; CI machines have fewer cores anyway.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
for preset in ci asan tsan; do
  echo "== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs" "$@"
  if [ "$preset" = ci ]; then
    # the layout and the rules of the sources, over the ci build's compile_commands.json
    echo "== style" >&2
    tools/checkstyle.sh build/ci "$jobs"
  fi
done

echo "== fuzz" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
seconds=${SPARKBURN_FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  cp tests/data/*.bmp "$corpus"/
  # Any crash or sanitizer finding ends libFuzzer with a non-zero status, and so this script.
  build/fuzz/tests/fuzz_bmpdecoder -max_total_time="$seconds" -print_final_stats=1 "$corpus" \
    2>&1 | tail -n 12
fi
