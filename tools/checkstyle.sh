#!/usr/bin/env bash
# Holds the sources to .clang-format and .clang-tidy, every finding an error:
#   tools/checkstyle.sh [BUILD_DIR] [JOBS]     (defaults: build/ci, the cores, at most 8)
# First clang-format (--dry-run -Werror) over every tracked .cpp and .h, then clang-tidy over
# every translation unit of ours in BUILD_DIR's compile_commands.json, JOBS at a time
# (run-clang-tidy). BUILD_DIR must be configured and built: the window's sources include headers
# the build generates. Debian 12's clang-format and clang-tidy (14) are the versions the
# configurations are written for; tools/setup.sh installs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/ci}"
jobs="${2:-$(nproc)}"
[ "$jobs" -le 8 ] || jobs=8
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' sources < <(git ls-files -z '*.cpp' '*.h')
else  # an unpacked copy without its history: the folders' own sources
  mapfile -d '' sources < <(find app bench cli pictures planning settings system tests window \
    -name '*.cpp' -print0 -o -name '*.h' -print0 2>/dev/null)
fi
echo "clang-format: ${#sources[@]} files" >&2
status=0
clang-format --dry-run -Werror "${sources[@]}" || status=$?

if [ ! -f "$build/compile_commands.json" ]; then
  echo "checkstyle: no $build/compile_commands.json; configure and build that tree first" >&2
  exit 1
fi
# Our sources only: the moc files the build generates sit in the build tree's *_autogen folders.
ours='^'"$root"'/(app|bench|cli|pictures|planning|settings|system|tests|tests/reference|window)/[^/]+\.cpp$'
echo "clang-tidy: $(grep -cE '"file": "'"$root"'/(app|bench|cli|pictures|planning|settings|system|tests|window)/' \
  "$build/compile_commands.json") translation units, $jobs at a time" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
tidy=0
run-clang-tidy -p "$build" -j "$jobs" -quiet "$ours" >"$log" 2>&1 || tidy=$?
# the findings with their source lines, without the per-file counts and run-clang-tidy's colours
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -v -E '^[0-9]+ warnings? (generated|treated as errors)\.$' || true
[ "$status" -eq 0 ] || echo "checkstyle: the layout differs from .clang-format (clang-format -i FILE)" >&2
[ "$tidy" -eq 0 ] || echo "checkstyle: clang-tidy's findings above break .clang-tidy's rules" >&2
[ "$status" -eq 0 ] && [ "$tidy" -eq 0 ]
