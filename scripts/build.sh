#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache is used when it is installed, never required.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREX_WERROR=ON "${launcher[@]}"
fi
# Qt's moc step can miss headers that arrive with a pull; let it look again (cheap when nothing changed).
find build -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build build -j"$(nproc)"
