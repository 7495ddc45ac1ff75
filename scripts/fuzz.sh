#!/usr/bin/env bash
# Builds a fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, and runs it.
#   scripts/fuzz.sh [seconds] [workers] [convert|foreign]
# (defaults: 1800 seconds, 6 workers, convert: the whole per-file path;
# foreign: the decoders of the other formats, seeded from fuzz/foreign-corpus)
# New inputs go to build-fuzz/corpus, crashes to build-fuzz/artifacts; the
# kept inputs of fuzz/corpus and the BMP suite are read as seeds. A finding is
# copied into fuzz/corpus by hand, where the g++ build replays it as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
workers=${2:-6}
target=${3:-convert}
build=build-fuzz
suite=tests/data/bmpsuite

# clang 14 cannot compile the std::expected of g++ 12's library. clang 16 can,
# but still announces concepts at their 2019 level, below what that header
# asks for; the C++20 value is given on the command line.
cxx=clang++-16
bash scripts/install-test-deps.sh clang-16 libclang-rt-16-dev
flags="-fsanitize=fuzzer-no-link -D__cpp_concepts=202002L -Wno-macro-redefined"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
  -DPIROKEL_SANITIZE=ON -DPIROKEL_FUZZER=ON -DPIROKEL_BUILD_GUI=OFF -DPIROKEL_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)" --target "pirokel_${target}_fuzzer"

mkdir -p "$build/corpus-$target" "$build/artifacts"
if [[ $target == foreign ]]; then
  seeds=(fuzz/foreign-corpus)
else
  seeds=(fuzz/corpus)
  for folder in g q b; do
    [[ -d "$suite/$folder" ]] && seeds+=("$suite/$folder")
  done
fi
# The target converts each input in memory; the workers' files (the fork
# mode's corpus copies and logs) go to memory where /dev/shm allows, in one
# directory removed at the end, so that what a worker ended by a timeout
# leaves behind goes too.
scratch=$(mktemp -d "$( [[ -d /dev/shm ]] && echo /dev/shm || echo "$PWD/$build")/pirokel-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Inputs up to 4096 bytes keep the runs fast (a whole picture is reduced for
# each). No single allocation may exceed 16 MB: the most such an input
# justifies is some 1 MB of pixels, from 8-bit run-length data.
TMPDIR="$scratch" "$build/fuzz/pirokel_${target}_fuzzer" "$build/corpus-$target" "${seeds[@]}" \
  -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" -max_len=$([[ $target == foreign ]] && echo 8192 || echo 4096) -timeout=10 \
  -rss_limit_mb=2048 -malloc_limit_mb=16 -artifact_prefix="$build/artifacts/" -print_final_stats=1
