#!/usr/bin/env bash
# Rewrites the expected programs of tests/data/goldens.txt with the current sparkburn-cli, checks
# them against the plain-way sparkburn-cli-baseline when that is built, and shows what changed.
# Review the diff before committing it.
#   tools/update_goldens.sh [BUILD_DIR]     (default: build/dev)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
cmake --build "$build" --target sparkburn-cli >/dev/null
cli="$build/cli/sparkburn-cli"
baseline="$build/bench/sparkburn-cli-baseline"
cmake --build "$build" --target sparkburn-cli-baseline >/dev/null 2>&1 || baseline=""
data="$root/tests/data"
status=0
while read -r name picture options; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  # shellcheck disable=SC2086  # the options are words
  "$cli" $options --output "$data/$name.nc" "$data/$picture" 2>/dev/null
  if [[ -n "$baseline" && -x "$baseline" ]]; then
    # shellcheck disable=SC2086
    if ! "$baseline" $options "$data/$picture" | cmp -s - "$data/$name.nc"; then
      echo "$name: sparkburn-cli and the baseline disagree" >&2
      status=1
    fi
  fi
done < "$data/goldens.txt"
git -C "$root" status --short -- tests/data
git -C "$root" diff --stat -- tests/data
exit $status
