#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs every test there. Any report fails its test: the
# sanitizers are built not to recover.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DPIROKEL_SANITIZE=ON -DPIROKEL_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$(nproc)"
# Leak reports from fontconfig's caches (loaded by Qt) are suppressed; no
# suppression names a library of this project.
export ASAN_OPTIONS="strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
# The tests on a real X server (the windowed run among them) and under
# Weston run the system's keyboard and Wayland libraries, which read a
# counted string past its end through strndup (reported only under
# strict_string_checks) and keep allocations until exit (some in plugins unloaded by then, which no suppression can
# name). They run in a second pass with those two checks off; every other
# check of the sanitizers stays on for them.
desktop='DesktopTest|WestonTest|WaylandStripTest|PirokelProcessTest.AWindowedRun'
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E "$desktop"
ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0" LSAN_OPTIONS="$LSAN_OPTIONS:detect_leaks=0" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -R "$desktop"
