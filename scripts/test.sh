#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, window and
# end-to-end (each X test starts its own Xvfb), then the same tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the file-reader fuzzers
# for a bounded time.
#
#   scripts/test.sh [--ci | --allow-skips]
#
# --ci: a test that cannot run here (a skip) fails instead, and so does the run
# if ctest reports any test not run. It is the default when CI=true is in the
# environment, as in CI; --allow-skips turns it off, as on a developer's machine.
set -euo pipefail
cd "$(dirname "$0")/.."

ci_mode=0
[[ "${CI:-}" == "true" ]] && ci_mode=1
for arg in "$@"; do
  case "$arg" in
    --ci) ci_mode=1 ;;
    --allow-skips) ci_mode=0 ;;
    *) echo "usage: $0 [--ci | --allow-skips]" >&2; exit 2 ;;
  esac
done
if (( ci_mode )); then
  export BRELLIX_NO_SKIPS=1
else
  unset BRELLIX_NO_SKIPS
fi

bash scripts/setup.sh

# At most 6 jobs: the machine is shared.
jobs=$(nproc)
(( jobs > 6 )) && jobs=6
# A limit for any test registered without a TIMEOUT of its own.
default_timeout=300

# Runs ctest; in CI mode a test that did not run (skipped) fails the run.
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest --timeout "$default_timeout" "$@" 2>&1 | tee "$log" || status=$?
  if (( status == 0 && ci_mode )) && grep -q "The following tests did not run" "$log"; then
    echo "CI mode: tests were skipped (see above)" >&2
    status=1
  fi
  rm -f "$log"
  return "$status"
}
export QT_QPA_PLATFORM=offscreen
# Leaks inside the X and font libraries are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
run_ctest --test-dir build --output-on-failure -j "$jobs" -LE fuzz

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLIX_WERROR=ON \
  -DBRELLIX_SANITIZE=ON -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
run_ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE fuzz

echo "== fuzzers (clang, libFuzzer, bounded time)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRELLIX_FUZZ=ON -DBRELLIX_GUI=OFF -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
run_ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
