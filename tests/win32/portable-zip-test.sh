#!/usr/bin/env bash
# The portable zip: it holds the program as built, its read-me (UTF-8 with a
# byte-order mark, CR LF, Japanese and English) and the licence; unpacked into
# a folder whose name has blanks and Japanese text, the program converts as the
# Linux program does and writes its settings beside itself.
set -uo pipefail
zip=$(realpath "$1")
program=$(realpath "$2")
licence=$(realpath "$3")
linux_program=$(realpath -m "$4")
corpus=$5
probe=$(realpath "$6")
source "$(dirname "$0")/package-checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ $(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ') == "LICENSE.txt README.txt pirokel.exe " ]] ||
  fail "the zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
portable="$work/持ち運び用 Pirokel"
mkdir -p "$portable"
unzip -q "$zip" -d "$portable" || fail "the zip does not unpack"

cmp -s "$portable/pirokel.exe" "$program" || fail "the zip's pirokel.exe is not the one built"
cmp -s "$portable/LICENSE.txt" <(sed 's/$/\r/' "$licence") || fail "LICENSE.txt is not the licence with CR LF line ends"

readme=$portable/README.txt
[[ $(head -c 3 "$readme" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "README.txt does not start with a byte-order mark"
iconv -f UTF-8 -t UTF-8 "$readme" > /dev/null 2>&1 || fail "README.txt is not UTF-8"
(($(grep -c $'\r$' "$readme") == $(wc -l < "$readme"))) || fail "README.txt has lines not ended by CR LF"
[[ $(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "README.txt's last line is not ended"
grep -qE '@[A-Z_]+@' "$readme" && fail "README.txt holds a name the build did not fill in"
for text in "■ メニュー" "■ 設定ファイル" "■ コマンドライン" "The menu" "The settings file" "The command line" \
            "pirokel.ini" "元のファイルを上書き" "pirokel.exe --help" "pirokel.exe --version" \
            "Pirokel $(basename "$zip" | sed -E 's/^pirokel-(.*)-win32\.zip$/\1/')"; do
  grep -qF "$text" "$readme" || fail "README.txt does not have \"$text\""
done

status=0
wine "$probe" exit-from-menu "$(winepath -w "$portable/pirokel.exe")" || status=$?
[[ $status == 0 ]] || fail "started without arguments and ended by Exit, the program gave status $status"
settings=$(tr -d '\r' < "$portable/pirokel.ini" 2>/dev/null)
for line in "[Option]" "Transcolor=0" "FileName=0" "FileInf=0" "[Location]"; do
  grep -qxF "$line" <<< "$settings" || fail "the settings beside the unpacked program lack $line: $settings"
done
convert_like_linux "$portable/pirokel.exe" "$linux_program" "$corpus" "$work/converted"

finish
