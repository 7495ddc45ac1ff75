#!/usr/bin/env bash
# Pictures of the other formats converted by the Windows program under Wine
# and by the Linux program, the pictures made by the formats' own libraries
# (pirokel_make_foreign_pictures of the Linux build):
#   compare-formats-with-linux.sh WINDOWS_PROGRAM LINUX_PROGRAM PICTURE_MAKER
# - PNG, GIF and TIFF: one run over all of them in the same order on both
#   sides (the workspace carries palettes from file to file), for 256 and 16
#   colours and in overwrite mode; every file left, written or not, must be
#   byte-identical, the log lines and the exit statuses the same. A damaged
#   GIF (an index past its colour table) is refused alike.
# - JPEG: the platform's decoder differs (libjpeg-turbo, the imaging
#   component), so the bytes may too. Both programs must convert each file
#   with the same line and the same dimensions (the EXIF orientation applied),
#   and the two outputs' colours lie within a tolerance: a mean difference a
#   channel of at most 4 of 255 at 256 colours, 12 at 16 colours, whose few
#   entries move further apart (seen: 2.0 and 7.3; a picture turned the wrong
#   way is some 100).
# - WebP: Wine 8's imaging component has no WebP decoder, so under Wine the
#   Windows program refuses the file with its line and exit status 1 (a
#   Windows 10 or later with the WebP codec decodes it). The Linux program
#   converts it. A Wine that decodes WebP fails this row: it then becomes a
#   byte comparison with the others.
set -euo pipefail
windows_program=$(realpath "$1")
linux_program=$(realpath -m "$2")
picture_maker=$(realpath -m "$3")

for program in "$linux_program" "$picture_maker"; do
  if [[ ! -x "$program" ]]; then
    echo "$program is missing: build the Linux tree (scripts/build.sh, with the tests)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$picture_maker" "$work/pictures"

# The log without its start and end times; Windows ends its lines with CR LF.
log_lines() {
  tr -d '\r' < "$1" | sed -E 's/^(変換開始|変換終了)\([0-9:]+\)$/\1/'
}

# run NAME SETTINGS FILE...: converts the files in one run on each side, in
# $work/NAME/{linux,windows}, and leaves the logs and exit statuses beside them.
run() {
  local name=$1 settings=$2
  shift 2
  local side directory
  for side in linux windows; do
    directory="$work/$name/$side"
    mkdir -p "$directory"
    for file in "$@"; do cp "$work/pictures/$file" "$directory/"; done
    printf '%s' "$settings" > "$directory/pirokel.ini"
  done
  cp "$linux_program" "$work/$name/linux/pirokel"
  local status=0
  (cd "$work/$name/linux" && ./pirokel --no-window "$@") > "$work/$name/linux.log" 2>/dev/null || status=$?
  echo "$status" > "$work/$name/linux.status"
  cp "$windows_program" "$work/$name/windows/pirokel.exe"
  status=0
  (cd "$work/$name/windows" && wine ./pirokel.exe "$@") > "$work/$name/windows.log" 2>/dev/null || status=$?
  echo "$status" > "$work/$name/windows.status"
  rm "$work/$name/linux/pirokel" "$work/$name/linux/pirokel.ini" "$work/$name/windows/pirokel.exe" "$work/$name/windows/pirokel.ini"
}

failed=0
fail() {
  echo "$*"
  failed=1
}

same_run() {
  local name=$1
  [[ $(cat "$work/$name/linux.status") == $(cat "$work/$name/windows.status") ]] ||
    fail "$name: exit status $(cat "$work/$name/linux.status") on Linux, $(cat "$work/$name/windows.status") on Windows"
  diff <(log_lines "$work/$name/linux.log") <(log_lines "$work/$name/windows.log") || fail "$name: the log lines differ"
}

