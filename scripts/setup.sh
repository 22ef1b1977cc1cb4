#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Quiet and quick when all are there.
# Extra arguments are further packages that one kind of build needs. clang and its libFuzzer
# runtime build the fuzz targets, which every test run builds and replays.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-webengine-dev
  breeze-icon-theme libqt6svg6
  liblzo2-dev libcrypto++-dev libcurl4-openssl-dev libpam0g-dev libpam-wrapper
  libgtest-dev libgmock-dev libbenchmark-dev
  qtkeychain-qt6-dev
  python3-pyftpdlib
  fonts-dejavu-core
  desktop-file-utils libxml2-utils xvfb xauth
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
