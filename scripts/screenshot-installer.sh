#!/usr/bin/env bash
# Takes a picture of every page of the Windows installer and of the
# uninstaller under Wine, on an X server of its own (Xvfb), in a Japanese
# locale, into docs/installer/: for looking at, not for the tests. Builds the
# installer first when it is missing (scripts/build-win32.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

installer=build-win32/packages/pirokel-2.0.0-setup.exe
[[ -f "$installer" ]] || bash scripts/build-win32.sh
out=docs/installer
mkdir -p "$out"

work=$(mktemp -d)
display=:$((400 + $$ % 500))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
export USER=${USER:-$(id -un)}
export DISPLAY=$display WINEPREFIX=$work/prefix WINEARCH=win32 LANG=ja_JP.UTF-8 WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot --init >/dev/null 2>&1
wineserver -w

# The page in view, once the step before it has had time to end.
shoot() {
  sleep 3
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -1)
  import -window "$window" "$out/$2.png"
}

# A key for the installer's window; Xvfb has no window manager to give it
# the focus.
press() {
  xdotool key --window "$(xdotool search --onlyvisible --name Pirokel | head -1)" "$@" 2>/dev/null
}

wine "$installer" >/dev/null 2>&1 &
shoot 'セットアップ' 1-welcome
press Return
shoot 'セットアップ' 2-licence
press Return
shoot 'セットアップ' 3-folder
press Return
shoot 'セットアップ' 4-finish
# Leaves the finish page without starting the program.
press alt+r
press Return
wineserver -w

wine "$WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/Pirokel/uninstall.exe" >/dev/null 2>&1 &
shoot 'アンインストール' 5-uninstall
press Return
sleep 3
ls "$out"
