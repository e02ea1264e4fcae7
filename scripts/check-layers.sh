#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, or when a
# library's CMake DEPENDS name one. The table below is the layer order of the
# code base (CONTRIBUTING.md explains it): each module lists the modules it
# builds on directly; what those build on is allowed too. A new module adds
# its line here, with the same dependencies as its riza_add_library call.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A direct=(
  [platform/core]=""
  [platform/db]="platform/core"
  [platform/data]="platform/core"
  [platform/settings]="platform/core"
  [platform/dataprovider]="platform/data platform/db"
  [platform/ui]="platform/settings"
  [platform/databind]="platform/data platform/ui"
  [platform/report]="platform/core" # Qt Gui only: never QtSql nor the expression language
  [platform/reportui]="platform/ui platform/report"
  [framework]="platform/core"
  [framework/expressions]="framework platform/data"
  [framework/exprforms]="framework/expressions platform/ui"
  [framework/db]="framework platform/db"
  [framework/data]="framework platform/data"
  [framework/forms]="framework platform/databind"
  [framework/lists]="framework/forms platform/dataprovider"
  [framework/connect]="framework/forms platform/db"
  [shell]="framework/db framework/data platform/dataprovider platform/ui assets/engine" # ui: window-message numbers; assets/engine: the constants, rule rates and transfer statuses of the folder procedures; framework/data, platform/dataprovider: the record saver
  [shell/forms]="shell framework/forms framework/connect framework/lists"
  [assets/engine]="framework/expressions"
  [reports/binding]="framework/expressions platform/db platform/report"
  [reports/selection]="framework/lists"
  [reports/lists]="reports/selection framework/data framework/db reports/binding platform/reportui"
  [reports/repository]="shell framework/lists framework/forms platform/reportui reports/binding" # reports/binding: the report expressions and query sources; the report pieces of the main window come through its hooks
  [accounting/records]="shell framework/forms framework/data platform/dataprovider"
  [accounting/references]="accounting/records"
  [accounting/parameters]="accounting/records framework/lists"
  [accounting/analytics]="shell framework/lists"
  [accounting/templates]="accounting/records accounting/analytics framework/lists"
  [accounting/leases]="accounting/records framework/lists"
  [assets/module]="assets/engine shell framework/data platform/dataprovider"
  [assets/card]="assets/module framework/forms framework/lists"
  [assets/rules]="assets/module framework/lists"
  [assets/batch]="assets/module framework/forms"
  [reports/data]="assets/module framework/lists framework/forms reports/selection reports/binding" # report data computes partial plans through the asset module; reports/selection: the filters' SQL; reports/binding: the sources over datasets
  [accounting/export]="accounting/records framework/exprforms" # calculated columns: the expression language and its builder
  [transfer]="shell framework/lists framework/connect framework/forms"
  [transfer/forms]="transfer"
  [tools]="assets/module accounting/references accounting/leases" # the sample folder, written through the asset module
  [apps]="any"
  [apps/riza]="any"
  [apps/varnop]="transfer/forms"
)

# Every module a module may include: itself and its dependencies, transitively.
declare -A allowed=()
closure() {
  local module=$1 dep
  [ -n "${allowed[$module]+x}" ] && return
  allowed[$module]=" $module "
  for dep in ${direct[$module]}; do
    [ "$dep" = any ] && { allowed[$module]=any; return; }
    closure "$dep"
    allowed[$module]+="${allowed[$dep]} "
  done
}
for module in "${!direct[@]}"; do closure "$module"; done

# The module of a path: its longest leading folder that the table names.
module_of() {
  local first=${1%%/*} rest=${1#*/}
  local second=$first/${rest%%/*}
  module=
  if [ -n "${direct[$second]+x}" ]; then module=$second
  elif [ -n "${direct[$first]+x}" ]; then module=$first
  fi
}

may_include() { [ "${allowed[$1]}" = any ] || [[ "${allowed[$1]}" == *" $2 "* ]]; }

failures=0
fail() { echo "$1" >&2; failures=$((failures + 1)); }

# 1. Includes. Tests and benchmarks are left out.
mapfile -t files < <(git ls-files -- 'platform/*' 'framework/*' 'shell/*' 'assets/*' 'accounting/*' 'reports/*' \
  'transfer/*' 'apps/*' 'tools/*' | grep -E '\.(h|cpp)$')
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  include=${rest#*\"}
  include=${include%%\"*}
  [[ "$include" == */* ]] || continue # a header of the same folder
  module_of "$file"
  from=$module
  module_of "$include"
  to=$module
  if [ -z "$from" ]; then
    fail "$file: folder absent from the layer table of scripts/check-layers.sh"
  elif [ -z "$to" ]; then
    fail "$file:$line: #include \"$include\" is outside the layers (tests, a relative path?)"
  elif ! may_include "$from" "$to"; then
    fail "$file:$line: $from may not include $include ($to is not below it)"
  fi
done < <(grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" || true)

# 2. CMake: the riza_* libraries a library links must be allowed by the table.
declare -A module_of_target=()
calls=$(git ls-files -- '*CMakeLists.txt' | { grep -v -E '^(tests|benchmarks)/' || true; } | while IFS= read -r cmake; do
  dir=$(dirname "$cmake")
  tr '\n' ' ' <"$cmake" | grep -o 'riza_add_library([^)]*)' | sed "s|^|$dir |" || true
done)
while read -r dir _ name _; do
  [ -n "$dir" ] || continue
  module_of "$dir/"
  module_of_target[${name}]=${module:-$dir}
done < <(echo "$calls" | sed 's/riza_add_library(/riza_add_library( /; s/)$/ )/')
while read -r dir rest; do
  [ -n "$dir" ] || continue
  module_of "$dir/" # a folder below a module's own (apps/riza) is that module
  folder=$dir
  dir=${module:-$dir}
  deps=$(echo "$rest" | sed -n 's/.*DEPENDS\(.*\))/\1/p')
  for dep in $deps; do
    [[ "$dep" == riza_* ]] || continue
    to=${module_of_target[$dep]:-}
    if [ -z "$to" ]; then
      fail "$folder/CMakeLists.txt: $dep is not a library of the layers"
    elif [ -z "${direct[$dir]+x}" ]; then
      fail "$folder/CMakeLists.txt: folder absent from the layer table of scripts/check-layers.sh"
    elif ! may_include "$dir" "$to"; then
      fail "$folder/CMakeLists.txt: links $dep ($to), which is not below $dir"
    fi
  done
done <<<"$calls"

if [ "$failures" -ne 0 ]; then
  echo "Layer check: $failures fault(s); the order is in CONTRIBUTING.md" >&2
  exit 1
fi
echo "Layer check: every include and link goes down the layers"
