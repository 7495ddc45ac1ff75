#!/usr/bin/env bash
# The quality modes' conversions by the Windows build of pirokel_quality_tool
# under Wine and by the Linux one, over the same files: every output must be
# byte-identical (the palettes and the dithering are integer arithmetic).
set -euo pipefail
windows_tool=$(realpath "$1")
linux_tool=$(realpath -m "$2")
corpus=$3

if [[ ! -x "$linux_tool" ]]; then
  echo "the Linux tool $linux_tool is missing: build the Linux tree with -DPIROKEL_BUILD_BENCHMARKS=ON" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos" "$work/inputs" "$work/linux" "$work/windows"
python3 "$(dirname "$0")/make-photos.py" "$work/photos"
cp "$corpus"/g/rgb24.bmp "$corpus"/g/pal8.bmp "$work/photos"/
# Plain names, relative to the folder both tools run in: what is compared is
# the conversion, not how a name reaches the program.
number=0
for photo in "$work/photos"/*.bmp; do
  cp "$photo" "$work/inputs/picture$number.bmp"
  number=$((number + 1))
done
cd "$work"

compared=0
failed=0
for input in inputs/*.bmp; do
  name=$(basename "$input" .bmp)
  bits=$(od -An -tu2 -j28 -N2 "$input" | tr -d ' ')
  colour_counts=(256 16)
  [[ $bits == 8 ]] && colour_counts=(16)
  for colours in "${colour_counts[@]}"; do
    # With one thread (the last word), error diffusion walks the bands side by
    # side; with one a core, a large picture's bands one by one.
    for mode in "quality none" "quality diffusion" "quality diffusion 1" "quality ordered" "design diffusion" "design ordered"; do
      output="$name-$colours-${mode// /-}.bmp"
      "$linux_tool" "$input" "linux/$output" "$colours" $mode > /dev/null
      wine "$windows_tool" "$input" "windows/$output" "$colours" $mode > /dev/null 2>&1
      if ! cmp -s "linux/$output" "windows/$output"; then
        echo "$output: the Windows file differs from the Linux file"
        failed=1
      fi
      compared=$((compared + 1))
    done
  done
done
echo "$compared conversions compared"
exit $failed
