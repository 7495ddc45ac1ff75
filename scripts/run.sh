#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts it with the given
# paths (none: the floating window waits for drops). The paths are taken from
# the caller's folder; the set-up and the build report on stderr, so that
# stdout carries only the program's log lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
{
  bash "$root/scripts/install-deps.sh"
  # A first configuration leaves out the tests and the benchmarks, whose
  # packages only scripts/install-test-deps.sh installs; a build tree that
  # scripts/test.sh configured keeps its choice.
  if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPIROKEL_BUILD_BENCHMARKS=OFF
  fi
  cmake --build "$root/build" -j"$(nproc)" --target pirokel
} >&2
exec "$root/build/pirokel" "$@"
