#!/usr/bin/env bash
# Whole processes side by side, over the same generated pictures, in append
# mode replacing the previous run's output (as a user's second run does):
#
#   - the photo (4000 × 3000) to 256 and to 16 colours, the 200-colour picture
#     to 256 and the 8-bit picture to 16, each against the cheapest whole
#     process that maps its source, sums it and puts a file of the output's
#     size in place (build/bench/pirokel_floor);
#   - 1000 photo-like pictures of 128 × 128 in one run, against a Pillow loop in
#     one process (FASTOCTREE, no dither, saved as BMP) and against the floor.
#
# The commands of a row take turns, run after run; the medians and the ratio
# of the medians are printed. Every run has no display, as on a server.
#
#   bash bench/compare-peers.sh [-n RUNS] [-b OTHER_BUILD] [BUILD]
#
# BUILD defaults to build/; -b adds the program of another build (for example
# one made from an earlier commit) to every row. Needs python3-pil.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/pirokel-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/pirokel_make_pictures" "$work/pictures" 1000 128
pictures=$work/pictures
small=("$pictures"/small/[0-9][0-9][0-9][0-9].bmp)

# A copy of a program with a settings file of its own beside it: the colour
# count appended to the output's name, and the given target of true colour.
install_program() {  # NAME BUILD TRANSCOLOR
  mkdir -p "$work/$1"
  cp "$2/pirokel" "$work/$1/pirokel"
  printf '[Option]\nTranscolor=%s\nFileName=0\nFileInf=0\n' "$3" > "$work/$1/pirokel.ini"
}
install_program new256 "$build" 0
install_program new16 "$build" 1
if [[ -n $other ]]; then
  install_program old256 "$other" 0
  install_program old16 "$other" 1
fi

cat > "$work/pillow.py" <<'PYTHON'
import sys
from PIL import Image
for path in sys.argv[1:]:
    with Image.open(path) as picture:
        reduced = picture.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
        reduced.save(path[:-4] + "256.bmp", "BMP")
PYTHON

# Wall seconds of one run, to the microsecond.
run_once() {
  local start=$EPOCHREALTIME
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) * 1000 }'; }

# NAME then LABEL COMMAND pairs, each COMMAND one string of words split at
# blanks (the folder of the pictures has none); prints the median of each and
# its ratio to the last one's (the floor or the peer).
compare() {
  local name=$1; shift
  local -a labels=() commands=() times=() medians=()
  while (($#)); do labels+=("$1"); commands+=("$2"); shift 2; done
  local count=${#commands[@]} round i t
  for ((round = 0; round <= runs; ++round)); do  # round 0 warms the caches up
    for ((i = 0; i < count; ++i)); do
      read -r -a argv <<< "${commands[i]}"
      t=$(run_once "${argv[@]}")
      ((round == 0)) || times[i]+="$t"$'\n'
    done
  done
  for ((i = 0; i < count; ++i)); do medians[i]=$(printf '%s' "${times[i]}" | median); done
  printf '%-24s' "$name"
  for ((i = 0; i < count; ++i)); do
    printf '  %s %s ms' "${labels[i]}" "${medians[i]}"
    ((i == count - 1)) || printf ' (%sx)' "$(echo "scale=2; ${medians[i]} / ${medians[count - 1]}" | bc -l)"
  done
  printf '\n'
}

floor=$build/bench/pirokel_floor
eight=$((54 + 1024 + 4000 * 3000))
four=$((54 + 64 + 2000 * 3000))
smallEight=$((54 + 1024 + 128 * 128))
floorSmall=()
for source in "${small[@]}"; do floorSmall+=("$source" "${source%.bmp}-floor256.bmp"); done

# NAME PROGRAM (new256 or new16) PATHS FLOOR_OR_PEER_LABEL FLOOR_OR_PEER_COMMAND
row() {
  local -a before=()
  [[ -n $other ]] && before=(before "$work/${2/new/old}/pirokel $3")
  compare "$1" "${before[@]}" program "$work/$2/pirokel $3" "$4" "$5"
}

photo=$pictures/photo.bmp colours=$pictures/colours200.bmp indexed=$pictures/indexed.bmp
echo "medians of $runs runs; each row's commands take turns; in brackets the ratio to the row's last command"
row "photo -> 256" new256 "$photo" floor "$floor $eight $photo ${photo%.bmp}-floor256.bmp"
row "photo -> 16" new16 "$photo" floor "$floor $four $photo ${photo%.bmp}-floor16.bmp"
row "200 colours -> 256" new256 "$colours" floor "$floor $eight $colours ${colours%.bmp}-floor256.bmp"
row "8-bit -> 16" new16 "$indexed" floor "$floor $four $indexed ${indexed%.bmp}-floor16.bmp"
row "1000 small -> 256" new256 "${small[*]}" floor "$floor $smallEight ${floorSmall[*]}"
row "1000 small -> 256" new256 "${small[*]}" pillow "/usr/bin/python3 $work/pillow.py ${small[*]}"
