#!/usr/bin/env bash
# Builds the native 32-bit Windows program, build-win32/pirokel.exe, with the
# mingw-w64 cross compiler, and its packages in build-win32/packages/: the
# portable zip and the per-user installer. Installs what it needs from
# Debian's packages first.
#
# The Linux program, by default build/pirokel (built by scripts/build.sh when
# missing; PIROKEL_LINUX_PROGRAM names another one), is what the tests compare
# the Windows program's files with. The icon's images are drawn by the Linux
# build's build/pirokel_icons, which is built here.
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
  googletest python3 \
  icoutils nsis unzip

linux_program=${PIROKEL_LINUX_PROGRAM:-$PWD/build/pirokel}
if [[ ! -x "$linux_program" ]]; then
  bash scripts/build.sh
fi
# The icon's images are drawn on this machine by the Linux build's
# pirokel_icons, from the code that draws the disc: the cross build cannot
# run what it builds.
# Configured each time, so that a build tree made before the tool existed
# learns of it; an existing tree keeps its other settings.
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake -S . -B build >/dev/null
fi
cmake --build build --target pirokel_icons -j"$(nproc)"

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPIROKEL_LINUX_PROGRAM="$linux_program" -DPIROKEL_ICON_TOOL="$PWD/build/pirokel_icons" >/dev/null
cmake --build build-win32 -j"$(nproc)"
