#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests nor the
# benchmarks), and starts Riza. With no connection profile yet, Riza works on
# its embedded engine (SQLite) in the user's data directory
# (~/.local/share/ZEPH/Riza/Data). "scripts/run.sh varnop" starts the transfer
# program Varnop instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RIZA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
programs=(--target Riza)
[ -f "$root/apps/varnop/CMakeLists.txt" ] && programs+=(Varnop)
"$root/scripts/build.sh" "${programs[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Aucun écran graphique (DISPLAY) : lancez Riza depuis une session graphique, ou par xvfb-run." >&2
  exit 1
fi
program=Riza
[ "${1:-}" = varnop ] && program=Varnop
exec "$build/$program"
