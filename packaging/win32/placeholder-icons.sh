#!/usr/bin/env bash
# PLACEHOLDER until the host tool that renders the disc drawing at any size is
# in the tree: writes pirokel-<size>.png for each icon size into the folder
# given, a navy-rimmed disc of green, red, white and blue quarters drawn by
# ImageMagick. Not the program's own drawing.
set -euo pipefail
folder=$1
mkdir -p "$folder"
for size in 16 24 32 48 256; do
  r=$((size / 2))
  convert -size "${size}x${size}" xc:none \
    -fill '#00ff00' -draw "rectangle 0,0 $((r - 1)),$((r - 1))" \
    -fill '#ff0000' -draw "rectangle $r,0 $size,$((r - 1))" \
    -fill '#ffffff' -draw "rectangle 0,$r $((r - 1)),$size" \
    -fill '#0000ff' -draw "rectangle $r,$r $size,$size" \
    \( -size "${size}x${size}" xc:black -fill white -draw "circle $((r)),$((r)) $((r)),0" \) \
    -alpha off -compose CopyOpacity -composite \
    -fill none -stroke '#000080' -strokewidth $(( size / 16 + 1 )) -draw "circle $r,$r $r,$(( size / 32 + 1 ))" \
    "PNG32:$folder/pirokel-$size.png"
done
