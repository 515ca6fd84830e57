#!/usr/bin/env bash
# Installs what building and running need and is missing, builds Brellix (without
# its tests, so no test package is needed) and starts it from its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target brellix
exec build/bin/brellix "$@"
