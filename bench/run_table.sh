#!/bin/bash
# Measures every figure of the tables in bench/README.md in one run and prints
# the machine and the tables (Markdown), ready to paste.
#
# Usage: bash bench/run_table.sh [build-dir [cpu [reps]]]
#   build-dir  where the benchmark programs are built (default: build-bench in
#              the source tree; configured RelWithDebInfo without the tests)
#   cpu        the CPU the whole run is pinned to (default 2)
#   reps       runs of each figure; the tables show the median and its spread
#              (default 9)
# The peer, fractalnow, is installed by bench/install_peer.sh; without it the
# tables have no fractalnow rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cpu=${2:-2}
reps=${3:-9}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLMAR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 4 --target volmar_bench volmar_render_cli volmar_render_loop_cli >/dev/null
command -v fractalnow >/dev/null || echo "fractalnow is not installed (bash bench/install_peer.sh)" >&2

cpuinfo() { grep -m1 "^$1" /proc/cpuinfo | sed 's/.*: //'; }
hypervisor=$(grep -qw hypervisor /proc/cpuinfo && echo ", in a virtual machine" || true)
compiler=$(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | sed 's/.*=//')
buildtype=$(grep -m1 '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | sed 's/.*=//')
. /etc/os-release
echo "Machine: $(cpuinfo 'model name'), CPU family $(cpuinfo 'cpu family') model $(cpuinfo 'model'), $(nproc) CPUs$hypervisor, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo); $PRETTY_NAME, Linux $(uname -r); $("$compiler" --version | head -1), $buildtype; pinned to CPU $cpu; load average before the run $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')."
echo
taskset -c "$cpu" "$build/bench/volmar_bench" --reps "$reps" --dirty-vector-state --table
# Other work on the machine moves the figures: the load while the run went on
# belongs to its conditions.
echo
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%H:%M UTC')."
