#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package dovrex_VERSION_ARCH.deb in the
# repository's root folder, ready for: sudo apt install ./dovrex_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -rf build/package
rm -f dovrex_*.deb # an older version would make the install's file name ambiguous
cpack -G DEB --config build/CPackConfig.cmake -B build/package
mv build/package/dovrex_*.deb .
dpkg-deb -f dovrex_*.deb Package Version Depends
ls dovrex_*.deb
