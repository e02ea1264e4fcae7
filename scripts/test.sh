#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on both engines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIZA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/pg-cluster.sh" start
trap 'source "$root/scripts/pg-cluster.sh" stop' EXIT

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
