#!/usr/bin/env bash
# The program's manifest declares DPI awareness exactly when every form scales
# with the system's dots per inch: the forms are measured (WindowScale.cpp) at
# 96 dots per inch, in the tests' prefix, and at 144, in a fresh prefix whose
# LogPixels says so; every length must be 1.5 times as long, give or take the
# rounding of a pixel. Declared while some length stays, Windows would show it
# too small on a high-DPI screen; not declared while all scale, Windows would
# stretch the forms' pixels and blur them. The table shows the measurement.
set -uo pipefail
program=$(realpath "$1")
measure=$(realpath "$2")
manifest_source=$3
source "$(dirname "$0")/package-checks.sh"

work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

wine "$measure" "$(winepath -w "$program")" | tr -d '\r' > "$work/96" || fail "the measurement at 96 dots per inch failed"
(
  export WINEPREFIX=$work/prefix
  bash "$(dirname "$0")/wine-prefix.sh" &&
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1 &&
    wineserver -w &&
    wine "$measure" | tr -d '\r' > "$work/144"
) || fail "the measurement at 144 dots per inch failed"

[[ $(sed -n 's/^dpi //p' "$work/96") == 96 ]] || fail "the tests' prefix is not at 96 dots per inch"
[[ $(sed -n 's/^dpi //p' "$work/144") == 144 ]] || fail "the fresh prefix is not at 144 dots per inch"

declared=no
case "$(sed -n 's/^dpiAware //p' "$work/96")/$(sed -n 's/^dpiAwareness //p' "$work/96")" in
  -/- | false/- | -/unaware) ;;
  true/- | true/system | -/system) declared=system ;;
  *) fail "the manifest declares $(grep '^dpiAware' "$work/96" | tr '\n' ' '): only system awareness is measured here" ;;
esac

printf '%-34s %6s %6s\n' "length in pixels" "96" "144"
unscaled=()
while read -r what at96; do
  at144=$(awk -v what="$what" '$1 == what { print $2 }' "$work/144")
  verdict=""
  # 144 is 1.5 times 96; each length may be rounded by a pixel.
  if [[ -z $at144 ]] || ((at96 == 0 || 2 * at144 - 3 * at96 > 3 || 3 * at96 - 2 * at144 > 3)); then
    verdict="does not scale"
    unscaled+=("$what")
  fi
  printf '%-34s %6s %6s  %s\n' "$what" "$at96" "${at144:--}" "$verdict"
done < <(grep -vE '^(dpi|dpiAware|dpiAwareness) ' "$work/96")
(($(grep -vcE '^(dpi|dpiAware|dpiAwareness) ' "$work/96") > 20)) || fail "too few lengths measured"

if [[ $declared != no ]] && ((${#unscaled[@]})); then
  fail "$manifest_source declares DPI awareness, but ${unscaled[*]} do not scale"
elif [[ $declared == no ]] && ((${#unscaled[@]} == 0)); then
  fail "every form scales: declare system DPI awareness in $manifest_source"
fi
echo "DPI awareness declared: $declared; lengths that do not scale: ${#unscaled[@]}"
finish
