#!/usr/bin/env bash
# The same conversions with the Windows program under Wine and with the Linux
# program, in one run each over the same files in the same order (the
# workspace carries palettes from file to file), for the design's three sets of
# options and for each palette and dithering of the quality modes.
# Every file left in the two directories, written or not, must be
# byte-identical, the exit statuses equal, and the log lines the same.
set -euo pipefail
windows_program=$(realpath "$1")
linux_program=$(realpath -m "$2")
corpus=$3

if [[ ! -x "$linux_program" ]]; then
  echo "the Linux program $linux_program is missing: build it with scripts/build.sh" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/inputs"
cp "$corpus"/g/*.bmp "$corpus"/q/*.bmp "$corpus"/b/*.bmp "$work/inputs"/
python3 "$(dirname "$0")/make-photos.py" "$work/inputs"
mapfile -t names < <(cd "$work/inputs" && ls | LC_ALL=C sort)

declare -A modes=(
  [true-colour-to-256]=$'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n'
  [true-colour-to-16]=$'[Option]\nTranscolor=1\nFileName=0\nFileInf=0\n'
  [overwrite]=$'[Option]\nTranscolor=0\nFileName=1\nFileInf=0\n'
  [quality-to-256]=$'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\nPalette=1\nDither=0\n'
  [quality-diffusion-to-16]=$'[Option]\nTranscolor=1\nFileName=0\nFileInf=0\nPalette=1\nDither=1\n'
  [quality-ordered-to-256]=$'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\nPalette=1\nDither=2\n'
  [histogram-diffusion-to-256]=$'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\nPalette=0\nDither=1\n'
  [histogram-ordered-to-16]=$'[Option]\nTranscolor=1\nFileName=0\nFileInf=0\nPalette=0\nDither=2\n'
)

# The log without its start and end times; Windows ends its lines with CR LF.
log_lines() {
  tr -d '\r' < "$1" | sed -E 's/^(変換開始|変換終了)\([0-9:]+\)$/\1/'
}

failed=0
compared=0
for mode in "${!modes[@]}"; do
  for side in linux windows; do
    directory="$work/$mode/$side"
    mkdir -p "$directory"
    cp "$work/inputs"/* "$directory"/
    printf '%s' "${modes[$mode]}" > "$directory/pirokel.ini"
  done

  cp "$linux_program" "$work/$mode/linux/pirokel"
  linux_status=0
  (cd "$work/$mode/linux" && QT_QPA_PLATFORM=offscreen ./pirokel "${names[@]}") > "$work/$mode/linux.log" 2>/dev/null || linux_status=$?

  cp "$windows_program" "$work/$mode/windows/pirokel.exe"
  windows_status=0
  (cd "$work/$mode/windows" && wine ./pirokel.exe "${names[@]}") > "$work/$mode/windows.log" 2>/dev/null || windows_status=$?

  rm "$work/$mode/linux/pirokel" "$work/$mode/linux/pirokel.ini" "$work/$mode/windows/pirokel.exe" "$work/$mode/windows/pirokel.ini"

  if [[ $linux_status != "$windows_status" ]]; then
    echo "$mode: exit status $linux_status on Linux, $windows_status on Windows"
    failed=1
  fi
  if ! diff <(log_lines "$work/$mode/linux.log") <(log_lines "$work/$mode/windows.log"); then
    echo "$mode: the log lines differ"
    failed=1
  fi
  if ! diff -r "$work/$mode/linux" "$work/$mode/windows"; then
    echo "$mode: the files differ"
    failed=1
  fi
  written=$(cd "$work/$mode/linux" && ls | wc -l)
  lines=$(log_lines "$work/$mode/linux.log" | wc -l)
  if (( lines < 3 )); then
    echo "$mode: the Linux run logged nothing"
    failed=1
  fi
  echo "$mode: ${#names[@]} inputs, $written files compared, $lines log lines, exit status $linux_status"
  compared=$((compared + written))
done

if (( failed )); then
  echo "the Windows program's files differ from the Linux program's"
  exit 1
fi
echo "all $compared files byte-identical"
