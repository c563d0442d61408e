#!/usr/bin/env bash
# The --controller linuxcnc program of several boards and job parameters, run through LinuxCNC's
# own interpreter (rs274, package linuxcnc-uspace) in batch mode: no error, no warning, exit 0,
# and the canonical moves it prints are the program's moves, one plunge per spark, the deepest
# (highest, for a negative burn) plunge where the summary says.
#   linuxcnc_interpreter_test.sh CLI SOURCE_DIR WORK_DIR
# Exit status 77 is a skip (rs274 is not installed here), with the reason on standard output.
set -euo pipefail
export LC_ALL=C.UTF-8

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

cli=$1 source=$2 work=$3
command -v rs274 >/dev/null 2>&1 || skip "rs274 is not installed (package linuxcnc-uspace)"
mkdir -p "$work"

# name, picture, options
cases=(
  "pads_defaults|tests/data/pads.bmp|"
  "pads_fine_dense|tests/data/pads.bmp|--resolution 14 --density 2 --spot 250"
  "pads_climbing|tests/data/pads.bmp|--resolution 7 --burn -2000 --density 5 --spot 600"
  "pads_every_point_flat|tests/data/pads.bmp|--resolution 6 --density 1 --spot 0 --burn 0"
  "black_deep|tests/data/all_black.bmp|--resolution 40 --density 1 --burn 900000"
  "black_high|tests/data/all_black.bmp|--resolution 40 --density 1 --burn -900000"
  "board_dense|examples/board.bmp|--density 1"
  "pads_cover_and_rest|tests/data/pads.bmp|--plan cover --rest-spot 200 --rest-output @rest.ngc"
)

# rs274 over one program: exit 0, nothing on standard error but its "executing", the end reached.
run_clean() {
  local program=$1 name=$2 status=0
  rs274 -g "$program" >"$work/$name.canon" 2>"$work/$name.errors" || status=$?
  # rs274 says "executing" on standard error before it runs; anything else is a complaint
  complaints=$(grep -v '^executing$' "$work/$name.errors" || true)
  [[ $status -eq 0 && -z $complaints ]] ||
    fail "$name: rs274 exit $status: $complaints"
  grep -q 'PROGRAM_END()' "$work/$name.canon" || fail "$name: the program did not reach its end"
}

# The targets of the program's G1 moves, x y z, one a line, as the program gives them: the axes
# not named keep their value; G92 sets the position.
program_moves() {
  awk '{ sub(/\r$/, "") }
       $1 == "G92" && NF > 1 { for (i = 2; i <= NF; i++) p[substr($i, 1, 1)] = substr($i, 2) + 0 }
       $1 == "G1" { for (i = 2; i <= NF; i++) { a = substr($i, 1, 1); if (a ~ /[XYZ]/) p[a] = substr($i, 2) + 0 }
                    printf "%.4f %.4f %.4f\n", p["X"], p["Y"], p["Z"] }' "$1"
}

# The targets of the canonical STRAIGHT_FEED calls, x y z.
canonical_moves() {
  sed -n 's/.*STRAIGHT_FEED(\([^,]*\), *\([^,]*\), *\([^,]*\),.*/\1 \2 \3/p' "$1" |
    awk '{ printf "%.4f %.4f %.4f\n", $1, $2, $3 }'
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name picture options <<<"$entry"
  program=$work/$name.ngc
  options=${options//@/$work/$name.}  # a second program's file beside the first
  # shellcheck disable=SC2086  # the options are words
  "$cli" --controller linuxcnc $options --output "$program" "$source/$picture" 2>"$work/$name.summary" ||
    fail "$name: sparkburn-cli failed: $(cat "$work/$name.summary")"
  run_clean "$program" "$name"
  [[ ! -f $work/$name.rest.ngc ]] || run_clean "$work/$name.rest.ngc" "$name.rest"

  program_moves "$program" >"$work/$name.moves"
  canonical_moves "$work/$name.canon" >"$work/$name.canonmoves"
  cmp -s "$work/$name.moves" "$work/$name.canonmoves" ||
    fail "$name: the canonical moves differ from the program's:
$(diff "$work/$name.moves" "$work/$name.canonmoves" | head -8)"

  # After the header's lift every spark is a move in X and Y, a plunge and a lift.
  sparks=$(sed -n 's/^\(Grid .* points\|Plan cover\), \([0-9]*\) sparks$/\2/p' "$work/$name.summary")
  counted=$(sed -n 's/^(Sparks: \([0-9]*\))$/\1/p' "$program")
  plunges=$(awk 'NR > 1 && ($1 != x || $2 != y) { n++ } { x = $1; y = $2 } END { print n + 0 }' \
              "$work/$name.canonmoves")
  [[ -n $sparks && $sparks == "$counted" && $sparks == "$plunges" ]] ||
    fail "$name: $sparks sparks in the summary, $counted in the program, $plunges plunges"
  [[ $sparks -gt 0 ]] || fail "$name: no sparks to check"
  # the last plunge is the deepest (or highest) one; the summary names it
  last=$(tail -n 2 "$work/$name.canonmoves" | head -n 1 | awk '{ print $3 }')
  said=$(sed -n 's/^Z travel: .* \(to\|at\) Z\(-\{0,1\}[0-9.]*\):.*/\2/p' "$work/$name.summary")
  [[ -n $said ]] || fail "$name: the summary names no deepest plunge"
  awk -v a="$last" -v b="$said" 'BEGIN { exit !(a - b < 0.00005 && b - a < 0.00005) }' ||
    fail "$name: the last plunge goes to $last, the summary says $said"
  echo "$name: $sparks sparks, last plunge Z$last, rs274 clean"
done