mapfile -t exact < <(cd "$work/pictures" && ls | grep -iE '\.(png|gif|tiff?)$' | grep -v '^damaged-' | LC_ALL=C sort)
mapfile -t damaged < <(cd "$work/pictures" && ls | grep '^damaged-' | LC_ALL=C sort)
mapfile -t jpegs < <(cd "$work/pictures" && ls | grep -iE '\.jpe?g$' | LC_ALL=C sort)
(( ${#exact[@]} >= 15 && ${#jpegs[@]} >= 2 && ${#damaged[@]} >= 1 )) || fail "the picture maker made too few pictures"

declare -A modes=(
  [true-colour-to-256]=$'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n'
  [true-colour-to-16]=$'[Option]\nTranscolor=1\nFileName=0\nFileInf=0\n'
  [overwrite]=$'[Option]\nTranscolor=0\nFileName=1\nFileInf=0\n'
)
for mode in "${!modes[@]}"; do
  run "$mode" "${modes[$mode]}" "${exact[@]}"
  same_run "$mode"
  diff -r "$work/$mode/linux" "$work/$mode/windows" || fail "$mode: the files differ"
  # Every picture converted: its line names the output (the originals stay, also when overwriting).
  converted=$(log_lines "$work/$mode/linux.log" | grep -c '(Full)->' || true)
  (( converted == ${#exact[@]} )) || fail "$mode: $converted of ${#exact[@]} pictures converted on Linux"
  for file in "${exact[@]}"; do
    cmp -s "$work/pictures/$file" "$work/$mode/windows/$file" || fail "$mode: $file was changed on Windows"
  done
  echo "$mode: ${#exact[@]} PNG, GIF and TIFF pictures, $(cd "$work/$mode/linux" && ls | wc -l) files byte-identical"
done

# Damaged pictures: refused alike, with the same lines, and nothing written.
run damaged $'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n' "${damaged[@]}"
same_run damaged
[[ $(cat "$work/damaged/linux.status") == 1 ]] || fail "damaged: exit status $(cat "$work/damaged/linux.status") on Linux"
refused=$(log_lines "$work/damaged/windows.log" | grep -c 'は対応していない形式です。$' || true)
(( refused == ${#damaged[@]} )) || fail "damaged: $refused of ${#damaged[@]} refused on Windows"
diff -r "$work/damaged/linux" "$work/damaged/windows" || fail "damaged: the files differ"
echo "damaged: ${#damaged[@]} refused alike"

for count in 256 16; do
  name=jpeg-to-$count
  run "$name" $'[Option]\nTranscolor='$([[ $count == 256 ]] && echo 0 || echo 1)$'\nFileName=0\nFileInf=0\n' "${jpegs[@]}"
  same_run "$name"
  for file in "${jpegs[@]}"; do
    output="${file%.*}$count.bmp"
    if [[ ! -f "$work/$name/linux/$output" || ! -f "$work/$name/windows/$output" ]]; then
      fail "$name: $output was not written on both sides"
      continue
    fi
    python3 - "$work/$name/linux/$output" "$work/$name/windows/$output" $([[ $count == 256 ]] && echo 4 || echo 12) <<'EOF' || fail "$name: $output beyond the tolerance"
import struct
import sys


def colours(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    table = [data[54 + 4 * i:57 + 4 * i] for i in range((offset - 54) // 4)]
    stride = (width * bits + 31) // 32 * 4
    pixels = []
    for y in range(height):
        row = data[offset + y * stride:offset + (y + 1) * stride]
        for x in range(width):
            index = row[x] if bits == 8 else row[x // 2] >> (0 if x % 2 else 4) & 15
            pixels.append(table[index])
    return (width, height), pixels


linux_size, linux = colours(sys.argv[1])
windows_size, windows = colours(sys.argv[2])
if linux_size != windows_size:
    sys.exit(f"{sys.argv[1]}: {linux_size} on Linux, {windows_size} on Windows")
differences = [abs(a[c] - b[c]) for a, b in zip(linux, windows) for c in range(3)]
mean = sum(differences) / len(differences)
limit = float(sys.argv[3])
print(f"{sys.argv[1].rsplit('/', 1)[1]}: {linux_size[0]}x{linux_size[1]}, mean difference {mean:.2f} (at most {limit:g}), largest {max(differences)}")
sys.exit(0 if mean <= limit else 1)
EOF
  done
done

run webp $'[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n' lossless.webp
[[ $(cat "$work/webp/linux.status") == 0 && -f "$work/webp/linux/lossless256.bmp" ]] || fail "webp: the Linux program did not convert lossless.webp"
[[ $(cat "$work/webp/windows.status") == 1 ]] || fail "webp: exit status $(cat "$work/webp/windows.status") under Wine, not the refusal's 1"
log_lines "$work/webp/windows.log" | grep -qx 'lossless.webpは対応していない形式です。' ||
  fail "webp: under Wine the line is not the refusal (does this Wine decode WebP? then compare its bytes)"
[[ ! -e "$work/webp/windows/lossless256.bmp" ]] || fail "webp: an output was written under Wine"
echo "webp: converted on Linux, refused under Wine (Wine's imaging component has no WebP decoder)"

if (( failed )); then
  echo "the Windows program's pictures differ from the Linux program's"
  exit 1
fi
echo "PNG, GIF and TIFF byte-identical; JPEG within the tolerance; WebP refused under Wine as expected"
