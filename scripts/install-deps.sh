#!/usr/bin/env bash
# Installs what building and running the program need, from Debian's
# packages, plus any packages named as arguments (scripts/install-test-deps.sh
# and the Windows, fuzz and package scripts name theirs). Safe to run again:
# packages already there are left as they are.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev qt6-wayland libgl-dev libxcb1-dev libxcb-shape0-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
