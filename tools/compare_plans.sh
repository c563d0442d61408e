#!/usr/bin/env bash
# The grid at resolutions 10 and 20 against the cover plan with the grid's spark count at 10 as
# its budget, on the pictures given: sparks, share covered and sparks reaching white, as the
# summaries say them.
#   tools/compare_plans.sh [-s SPOT] [-b BUILD_DIR] PICTURE...    (defaults: 400, build/ci)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
spot=400
build="$root/build/ci"
while getopts "s:b:" option; do
  case "$option" in
    s) spot="$OPTARG" ;;
    b) build="$OPTARG" ;;
    *) exit 64 ;;
  esac
done
shift $((OPTIND - 1))
cli="$build/cli/sparkburn-cli"
# sparks, covered share and white-reaching sparks of one run's summary
figures() {
  local summary
  summary="$("$cli" --spot "$spot" "$@" --output /dev/null 2>&1 >/dev/null)"
  local sparks covered white
  sparks="$(grep -oE '[0-9]+ sparks$' <<<"$summary" | head -1 | cut -d' ' -f1)"
  covered="$(grep -oE '^Covered [0-9.]+ %' <<<"$summary" | cut -d' ' -f2)"
  white="$(grep -oE '^Reaching white [0-9]+' <<<"$summary" | cut -d' ' -f3 || true)"
  echo "$sparks ${covered}% ${white:-0}"
}
printf '%-24s %-22s %-22s %-22s\n' "picture (spot $spot)" "grid 10: sparks % white" \
  "grid 20: sparks % white" "cover, grid 10's sparks"
for picture in "$@"; do
  read -r n10 c10 w10 <<<"$(figures --resolution 10 "$picture")"
  read -r n20 c20 w20 <<<"$(figures --resolution 20 "$picture")"
  read -r nc cc wc <<<"$(figures --plan cover --max-sparks "$n10" "$picture")"
  printf '%-24s %-22s %-22s %-22s\n' "$(basename "$picture")" "$n10 $c10 $w10" "$n20 $c20 $w20" \
    "$nc $cc $wc"
done
