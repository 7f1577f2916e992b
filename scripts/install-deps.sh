#!/usr/bin/env bash
# Installs the Debian 12 packages Dovrex needs, only those that are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl1-mesa-dev fonts-dejavu-core fonts-dejavu-extra
    libssl-dev libcurl4-openssl-dev
    # the live-site lists: HTML pages and sitemaps, gzip-compressed ones
    libxml2-dev zlib1g-dev
    nginx openssl
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    # the layout check of CI (scripts/check-format.sh), pinned so that its verdict does not drift
    clang-format-14
    xvfb xauth
    # the installed files and the package: icon sizes, manual pages and HTML manuals, their checks
    librsvg2-bin mandoc cmark-gfm dpkg-dev desktop-file-utils appstream
    xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
