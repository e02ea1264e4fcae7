#!/usr/bin/env bash
# Configures and builds into ${RIZA_BUILD_DIR:-build}. The folder is configured
# on every run with the project's settings (Release, warnings as errors), so
# that a folder first configured by hand cannot keep laxer ones.
#   scripts/build.sh                      # everything: programs, tests, benchmarks
#   scripts/build.sh --target Riza        # some targets (arguments of cmake --build)
#   scripts/build.sh -DRIZA_SANITIZE=ON   # an option more (-D arguments go to the configuration)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIZA_BUILD_DIR:-$root/build}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$root"

options=()
build_args=()
for arg in "$@"; do
  case $arg in
    -D*) options+=("$arg") ;;
    *) build_args+=("$arg") ;;
  esac
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIZA_WERROR=ON "${options[@]}" >/dev/null
cmake --build "$build" "${build_args[@]}"
