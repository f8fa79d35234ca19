#!/usr/bin/env bash
# Installs, with apt-get, whatever of the kit's build and test dependencies
# this Debian 12 machine lacks. Safe to run again: installed packages are
# skipped, and nothing is fetched when all are present.
set -euo pipefail

packages=(
    # native build, unit tests and benchmarks
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format git
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
    # Windows programs, built with mingw-w64 and tried under Wine
    g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 fonts-wine xvfb xauth x11-utils
    fonts-wqy-zenhei imagemagick locales zlib1g-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
