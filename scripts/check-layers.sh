#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above its own.
#
# The layers, lowest first (doc/architecture.md):
#   base < config < wordbase < formats, render    (the core)
#        < res < ui < editor, dicts               (the window's folders; res
#                                                  is ids and texts, headers only)
#        < app                                    (on top)
# Folders named side by side stand on one layer and do not include each
# other. tools/, tests/, bench/ and fuzz/ may include anything, so only src/
# is checked.
#
# Usage: check-layers.sh [ROOT]  (default: the checkout holding this script)
set -euo pipefail

root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}

rank() {
  case "$1" in
    base) echo 0 ;;
    config) echo 1 ;;
    wordbase) echo 2 ;;
    formats | render) echo 3 ;;
    res) echo 4 ;;
    ui) echo 5 ;;
    editor | dicts) echo 6 ;;
    app) echo 7 ;;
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
  [ "$rt" -lt "$rf" ]
}

cd "$root"
failed=0
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  while IFS= read -r inc; do
    to=${inc%%/*}
    [ "$to" = "$inc" ] && continue  # same folder, no folder named
    [ "$to" = ".." ] && to=$(echo "$inc" | cut -d/ -f2)
    if ! allowed "$from" "$to"; then
      echo "$file: includes \"$inc\" from a layer above src/$from/ or beside it"
      failed=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -type f \( -name '*.h' -o -name '*.cc' \) | sort)

if [ "$failed" -ne 0 ]; then
  echo "check-layers: includes against the layers (see the top of scripts/check-layers.sh)"
  exit 1
fi
echo "check-layers: every include keeps to the layers"
