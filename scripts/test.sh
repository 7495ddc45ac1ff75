#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; last, builds the
# Debian package and tries it (scripts/test-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Every build configured below, Linux, sanitized, Windows and the package,
# treats a warning of the project's own code as an error.
export PIROKEL_WERROR=ON
bash scripts/install-test-deps.sh
bash scripts/build.sh
bash scripts/test-sanitized.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/test-win32.sh
bash scripts/test-package.sh
