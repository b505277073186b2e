#!/bin/bash
# Installs the peer of bench/picture_operations: ImageMagick 6 from the Debian
# package imagemagick (run only as a black-box command for timing, one thread).
set -euo pipefail
for name in convert-im6.q16 magick; do
  if command -v "$name" >/dev/null 2>&1 && "$name" -version 2>/dev/null | grep -q ImageMagick; then
    echo "ImageMagick is installed: $(command -v "$name")"
    exit 0
  fi
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq imagemagick >/dev/null
command -v convert-im6.q16
