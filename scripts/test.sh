#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, then
# the address and undefined-behaviour sanitizer build, then the fuzz targets
# built with clang, each run over its seed corpus once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export VESK_PLATFORM=headless
jobs=$(nproc)

"$root/scripts/build.sh" build
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 300

"$root/scripts/build.sh" build-asan -DVESK_SANITIZE=address,undefined -DVESK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 600

# A fuzz target that no longer builds, or that fails on its own seeds, fails the run.
"$root/scripts/fuzz.sh" 0
