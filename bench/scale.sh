#!/usr/bin/env bash
# The costs across sizes of the word base, in one command:
#
#   bash bench/scale.sh BUILD [--no-build] [--work DIR] [--cpus 0,1]
#                             [--sizes 10000,100000,...] [--runs 5] [--keep]
#                             [--markdown FILE] ...
#
# Builds the three programs it runs in BUILD (lexara-cli, lexara-bench-gen,
# lexara-window-bench; --no-build skips that), then hands every other
# argument to bench/scale.py, which describes the rows (python3 bench/scale.py -h).
# The data goes into --work DIR (kept, and reused by the next run), or
# without it into a fresh temporary folder removed at the end; never into
# BUILD.
set -euo pipefail

if [ $# -lt 1 ] || [ "${1#-}" != "$1" ]; then
  echo "usage: bash bench/scale.sh BUILD [--no-build] [--work DIR] [scale.py options...]" >&2
  exit 2
fi
BUILD=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

build=1
args=()
for arg in "$@"; do
  if [ "$arg" = "--no-build" ]; then build=0; else args+=("$arg"); fi
done

if [ "$build" = 1 ]; then
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    echo "scale.sh: $BUILD is no build folder; configure it first, e.g." >&2
    echo "  cmake -S . -B $BUILD -DCMAKE_BUILD_TYPE=Release" >&2
    exit 2
  fi
  if ! log=$(cmake --build "$BUILD" -j"$(nproc)" \
    --target lexara-cli lexara-bench-gen lexara-window-bench 2>&1); then
    printf '%s\n' "$log" | tail -n 40 >&2
    echo "scale.sh: the build failed" >&2
    exit 1
  fi
fi

exec python3 "$here/scale.py" "$BUILD" ${args[@]+"${args[@]}"}
