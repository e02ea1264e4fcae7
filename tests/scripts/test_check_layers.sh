#!/usr/bin/env bash
# The layer check: the tree passes; in a throw-away repository that carries
# the check and its table, an include that each row allows passes, and an
# include of a header of a row above fails with its own line.
set -euo pipefail
source_root=${1:?the source tree}
faults=0
fault() { echo "FAIL: $1" >&2; faults=$((faults + 1)); }

# 1. The tree itself.
"$source_root/scripts/check-layers.sh" >/dev/null || fault "the tree breaks the layers"

work=$(mktemp -d)
plant() { # folder file include
  mkdir -p "$work/$(dirname "$1")"
  printf '#include "%s"\n' "$2" >"$work/$1"
}
run_check() {
  (cd "$work" && git add -A && scripts/check-layers.sh) >"$work.out" 2>&1
}
trap 'rm -rf "$work" "$work.out"' EXIT
mkdir -p "$work/scripts"
cp "$source_root/scripts/check-layers.sh" "$work/scripts/"
git -C "$work" init -q

# 2. What each new row builds on.
allowed=(
  "reports/lists/A.cpp|framework/lists/ZEPHList.h"
  "reports/repository/A.cpp|shell/GlobalDM.h"
  "reports/repository/B.cpp|framework/forms/KVMDIChildFrm.h"
  "reports/data/A.cpp|assets/module/VazorDM.h"
  "reports/data/B.cpp|framework/lists/ZEPHList.h"
  "assets/batch/A.cpp|assets/module/VazorDM.h"
  "accounting/export/A.cpp|accounting/records/RecordSaver.h"
  "accounting/export/B.cpp|framework/expressions/Evaluator.h"
  "accounting/export/C.cpp|framework/exprforms/Builder.h"
  "transfer/A.cpp|shell/GlobalDM.h"
  "transfer/B.cpp|framework/connect/KVDbxConnect.h"
  "transfer/C.cpp|framework/lists/ZEPHList.h"
  "transfer/forms/A.cpp|transfer/A.h"
  "apps/varnop/A.cpp|transfer/forms/A.h"
  "tools/A.cpp|shell/AdminDM.h"
  "tools/B.cpp|assets/module/VazorDM.h"
)
for case in "${allowed[@]}"; do plant "${case%%|*}" "${case#*|}"; done
run_check || fault "an allowed include is refused: $(cat "$work.out")"

# 3. One include of a higher row per new row (and for the rule on the asset
# module: what drives it ranks above it).
refused=(
  "reports/lists/X.cpp|reports/data/ReportClasses.h"
  "reports/lists/Y.cpp|assets/module/VazorDM.h"
  "reports/repository/X.cpp|reports/data/ReportClasses.h"
  "reports/repository/Y.cpp|assets/module/VazorDM.h"
  "reports/data/X.cpp|reports/repository/ReportMenuTexts.h"
  "reports/data/Y.cpp|assets/card/VazorFrm.h"
  "accounting/export/X.cpp|assets/module/VazorDM.h"
  "accounting/references/X.cpp|assets/module/VazorDM.h"
  "transfer/X.cpp|transfer/forms/A.h"
  "transfer/forms/X.cpp|shell/forms/Main.h"
  "apps/varnop/X.cpp|apps/riza/RizaApplication.h"
  "apps/varnop/Y.cpp|assets/module/VazorDM.h"
  "tools/X.cpp|apps/riza/RizaApplication.h"
  "tools/Y.cpp|assets/card/VazorFrm.h"
  "shell/forms/X.cpp|reports/lists/ZEPHFullListFrm.h"
  "shell/forms/Y.cpp|reports/repository/ReportMenuTexts.h"
)
for case in "${refused[@]}"; do plant "${case%%|*}" "${case#*|}"; done
# A link up, in CMake: the report data below the asset card.
mkdir -p "$work/assets/card" "$work/assets/module"
echo 'riza_add_library(riza_assets_module)' >"$work/assets/module/CMakeLists.txt"
echo 'riza_add_library(riza_assets_card DEPENDS riza_assets_module)' >"$work/assets/card/CMakeLists.txt"
echo 'riza_add_library(riza_reports_data DEPENDS riza_assets_card)' >"$work/reports/data/CMakeLists.txt"
if run_check; then
  fault "the check passes with includes of higher rows"
else
  for case in "${refused[@]}"; do
    grep -q -F "${case%%|*}:1: " "$work.out" || fault "${case%%|*} including ${case#*|} is not refused"
  done
  count=$(grep -c ' may not include ' "$work.out" || true)
  [ "$count" -eq "${#refused[@]}" ] || fault "$count includes refused, ${#refused[@]} planted: $(cat "$work.out")"
  grep -q -F 'reports/data/CMakeLists.txt: links riza_assets_card' "$work.out" || fault "the link up is not refused"
  faults_found=$(grep -c -E '^[a-z]' "$work.out" || true)
  [ "$faults_found" -eq $((${#refused[@]} + 1)) ] || fault "faults other than the planted ones: $(cat "$work.out")"
fi
if [ "$faults" -ne 0 ]; then
  echo "$faults fault(s)" >&2
  exit 1
fi
echo "The layer check passes on the tree and refuses every planted include"
