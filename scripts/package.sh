#!/usr/bin/env bash
# Builds the Debian package build/packages/pirokel_<version>_<architecture>.deb
# and then the Windows packages (scripts/package-win32.sh). The Debian one is
# the program built for the prefix /usr, with Debian's hardening flags, in
# build/package, and packed by CPack with the dependencies dpkg-shlibdeps finds.
# The set-up and the build report on stderr; stdout gets the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
bash scripts/install-deps.sh dpkg-dev file

tree=build/package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DBUILD_TESTING=OFF -DPIROKEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tree" -j"$(nproc)"
(cd "$tree" && cpack -G DEB -B "$PWD/cpack" >/dev/null)

mkdir -p build/packages
for package in "$tree"/cpack/*.deb; do
  cp "$package" build/packages/
  echo "build/packages/$(basename "$package")" >&3
done

# The portable zip and the installer of the Windows program.
bash scripts/package-win32.sh >&3
