#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game in a window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build
# The build folder is the game folder: vesk.ini there names the content folder.
cd "$root/build"
exec "$root/build/apps/vesk/vesk" -window "$@"
