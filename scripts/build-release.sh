#!/usr/bin/env bash
# Builds everything as a release is built (-O3) with warnings as errors into build-release/, and
# runs the tests there. GCC warns at -O3 of what it never sees at the -O2 of the other builds
# (it inlines deeper); base/Gcc12Restrict.h holds what GCC 12 reports falsely.
# ccache is used when it is installed, never required.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-release/CMakeCache.txt ]; then
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOVREX_WERROR=ON "${launcher[@]}"
fi
find build-release -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build build-release -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-release --output-on-failure -j"$(nproc)"
