#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   SANITIZE=1  address + undefined-behaviour sanitizers (build-asan/)
#   TSAN=1      thread sanitizer (build-tsan/)
# Extra arguments go to ctest (for example -R Registry or -L fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build
opts=()
if [ "${SANITIZE:-0}" = 1 ]; then build=build-asan; opts+=(-DZLM_SANITIZE=ON -DZLM_BUILD_BENCH=OFF); fi
if [ "${TSAN:-0}" = 1 ]; then build=build-tsan; opts+=(-DZLM_TSAN=ON -DZLM_BUILD_BENCH=OFF); fi

jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" "$@"
