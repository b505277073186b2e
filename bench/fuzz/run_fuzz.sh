#!/bin/bash
# Builds the image reader fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on a copy of its seed corpus for a
# bounded time. Crashes land in build-fuzz/crashes/<format>/.
#   bench/fuzz/run_fuzz.sh [seconds per target, default 60] [formats...]
#   bench/fuzz/run_fuzz.sh --make-corpus    (rewrites tests/imaging/corpus)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh
if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang >/dev/null
fi
build="${VOLMAR_FUZZ_BUILD_DIR:-build-fuzz}"
cmake -S bench/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "${1:-}" = "--make-corpus" ]; then
  rm -rf tests/imaging/corpus
  "$build/make_corpus" tests/imaging/corpus
  du -sh tests/imaging/corpus
  exit 0
fi

seconds="${1:-60}"
shift || true
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(bmp jpeg png tiff tga pcx pnm)
failed=0
for f in "${formats[@]}"; do
  work="$build/corpus/$f"
  crashes="$build/crashes/$f"
  mkdir -p "$work" "$crashes"
  cp -n tests/imaging/corpus/"$f"/* "$work"/
  echo "== fuzz_$f for ${seconds}s"
  if ! "$build/fuzz_$f" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -malloc_limit_mb=512 -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 \
       >"$build/fuzz_$f.log" 2>&1; then
    echo "fuzz_$f FAILED: see $build/fuzz_$f.log and $crashes/"
    failed=1
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added|peak_rss_mb)" "$build/fuzz_$f.log" || true
done
exit $failed
