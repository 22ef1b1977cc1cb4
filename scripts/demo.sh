#!/usr/bin/env bash
# The demo: the stand-in ZLM server with its demo database, then the console. Without a
# display the console runs under Xvfb (or, without Xvfb, on Qt's offscreen platform).
#   demo.sh ADDRESS PORT DATABASE
set -euo pipefail
cd "$(dirname "$0")/.."
address="${1:-127.0.0.2}"
port="${2:-26505}"
db="${3:-${XDG_STATE_HOME:-$HOME/.local/state}/zlmadmin/demo.zlmdb}"
mkdir -p "$(dirname "$db")"

build/zlmserver/zlmserver --address "$address" --port "$port" --db "$db" --live &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT INT TERM

# Wait (at most 10 s) until the server listens.
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/$address/$port") 2>/dev/null; then break; fi
  kill -0 "$server" 2>/dev/null || { echo "demo: the server did not start" >&2; exit 1; }
  sleep 0.1
done

cat <<MSG
Stand-in ZLM server on $address:$port (database $db, live mode).
Demo administrators: admin/admin (level 3), viewer/viewer (level 2), guest/guest (level 1).
Starting the console; closing it stops the server.
MSG

console=(build/TnAdmin/TnAdmin)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "${console[@]}"
elif command -v xvfb-run >/dev/null; then
  echo "demo: no display; the console runs under Xvfb (Ctrl-C ends the demo)"
  xvfb-run -a "${console[@]}"
else
  echo "demo: no display and no Xvfb; the console runs offscreen (Ctrl-C ends the demo)"
  QT_QPA_PLATFORM=offscreen "${console[@]}"
fi
