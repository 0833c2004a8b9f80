#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails), then the fuzz targets for 20 seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
# Sanitizer settings for the instrumented builds, which also run their own generators. The font
# and display libraries keep caches for the life of the process; their allocations are not ours.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")

if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVINTREL_SANITIZE=ON -DVINTREL_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$JOBS"
  (cd build-asan && ctest --output-on-failure -j "$JOBS")
fi

if [ "${SKIP_FUZZ:-0}" != "1" ]; then
  echo "== fuzz targets"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVINTREL_FUZZ=ON -DVINTREL_TESTS=OFF -DVINTREL_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS"
  for f in build-fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f"); name=${name#fuzz_}
    corpus=fuzz/corpus/$name
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "fuzz $name for ${FUZZ_SECONDS}s"
    "$f" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      -artifact_prefix=build-fuzz/ "$work" 2>&1 | tail -3
    rm -rf "$work"
  done
fi

echo "== summary"
(cd build && ctest -j "$JOBS" 2>&1 | tail -n 3)
