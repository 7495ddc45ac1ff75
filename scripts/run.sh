#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program with the given paths
# (none: the floating window waits for drops).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/pirokel "$@"
