#!/usr/bin/env bash
# Makes the Wine prefix of the tests once: a 32-bit prefix whose graphics
# driver is the null driver, so that the windows need no display.
set -euo pipefail
: "${WINEPREFIX:?}"
if [[ -f "$WINEPREFIX/.pirokel-ready" ]]; then
  exit 0
fi
rm -rf "$WINEPREFIX"
export WINEARCH=win32
wineboot --init
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver -w
touch "$WINEPREFIX/.pirokel-ready"
