#!/usr/bin/env bash
# Installs what the tests and the benchmarks add to the packages of
# scripts/install-deps.sh, plus any packages named as arguments, and makes the
# locales the tests run under. pngquant, ImageMagick and scikit-image (its
# CIEDE2000 and its sample photos) are the peers bench/quality/measure.py
# compares the quality modes with.
set -euo pipefail

bash "$(dirname "$0")/install-deps.sh" \
  libgtest-dev libgmock-dev libbenchmark-dev \
  imagemagick python3-pil libgdk-pixbuf2.0-bin \
  pngquant python3-skimage python3-numpy \
  locales \
  xvfb x11-apps librsvg2-bin openbox xdotool wmctrl weston xwayland \
  lintian desktop-file-utils appstream \
  "$@"

# A comma-decimal locale, under which settings numbers must read as anywhere
# else, and the Japanese one of the Windows program's tests under Wine.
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
