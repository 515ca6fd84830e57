#!/usr/bin/env bash
# Installs what is missing, builds Brellix and starts it from its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target brellix
exec build/bin/brellix "$@"
