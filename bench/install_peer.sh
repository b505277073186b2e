#!/bin/bash
# Installs the speed peer of bench/volmar_bench: the Debian package fractalnow
# (a general fractal renderer, run only as a black-box command for timing).
set -euo pipefail
if command -v fractalnow >/dev/null 2>&1; then
  echo "fractalnow is installed: $(command -v fractalnow)"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq fractalnow >/dev/null
command -v fractalnow
