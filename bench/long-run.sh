#!/usr/bin/env bash
# Times whole command-line runs of the program over many tiny pictures, so
# that the cost of one more log line shows: each count of 1 x 1 true-colour
# files is converted in one run, with the log strip shown (the dearer case).
# Adding a line must cost the same however long the log already is, so ten
# times the files may take at most twelve times as long.
#
#   bash bench/long-run.sh [program] [count...]
#
# program defaults to build/pirokel, the counts to 2000 and 20000. The run
# uses Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Exit
# status 1 when the last count takes more than 12 times per tenfold files.
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/pirokel}")
shift || true
counts=("$@")
((${#counts[@]})) || counts=(2000 20000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/program" "$work/pictures"
cp "$program" "$work/program/pirokel"
printf '[Option]\nTranscolor=0\nFileName=0\nFileInf=1\n' > "$work/program/pirokel.ini"

# One 58-byte picture: the two headers and one padded row of one pixel.
python3 - "$work/pictures/p.bmp" <<'EOF'
import struct, sys
row = bytes([40, 80, 120, 0])
info = struct.pack('<IiiHHIIiiII', 40, 1, 1, 1, 24, 0, len(row), 2835, 2835, 0, 0)
header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(row), 0, 0, 14 + len(info))
open(sys.argv[1], 'wb').write(header + info + row)
EOF

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
declare -A seconds
for count in "${counts[@]}"; do
  rm -f "$work/pictures"/q*.bmp
  names=()
  for ((i = 0; i < count; ++i)); do
    names+=("q$i.bmp")
  done
  (cd "$work/pictures" && for name in "${names[@]}"; do ln p.bmp "$name"; done)
  start=$(date +%s.%N)
  (cd "$work/pictures" && "$work/program/pirokel" "${names[@]}" > /dev/null 2>&1)
  end=$(date +%s.%N)
  seconds[$count]=$(echo "$end - $start" | bc -l)
  printf '%6d files: %7.2f s\n' "$count" "${seconds[$count]}"
done

if ((${#counts[@]} >= 2)); then
  first=${counts[0]} last=${counts[-1]}
  ratio=$(echo "${seconds[$last]} / ${seconds[$first]}" | bc -l)
  allowed=$(echo "1.2 * $last / $first" | bc -l)
  printf 'time(%d) / time(%d) = %.1f (at most %.1f)\n' "$last" "$first" "$ratio" "$allowed"
  (($(echo "$ratio <= $allowed" | bc -l))) || exit 1
fi
