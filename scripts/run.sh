#!/usr/bin/env bash
# Installs what is missing, builds, and starts Riza on the embedded engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIZA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

if [ -x "$build/apps/Riza" ]; then
  exec "$build/apps/Riza" "$@"
fi
echo "Le programme Riza n'est pas encore construit : seules les bibliothèques et leurs tests existent pour l'instant."
