#!/usr/bin/env bash
# Installs the Debian 12 packages Dovrex needs, only those that are missing.
#   install-deps.sh          what building the programs and running the tests need
#   install-deps.sh --build  what building the programs and the package needs, no more: no web
#                            server (installing nginx starts one on port 80), no test libraries
set -euo pipefail

# The programs, their installed files (icon sizes, manual pages and HTML manuals) and the package.
build_packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev file
    qt6-base-dev libgl1-mesa-dev
    libssl-dev libcurl4-openssl-dev
    # a list's journal
    libsqlite3-dev
    librsvg2-bin mandoc cmark-gfm
    # the live-site lists: HTML pages and sitemaps, gzip-compressed ones
    libxml2-dev zlib1g-dev
)
# The tests, benchmarks, sanitizer and fuzz builds, and the checks of the package.
test_packages=(
    qt6-qpa-plugins fonts-dejavu-core fonts-dejavu-extra
    nginx openssl
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    # the layout check of CI (scripts/check-format.sh), pinned so that its verdict does not drift
    clang-format-14
    # the lint of CI (scripts/run-clang-tidy.sh), pinned for the same reason
    clang-tidy-14
    xvfb xauth x11-utils
    # the screen reader test: a D-Bus session and the AT-SPI bus
    dbus-daemon dbus-bin at-spi2-core
    desktop-file-utils appstream xdg-utils lintian devscripts
)

packages=("${build_packages[@]}")
case "${1:-}" in
    --build) ;;
    "") packages+=("${test_packages[@]}") ;;
    *)
        echo "usage: install-deps.sh [--build]" >&2
        exit 2
        ;;
esac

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
