#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

if [ -x build/TnAdmin/TnAdmin ] && [ -x build/zlmserver/zlmserver ]; then
  exec bash scripts/demo.sh
fi
echo "The console and the stand-in server are not built yet."
echo "What exists so far: the registry tool (build/platform/tools/regtool/zlmreg) and the"
echo "trace viewer (build/platform/tools/traceview/zlmtraceview); run them with --help."
