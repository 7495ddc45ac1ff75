#!/usr/bin/env bash
# Builds the Windows program and its packages (scripts/build-win32.sh) and runs
# their tests under Wine's null graphics driver (no display needed): the
# program's own tests, its files compared with the Linux program's, its
# resources, the installer in a fresh prefix and the portable zip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-win32.sh

# One Wine server for the whole run; it ends by itself after the last test.
export WINEPREFIX=$PWD/build-win32/wineprefix
export HOME=${HOME:-/root}
ctest --test-dir build-win32 --output-on-failure
wineserver -w || true
