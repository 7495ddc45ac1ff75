#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; last, builds the
# Debian package and tries it (scripts/test-package.sh).
#   --quick  the Release build's tests only: no sanitized build, no Windows
#            program, no package (a minute, for work in progress)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: bash scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
# Every build configured below, Linux, sanitized, Windows and the package,
# treats a warning of the project's own code as an error.
export PIROKEL_WERROR=ON
bash scripts/install-test-deps.sh
bash scripts/build.sh
if [[ -n "$quick" ]]; then
  exec ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
bash scripts/test-sanitized.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/test-win32.sh
bash scripts/test-package.sh
