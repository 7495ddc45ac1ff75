#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's
# packages, plus any packages named as arguments (the Windows and fuzz scripts
# name theirs). Safe to run again: packages already there are left as they are.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shape0-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  imagemagick python3-pil
  xvfb x11-apps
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
