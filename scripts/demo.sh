#!/usr/bin/env bash
# The demo: the stand-in ZLM server with its demo database, then the console logged in to
# it. A demo document (the server's address, auto-connect, the demo administrator's name
# and password) is written by build/TnAdmin/demo/tnadmin_demodoc into a private temporary
# folder (mode 0700, the file 0600) together with a registry of its own where the tip of
# the day is off; the console opens it and logs in by itself. Without a display the console
# runs under Xvfb (or, without Xvfb, on Qt's offscreen platform), a screenshot of the
# filled tree is written and its place printed.
#   demo.sh ADDRESS PORT DATABASE
# DEMO_EXIT_AFTER_SCREENSHOT=1 ends the demo once the screenshot is written.
set -euo pipefail
cd "$(dirname "$0")/.."
address="${1:-127.0.0.2}"
port="${2:-26505}"
db="${3:-${XDG_STATE_HOME:-$HOME/.local/state}/zlmadmin/demo.zlmdb}"
state="$(dirname "$db")"
mkdir -p "$state"

private="$(mktemp -d "${TMPDIR:-/tmp}/zlmdemo.XXXXXX")"
chmod 700 "$private"
server=""
console=""
cleanup() {
  # The console runs in a session of its own: end it with its Xvfb.
  [ -n "$console" ] && kill -- "-$console" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$private"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

build/zlmserver/zlmserver --address "$address" --port "$port" --db "$db" --live --events 120 &
server=$!

# Wait (at most 10 s) until the server listens.
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/$address/$port") 2>/dev/null; then break; fi
  kill -0 "$server" 2>/dev/null || { echo "demo: the server did not start" >&2; exit 1; }
  sleep 0.1
done

export ZLM_REGISTRY_ROOT="$private/registry"
mkdir -p "$ZLM_REGISTRY_ROOT"
document="$private/demo.tna"
ZLM_DEMO_PASSWORD="${ZLMSERVER_ADMIN_PASSWORD:-admin}" \
  build/TnAdmin/demo/tnadmin_demodoc --out "$document" --address "$address" --port "$port" \
  --user admin --tip-off >/dev/null

cat <<MSG
Stand-in ZLM server on $address:$port (database $db, live mode).
Demo administrators: admin/admin (level 3), viewer/viewer (level 2), guest/guest (level 1).
The console opens $document and logs in as admin; closing it stops the server.
MSG

run=(build/TnAdmin/TnAdmin "$document")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "${run[@]}"
  exit 0
fi

shots="$state/screenshots"
mkdir -p "$shots"
shot="$shots/main-tree.png"
rm -f "$shot"
if command -v xvfb-run >/dev/null; then
  echo "demo: no display; the console runs under Xvfb"
  ZLM_TREE_SCREENSHOT="$shot" setsid xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}" &
else
  echo "demo: no display and no Xvfb; the console runs offscreen"
  ZLM_TREE_SCREENSHOT="$shot" QT_QPA_PLATFORM=offscreen setsid "${run[@]}" &
fi
console=$!

# Wait (at most 120 s) until the console has filled its tree and saved the picture.
for _ in $(seq 1 1200); do
  [ -s "$shot" ] && break
  kill -0 "$console" 2>/dev/null || { echo "demo: the console ended early" >&2; exit 1; }
  sleep 0.1
done
if [ ! -s "$shot" ]; then
  echo "demo: the tree was not filled within 120 s" >&2
  exit 1
fi
echo "demo: screenshot of the logged-in tree: $shot"
if [ "${DEMO_EXIT_AFTER_SCREENSHOT:-0}" = 1 ]; then exit 0; fi
echo "demo: the console keeps running under Xvfb; Ctrl-C ends the demo"
wait "$console" || true
