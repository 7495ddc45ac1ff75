#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks it with lintian,
# desktop-file-validate and appstreamcli, and tries it on this machine:
# installed with apt-get, the installed /usr/bin/pirokel converts BMP files as
# the unprivileged user nobody with a home folder of its own, started as the
# desktop entry starts it and directly, and then the package is removed again.
# Every file the installed program writes must be byte-identical to what the
# build tree's program writes for the same files and settings, its settings
# must lie in that home's .config/pirokel/, and nothing may be written to /usr.
#
# The build tree's program is build/pirokel (built by scripts/build.sh when
# missing); PIROKEL_LINUX_PROGRAM names another one. When a pirokel package is
# already installed, the install test is skipped and the machine left alone:
# it never replaces a user's install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-test-deps.sh

tree_program=${PIROKEL_LINUX_PROGRAM:-$PWD/build/pirokel}
if [[ ! -x "$tree_program" ]]; then
  bash scripts/build.sh
fi

deb=$(bash scripts/package.sh | grep "\.deb$")
work=$(mktemp -d)
installed_by_test=
cleanup() {
  if [[ -n "$installed_by_test" ]]; then
    apt-get -o DPkg::Lock::Timeout=600 remove -y -qq pirokel >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The checkers, on the package file and on the files it holds.
echo "lintian $deb:"
lintian --fail-on error --info "$deb" 2> >(grep -v "running with root privileges" >&2) || fail "lintian reports errors"
dpkg-deb -x "$deb" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/pirokel.desktop" || fail "desktop-file-validate"
for metainfo in "$work/contents/usr/share/metainfo"/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $(basename "$metainfo")"
done
# The icon the desktop entry names, in the hicolor theme at every side and
# scalable.
grep -qx 'Icon=pirokel' "$work/contents/usr/share/applications/pirokel.desktop" || fail "the desktop entry names no icon pirokel"
icons=$work/contents/usr/share/icons/hicolor
for side in 16 24 32 48 64 128 256; do
  file -b "$icons/${side}x$side/apps/pirokel.png" | grep -q "^PNG image data, $side x $side, 8-bit/color RGBA" ||
    fail "no $side-pixel icon: $(file -b "$icons/${side}x$side/apps/pirokel.png")"
done
grep -q '<svg ' "$icons/scalable/apps/pirokel.svg" || fail "no scalable icon"

status=$(dpkg-query -W -f='${db:Status-Status}' pirokel 2>/dev/null || true)
if [[ -n "$status" && "$status" != not-installed ]]; then
  echo "SKIPPED installed-package test: a pirokel package is on this machine ($status," \
    "version $(dpkg-query -W -f='${Version}' pirokel)); it is not replaced"
  exit "$failed"
fi

export DEBIAN_FRONTEND=noninteractive
installed_by_test=1
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$PWD/$deb" >/dev/null

chmod 755 "$work"
mkdir "$work/inputs"
cp tests/data/bmpsuite/g/{pal8,rgb16-565,rgb24,rgb32bf}.bmp "$work/inputs"/
python3 tests/win32/make-photos.py "$work/inputs"
mapfile -t names < <(cd "$work/inputs" && ls | LC_ALL=C sort)
home=$work/home
mkdir "$home"
chown nobody:nogroup "$home"
settings=$home/.config/pirokel/pirokel.ini
marker=$work/started
touch "$marker"

as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

# The usage names the user's settings file, and neither it nor the version
# writes anything.
help_at() {
  local expected=$1
  shift
  local text
  text=$(cd "$work" && as_user "$@" /usr/bin/pirokel --help) || fail "--help: exit status $?"
  grep -qxF "設定ファイル: $expected" <<< "$text" && grep -qxF "Settings file: $expected" <<< "$text" ||
    fail "--help does not name $expected: $(grep -i "settings file\|設定ファイル" <<< "$text")"
}
help_at "$home/.config/pirokel/pirokel.ini"
help_at "$work/xdg/pirokel/pirokel.ini" XDG_CONFIG_HOME="$work/xdg"
help_at "$home/.config/pirokel/pirokel.ini" XDG_CONFIG_HOME=relative/folder
[[ "$(cd "$work" && as_user /usr/bin/pirokel --version)" == "pirokel $(dpkg-deb -f "$deb" Version)" ]] || fail "--version"
[[ -z "$(ls -A "$home")" && ! -e "$work/xdg" ]] || fail "--help or --version wrote $(find "$home" "$work/xdg" 2>/dev/null)"
# The log without its start and end times.
log_lines() {
  sed -E 's/^(変換開始|変換終了)\([0-9:]+\)$/\1/' "$1"
}

# The command of the desktop entry, as a file manager's "Open with" runs it:
# its %F becomes the paths.
read -ra entry <<< "$(sed -n 's/^Exec=//p' /usr/share/applications/pirokel.desktop)"
open_with=()
for word in "${entry[@]}"; do
  if [[ "$word" == %F ]]; then open_with+=("${names[@]}"); else open_with+=("$word"); fi
done

# Each mode: the settings the run starts with (none: a first start) and how
# the installed program is started.
modes=(first-start true-colour-to-16 overwrite)
declare -A start_settings=(
  [first-start]=
  [true-colour-to-16]=$'[Option]\nTranscolor=1\nFileName=0\nFileInf=0\n'
  [overwrite]=$'[Option]\nTranscolor=0\nFileName=1\nFileInf=0\n'
)
for mode in "${modes[@]}"; do
  for side in installed tree; do
    mkdir -p "$work/$mode/$side"
    cp "$work/inputs"/* "$work/$mode/$side"/
  done
  chown -R nobody:nogroup "$work/$mode/installed"

  rm -f "$settings"
  if [[ -n "${start_settings[$mode]}" ]]; then
    printf '%s' "${start_settings[$mode]}" > "$settings"
    chown nobody:nogroup "$settings"
    printf '%s' "${start_settings[$mode]}" > "$work/$mode/tree/pirokel.ini"
  fi
  command=(/usr/bin/pirokel "${names[@]}")
  [[ $mode == first-start ]] && command=("${open_with[@]}")
  installed_status=0
  (cd "$work/$mode/installed" && as_user "${command[@]}") > "$work/$mode/installed.log" 2>&1 || installed_status=$?
  installed_settings=$(cat "$settings" 2>/dev/null || echo "(none)")

  cp "$tree_program" "$work/$mode/tree/pirokel"
  tree_status=0
  (cd "$work/$mode/tree" && env -i HOME="$work" PATH=/usr/bin:/bin LANG=C.UTF-8 ./pirokel "${names[@]}") \
    > "$work/$mode/tree.log" 2>&1 || tree_status=$?
  tree_settings=$(cat "$work/$mode/tree/pirokel.ini")
  rm "$work/$mode/tree/pirokel" "$work/$mode/tree/pirokel.ini"

  [[ $installed_status == 0 && $tree_status == 0 ]] ||
    fail "$mode: exit status $installed_status installed, $tree_status in the build tree"
  diff <(log_lines "$work/$mode/installed.log") <(log_lines "$work/$mode/tree.log") || fail "$mode: the log lines differ"
  diff -r "$work/$mode/installed" "$work/$mode/tree" || fail "$mode: the files differ"
  [[ "$installed_settings" == "$tree_settings" ]] ||
    fail "$mode: settings $installed_settings in $settings, $tree_settings beside the build tree's program"
  echo "$mode: ${#names[@]} inputs, $(ls "$work/$mode/tree" | wc -l) files byte-identical," \
    "$(log_lines "$work/$mode/tree.log" | wc -l) log lines, settings in ~/.config/pirokel/pirokel.ini"
done

[[ "$(stat -c '%a %U' "$home/.config" "$home/.config/pirokel")" == $'700 nobody\n700 nobody' ]] ||
  fail "the settings folders are not the user's alone: $(stat -c '%n %a %U' "$home/.config" "$home/.config/pirokel")"

# Root could write beside /usr/bin/pirokel, and still its settings go to its home.
root_home=$work/root-home
mkdir -p "$root_home" "$work/as-root"
cp "$work/inputs/rgb24.bmp" "$work/as-root"/
(cd "$work/as-root" && env -i HOME="$root_home" PATH=/usr/bin:/bin /usr/bin/pirokel rgb24.bmp) > /dev/null ||
  fail "the installed program run by root"
[[ -f "$root_home/.config/pirokel/pirokel.ini" ]] || fail "root's run kept no settings in its home"

written_to_usr=$(find /usr -newer "$marker" \( -user nobody -o -name '*pirokel*' \) -print 2>/dev/null)
[[ -z "$written_to_usr" ]] || fail "written to /usr: $written_to_usr"

apt-get -o DPkg::Lock::Timeout=600 remove -y -qq pirokel >/dev/null
installed_by_test=
status=$(dpkg-query -W -f='${db:Status-Status}' pirokel 2>/dev/null || true)
[[ ( -z "$status" || "$status" == not-installed ) && ! -e /usr/bin/pirokel ]] ||
  fail "the package is still there after apt-get remove ($status)"

if (( failed )); then
  exit 1
fi
echo "the package installs, converts as the build tree's program does, keeps its settings per user, and is removed"
