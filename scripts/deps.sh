#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
set -euo pipefail
packages=(
    build-essential cmake ninja-build ccache clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libgmp-dev
    zlib1g-dev zip libsdl2-dev libfreetype-dev fonts-dejavu-core
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
    libgl-dev libegl-dev libegl1 libegl-mesa0 libgl1-mesa-dri
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
