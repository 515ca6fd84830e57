#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, window and
# end-to-end (each X test starts its own Xvfb), then the same tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the file-reader fuzzers
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Leaks inside the X and font libraries are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" -LE fuzz

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLIX_WERROR=ON \
  -DBRELLIX_SANITIZE=ON -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE fuzz

echo "== fuzzers (clang, libFuzzer, bounded time)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRELLIX_FUZZ=ON -DBRELLIX_GUI=OFF -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -L fuzz
