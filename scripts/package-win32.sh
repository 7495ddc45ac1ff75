#!/usr/bin/env bash
# Writes the Windows packages into build/packages/: pirokel-<version>-win32.zip
# (the program, README.txt and LICENSE.txt, to unpack and run anywhere) and
# pirokel-<version>-setup.exe (the per-user installer). Both are built with
# build-win32/pirokel.exe by scripts/build-win32.sh; scripts/test-win32.sh
# tests them under Wine. The set-up and the build report on stderr; stdout
# gets the packages' paths.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
bash scripts/build-win32.sh

version=$(sed -nE 's/^project\(Pirokel VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
mkdir -p build/packages
for package in "pirokel-$version-win32.zip" "pirokel-$version-setup.exe"; do
  cp "build-win32/packages/$package" build/packages/
  echo "build/packages/$package" >&3
done
