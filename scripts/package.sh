#!/usr/bin/env bash
# Installs what building needs (no test packages), builds only what the package ships, in
# build-package/ (tests, benchmarks and tools off, so the test build in build/ is left alone),
# and makes the Debian package dovrex_VERSION_ARCH.deb in the repository's root folder, ready
# for: sudo apt install ./dovrex_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build

# ccache is used when it is installed, never required.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-package/CMakeCache.txt ]; then
    cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDOVREX_HARDENING=ON -DDOVREX_TESTS=OFF -DDOVREX_BENCH=OFF -DDOVREX_TOOLS=OFF "${launcher[@]}"
fi
find build-package -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build build-package -j"$(nproc)"

rm -rf build-package/package
rm -f dovrex_*.deb # an older version would make the install's file name ambiguous
cpack -G DEB --config build-package/CPackConfig.cmake -B build-package/package
mv build-package/package/dovrex_*.deb .
dpkg-deb -f dovrex_*.deb Package Version Depends
ls dovrex_*.deb
