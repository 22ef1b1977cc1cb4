#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   SANITIZE=1  address + undefined-behaviour sanitizers (build-asan/)
#   TSAN=1      thread sanitizer (build-tsan/)
#   FUZZ=1      fuzz targets only, built with clang and libFuzzer (build-fuzz/): ctest replays
#               each corpus, then every target fuzzes for FUZZ_SECONDS (default 30); new
#               inputs go to build-fuzz/fuzz-corpus/<target>/, crashes to build-fuzz/fuzz-crashes/
# Every run but FUZZ=1 then builds the fuzz targets as FUZZ=1 does (in build-fuzz/, so the two
# share every object) and replays each corpus once, so that a target clang cannot compile or
# an input that crashes fails the run, and checks the format of the changed C and C++ files
# (scripts/check-format.sh).
# Extra arguments go to the tests' ctest (for example -R Registry or -L fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_build=build-fuzz
# Configures and builds the fuzz targets and only the libraries they link, with clang and
# libFuzzer, then replays every committed corpus (-runs=0: reads it, writes nothing).
build_and_replay_fuzz_targets() {
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DZLM_LIBFUZZER=ON \
    -DZLM_BUILD_TESTS=OFF -DZLM_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$fuzz_build" -j "$jobs" --target zlm_fuzz_targets &&
    ctest --test-dir "$fuzz_build" --output-on-failure --timeout 300 -j "$jobs" -L fuzz "$@"
}

bash scripts/setup.sh

if [ "${FUZZ:-0}" = 1 ]; then
  build=$fuzz_build
  build_and_replay_fuzz_targets "$@"
  seconds=${FUZZ_SECONDS:-30}
  status=0
  while read -r target max_len; do
    [ -n "$target" ] || continue
    corpus="$build/fuzz-corpus/$target"
    crashes="$build/fuzz-crashes/$target/"
    mkdir -p "$corpus" "$crashes"
    echo "fuzz: $target for ${seconds}s (max_len $max_len)"
    # New inputs go to the first folder (the build's); the committed corpus is only read.
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
      -dict="$build/fuzz/zlm.dict" -artifact_prefix="$crashes" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/$target" </dev/null >"$build/fuzz-crashes/$target.log" 2>&1; then
      echo "fuzz: $target FAILED, see $build/fuzz-crashes/$target.log" >&2
      status=1
    fi
  done <"$build/fuzz/fuzz_targets.txt"
  exit $status
fi

build=build
opts=()
if [ "${SANITIZE:-0}" = 1 ]; then build=build-asan; opts+=(-DZLM_SANITIZE=ON -DZLM_BUILD_BENCH=OFF); fi
if [ "${TSAN:-0}" = 1 ]; then build=build-tsan; opts+=(-DZLM_TSAN=ON -DZLM_BUILD_BENCH=OFF); fi

cmake -S . -B "$build" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# Under the sanitizers, leaks that belong to outside libraries are not ours to report.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" "$@" || status=$?
if ! build_and_replay_fuzz_targets; then
  echo "test: the fuzz targets did not build with clang or a corpus input failed ($fuzz_build/)" >&2
  status=1
fi
bash scripts/check-format.sh || status=1
exit $status
