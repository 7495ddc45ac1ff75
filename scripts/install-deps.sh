#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's
# packages, plus any packages named as arguments (the Windows and fuzz scripts
# name theirs). Safe to run again: packages already there are left as they are.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  imagemagick python3-pil
  locales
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

# The locales the tests run under: a comma-decimal one, under which settings
# numbers must read as anywhere else, and the Japanese one of the Windows
# program's tests under Wine.
for locale in de_DE.UTF-8 ja_JP.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
    sed -i "s/^# *\(${locale} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${locale} UTF-8" /etc/locale.gen || echo "${locale} UTF-8" >> /etc/locale.gen
    generate_locales=1
  fi
done
if [[ -n "${generate_locales:-}" ]]; then
  locale-gen >/dev/null
fi
