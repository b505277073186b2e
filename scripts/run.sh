#!/bin/bash
# Installs what is missing, builds the program with its engine and plug-ins, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
cd build/bin
exec ./Volmaris "$@"
