#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job: the stand-in ZLM server with
# its demo database on 127.0.0.2, in live mode (simulated calls and node states).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

state="${XDG_STATE_HOME:-$HOME/.local/state}/zlmadmin"
mkdir -p "$state"
address=127.0.0.2
port=26505

if [ -x build/TnAdmin/TnAdmin ]; then
  exec bash scripts/demo.sh "$address" "$port" "$state/demo.zlmdb"
fi

cat <<MSG
The console (TnAdmin) is not built yet; starting what exists: the stand-in ZLM server with
its demo database ($state/demo.zlmdb) on $address:$port, live mode on.
Demo administrators: admin/admin (level 3), viewer/viewer (level 2), guest/guest (level 1).
Other programs: build/TNMONLEVELS/TNMONLEVELS (debug levels; build/TNMONLEVELS/tnmon_monitor is
a monitor stand-in), build/platform/tools/regtool/zlmreg (registry),
build/platform/tools/traceview/zlmtraceview (live trace lines). Ctrl-C stops the server.
MSG
exec build/zlmserver/zlmserver --address "$address" --port "$port" --db "$state/demo.zlmdb" --live
