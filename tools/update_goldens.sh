#!/usr/bin/env bash
# Rewrites every expected output of tests/data/goldens.txt with the current sparkburn-cli (the
# program, standard error, the exit status and the files asked for), checks each program of a
# run that succeeded against the plain-way sparkburn-cli-baseline when that is built, and shows
# what changed. Review the diff before committing it; the test compares pictures by their pixels,
# so a picture that shows as changed with the same pixels may be left out of the commit.
#   tools/update_goldens.sh [BUILD_DIR]     (default: build/dev)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"  # absolute: each case runs in a folder of its own
cmake --build "$build" --target sparkburn-cli >/dev/null
cli="$build/cli/sparkburn-cli"
[[ -x "$cli" ]] || { echo "no sparkburn-cli in $build" >&2; exit 1; }
baseline="$build/bench/sparkburn-cli-baseline"
cmake --build "$build" --target sparkburn-cli-baseline >/dev/null 2>&1 || baseline=""
[[ -n "$baseline" && -x "$baseline" ]] || baseline=""
[[ -n "$baseline" ]] || echo "no sparkburn-cli-baseline in $build: the programs are not checked" >&2
data="$root/tests/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# The options the baseline takes, as its argument words; empty when the case has another option,
# which the baseline cannot follow.
baseline_options() {
  local words=("$@") kept=() i
  for ((i = 0; i < ${#words[@]}; i++)); do
    case "${words[i]}" in
      --resolution | --burn | --spot | --density) kept+=("${words[i]}" "${words[i + 1]}"); ((++i)) ;;
      --preview | --uncovered) ((++i)) ;;  # pictures only
      *) return 1 ;;
    esac
  done
  ((${#kept[@]} == 0)) || printf '%s\n' "${kept[@]}"
}

while read -r name picture rest; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  read -r -a words <<<"$rest"
  options=() files=()
  for word in "${words[@]}"; do
    if [[ "$word" == @* ]]; then
      files+=("${word#@}")
      options+=("${word#@}")
    else
      options+=("$word")
    fi
  done
  dir="$work/$name"
  mkdir "$dir"
  [[ -e "$data/$picture" ]] && cp "$data/$picture" "$dir/"
  dir="$(cd "$dir" && pwd -P)"
  code=0
  (cd "$dir" && "$cli" "${options[@]}" "$picture" >"$data/$name.nc" 2>"$dir/.stderr") || code=$?
  echo "$code" >"$data/$name.status"
  sed "s|$dir|<dir>|g" "$dir/.stderr" >"$data/$name.stderr"
  for file in "${files[@]}"; do
    if [[ -e "$dir/$file" ]]; then
      cp "$dir/$file" "$data/$name-$file"
    else
      echo "$name: the run wrote no $file" >&2
      rm -f "$data/$name-$file"
      status=1
    fi
  done
  [[ -n "$baseline" && "$code" == 0 ]] || continue
  if ! plain_words="$(baseline_options "${words[@]}")"; then
    echo "$name: an option the baseline does not take; its program is not checked" >&2
    continue
  fi
  plain=()
  [[ -z "$plain_words" ]] || mapfile -t plain <<<"$plain_words"
  if ! "$baseline" "${plain[@]}" "$dir/$picture" | cmp -s - "$data/$name.nc"; then
    echo "$name: sparkburn-cli and the baseline disagree" >&2
    status=1
  fi
done <"$data/goldens.txt"
git -C "$root" status --short -- tests/data
git -C "$root" diff --stat -- tests/data
exit $status
