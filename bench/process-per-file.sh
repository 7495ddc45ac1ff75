#!/usr/bin/env bash
# One process per file, as a script's loop runs the program: 200 photo-like
# pictures of 128 × 128, each converted to 256 colours by a process of its
# own, against the same loop of the cheapest whole process that maps the
# source and puts a file of the output's size in place (build/bench/
# pirokel_floor); and the 4000 × 3000 photo to 256 colours against the floor.
# The loops take turns, run after run, with no display, in append mode over
# the previous run's outputs; the medians and quartiles are printed, per file
# for the loops.
#
#   bash bench/process-per-file.sh [-n RUNS] [-b OTHER_BUILD] [BUILD]
#
# -b adds the program of another build (one made from an earlier commit) to
# every row; for it, only its build/pirokel is copied.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=11
other=""
while getopts "n:b:" option; do
  case $option in
    n) runs=$OPTARG ;;
    b) other=$(realpath "$OPTARG") ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-build}")
files=200

work=$(mktemp -d "${TMPDIR:-/tmp}/pirokel-per-file.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/pirokel_make_pictures" "$work/pictures" "$files" 128 > /dev/null
small=("$work"/pictures/small/[0-9][0-9][0-9][0-9].bmp)
photo=$work/pictures/photo.bmp
floor=$build/bench/pirokel_floor

install_program() {  # NAME PROGRAM
  mkdir -p "$work/$1"
  cp "$2" "$work/$1/pirokel"
  printf '[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n' > "$work/$1/pirokel.ini"
}
install_program new "$build/pirokel"
[[ -n $other ]] && install_program old "$other/pirokel"

loop_program() {  # PROGRAM
  for source in "${small[@]}"; do "$1" "$source" > /dev/null; done
}
loop_floor() {
  for source in "${small[@]}"; do "$floor" $((54 + 1024 + 128 * 128)) "$source" "${source%.bmp}-floor256.bmp"; done
}
photo_program() { "$1" "$photo" > /dev/null; }
photo_floor() { "$floor" $((54 + 1024 + 4000 * 3000)) "$photo" "${photo%.bmp}-floor256.bmp"; }

seconds() {  # COMMAND...
  local start=$EPOCHREALTIME
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash -c "$(declare -f loop_program loop_floor photo_program photo_floor); $(declare -p small photo floor); $*"
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}
median() {  # SCALE
  sort -g | awk -v scale="$1" '{ v[NR] = $1 } END { printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) * 1000 / scale }'
}
# The spread of the runs: the lower and upper quartiles (nearest rank).
spread() {  # SCALE
  sort -g | awk -v scale="$1" '{ v[NR] = $1 } END { q1 = int((NR + 3) / 4); q3 = NR + 1 - q1;
    printf "%.2f-%.2f", v[q1] * 1000 / scale, v[q3] * 1000 / scale }'
}

# NAME SCALE then LABEL COMMAND pairs; the last command is the floor.
compare() {
  local name=$1 scale=$2; shift 2
  local -a labels=() commands=() times=() medians=() spreads=()
  while (($#)); do labels+=("$1"); commands+=("$2"); shift 2; done
  local count=${#commands[@]} round i
  for ((round = 0; round <= runs; ++round)); do
    for ((i = 0; i < count; ++i)); do
      t=$(seconds "${commands[i]}")
      ((round == 0)) || times[i]+="$t"$'\n'
    done
  done
  for ((i = 0; i < count; ++i)); do
    medians[i]=$(printf '%s' "${times[i]}" | median "$scale")
    spreads[i]=$(printf '%s' "${times[i]}" | spread "$scale")
  done
  printf '%-28s' "$name"
  for ((i = 0; i < count; ++i)); do
    printf '  %s %s ms [%s]' "${labels[i]}" "${medians[i]}" "${spreads[i]}"
    if ((i < count - 1)); then
      printf ' (%sx, +%s ms)' "$(echo "scale=2; ${medians[i]} / ${medians[count - 1]}" | bc -l)" \
        "$(echo "scale=2; ${medians[i]} - ${medians[count - 1]}" | bc -l)"
    fi
  done
  printf '\n'
}

echo "medians of $runs runs, in square brackets their quartiles; in round brackets the ratio to the floor and the time above it"
before_loop=() before_photo=()
[[ -n $other ]] && before_loop=(before "loop_program $work/old/pirokel") before_photo=(before "photo_program $work/old/pirokel")
compare "$files processes, per file" "$files" "${before_loop[@]}" program "loop_program $work/new/pirokel" floor loop_floor
compare "photo -> 256" 1 "${before_photo[@]}" program "photo_program $work/new/pirokel" floor photo_floor
