#!/usr/bin/env bash
# Builds the native 32-bit Windows program, build-win32/pirokel.exe, with the
# mingw-w64 cross compiler and runs its tests under Wine's null graphics driver
# (no display needed). Installs what it needs from Debian's packages first.
#
# The files it writes are compared with those of the Linux program, by default
# build/pirokel (built by scripts/build.sh when missing); PIROKEL_LINUX_PROGRAM
# names another one.
set -euo pipefail
cd "$(dirname "$0")/.."

# wine32 comes from the i386 architecture, which apt must know before it
# updates its lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
bash scripts/install-test-deps.sh \
  g++-mingw-w64-i686-posix mingw-w64-i686-dev \
  wine wine32:i386 \
  googletest python3

linux_program=${PIROKEL_LINUX_PROGRAM:-$PWD/build/pirokel}
if [[ ! -x "$linux_program" ]]; then
  bash scripts/build.sh
fi

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPIROKEL_LINUX_PROGRAM="$linux_program" >/dev/null
cmake --build build-win32 -j"$(nproc)"

# One Wine server for the whole run; it ends by itself after the last test.
export WINEPREFIX=$PWD/build-win32/wineprefix
export HOME=${HOME:-/root}
ctest --test-dir build-win32 --output-on-failure
wineserver -w || true
