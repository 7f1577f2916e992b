#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREX_WERROR=ON
fi
cmake --build build -j"$(nproc)"
