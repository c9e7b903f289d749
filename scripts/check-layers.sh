#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above its own.
#
# The layers, lowest first:
#   base < config < wordbase < formats, render
#   ui, editor, dicts, res    (the window's folders, above the whole core)
#   app                       (on top)
# formats and render stand side by side: neither includes the other; the
# window's folders may include each other. tools/, tests/, bench/ and fuzz/
# may include anything, so only src/ is checked.
#
# Usage: check-layers.sh [ROOT [ALLOW_LIST]]
# ROOT defaults to the checkout holding this script. ALLOW_LIST (default
# ROOT/scripts/layer-exceptions.txt, may be missing) names files, one per
# line relative to ROOT, that still break the rule while their rework is
# under way; lines starting with '#' are comments.
set -euo pipefail

root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}
allow=${2:-"$root/scripts/layer-exceptions.txt"}

rank() {
  case "$1" in
    base) echo 0 ;;
    config) echo 1 ;;
    wordbase) echo 2 ;;
    formats | render) echo 3 ;;
    ui | editor | dicts | res) echo 4 ;;
    app) echo 5 ;;
    *) echo "" ;;
  esac
}

# May a file of folder $1 include a header of folder $2?
allowed() {
  local from=$1 to=$2 rf rt
  [ "$from" = "$to" ] && return 0
  rf=$(rank "$from")
  rt=$(rank "$to")
  # Headers outside our folders (system, Qt, third party) are not ours to rank.
  [ -z "$rt" ] && return 0
  if [ -z "$rf" ]; then
    echo "check-layers: src/$from/ is in no layer; add it to scripts/check-layers.sh" >&2
    return 1
  fi
  [ "$rt" -lt "$rf" ] && return 0
  [ "$rf" -eq 4 ] && [ "$rt" -eq 4 ] && return 0
  return 1
}

declare -A excepted=()
if [ -f "$allow" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%%#*}
    line=$(echo "$line" | tr -d '[:space:]')
    [ -n "$line" ] && excepted[$line]=1
  done <"$allow"
fi

cd "$root"
failed=0
declare -A breaking=()
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  while IFS= read -r inc; do
    to=${inc%%/*}
    [ "$to" = "$inc" ] && continue  # same folder, no folder named
    [ "$to" = ".." ] && to=$(echo "$inc" | cut -d/ -f2)
    if ! allowed "$from" "$to"; then
      breaking[$file]=1
      if [ -z "${excepted[$file]:-}" ]; then
        echo "$file: includes \"$inc\" from a layer above src/$from/"
        failed=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -type f \( -name '*.h' -o -name '*.cc' \) | sort)

for file in "${!excepted[@]}"; do
  if [ -z "${breaking[$file]:-}" ]; then
    echo "check-layers: $file keeps to the layers now; remove it from ${allow#"$root"/}"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "check-layers: includes against the layers (see the top of scripts/check-layers.sh)"
  exit 1
fi
echo "check-layers: every include keeps to the layers"
