#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; last, builds the
# Debian package and tries it (scripts/test-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-test-deps.sh
bash scripts/build.sh
bash scripts/test-sanitized.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/test-win32.sh
bash scripts/test-package.sh
