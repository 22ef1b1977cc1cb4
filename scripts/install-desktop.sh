#!/usr/bin/env bash
# Installs, for the current user only, the console's desktop entry, its icon and the file
# types ".tna" and ".tnw" so that a double click opens them in the console. The console
# itself never changes the desktop's settings. Needs a built console (build/TnAdmin/TnAdmin).
set -euo pipefail
cd "$(dirname "$0")/.."
data="${XDG_DATA_HOME:-$HOME/.local/share}"
bin="$PWD/build/TnAdmin/TnAdmin"
[ -x "$bin" ] || { echo "install-desktop: build the console first ($bin)" >&2; exit 1; }

mkdir -p "$data/applications" "$data/mime/packages" "$data/icons/hicolor/scalable/apps"
sed "s|^Exec=TnAdmin|Exec=$bin|; s|^TryExec=TnAdmin|TryExec=$bin|" \
  TnAdmin/res/desktop/zlmadmin-tnadmin.desktop >"$data/applications/zlmadmin-tnadmin.desktop"
cp TnAdmin/res/desktop/zlmadmin-tnadmin.xml "$data/mime/packages/"
cat >"$data/icons/hicolor/scalable/apps/zlmadmin-tnadmin.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="4" y="4" width="56" height="56" rx="8" fill="#3a6ea5"/>
  <text x="32" y="42" font-family="sans-serif" font-size="26" font-weight="bold"
        fill="#ffffff" text-anchor="middle">ZLM</text>
</svg>
SVG
command -v update-mime-database >/dev/null && update-mime-database "$data/mime" || true
command -v update-desktop-database >/dev/null && update-desktop-database "$data/applications" || true
echo "install-desktop: installed for $(id -un) below $data"
