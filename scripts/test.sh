#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-test-deps.sh
bash scripts/build.sh
bash scripts/test-sanitized.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/test-win32.sh
