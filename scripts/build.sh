#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
# Lets ccache reuse objects between clones of the repository in other folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
shift || true
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
cmake --build "$root/$dir" -- -j"$(nproc)"
