#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program in a window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build
cd "$root/data"
exec "$root/build/apps/vesk/vesk" "$@"
