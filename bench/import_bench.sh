#!/usr/bin/env bash
# Times imports with lexara-cli as whole processes and prints them against
# their targets:
#
#   - Debian's Mueller English-Russian dictionary (mueller7-dict: 46,205
#     index lines, 9.3 MB of dictzipped text), import < 300 ms;
#   - GCIDE (dict-gcide, installed by scripts/install-deps.sh --bench:
#     203,641 index lines, 40 MB of dictzipped text, a 355 MB entry file),
#     import < 3 s;
#   - the StarDict and tab exports of Mueller, < 3 s each.
#
# With GNU time (/usr/bin/time) it also takes the peak resident size of the
# imports of Mueller, of GCIDE and of a source eight times Mueller's size
# (its tab export with each headword written eight times, a letter apart:
# 367,224 entries, a 124 MiB entry file), against the target peak < 1.5 x
# the entry file + 16 MiB (the import holds the source's index, its cache of
# inflated chunks and one entry; the index build maps the entry file; the
# program and its blocks take a few MiB).
#
#   bash bench/import_bench.sh BUILD_DIR [RUNS]
#
# Builds nothing. Each run imports into a fresh data folder under
# BUILD_DIR/bench-import (as "Mueller" and "Gcide": the default records hold
# "EngRus") and exports from it; the medians over RUNS runs (default 5) are
# reported, after one run that warms the page cache. Without gcide.index the
# GCIDE rows are left out with a note.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bash bench/import_bench.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
RUNS=${2:-5}
CLI=$BUILD/lexara-cli
MUELLER=${MUELLER_INDEX:-/usr/share/dictd/mueller7.index}
GCIDE=${GCIDE_INDEX:-/usr/share/dictd/gcide.index}
WORK=$BUILD/bench-import

if [ ! -x "$CLI" ]; then
  echo "import_bench.sh: $CLI is missing; build first" >&2
  exit 2
fi
if [ ! -e "$MUELLER" ]; then
  echo "import_bench.sh: $MUELLER is missing (scripts/install-deps.sh installs mueller7-dict)" >&2
  exit 2
fi
have_gcide=no
[ -e "$GCIDE" ] && have_gcide=yes

# ms COMMAND...: runs it with its output thrown away and prints the
# milliseconds it took.
ms() {
  local t0 t1
  t0=$(date +%s%N)
  if ! "$@" >/dev/null; then
    echo "import_bench.sh: failed: $*" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk -v k=$(((RUNS + 1) / 2)) 'NR == k'; }

one_run() {
  rm -rf "$WORK"
  mkdir -p "$WORK/data" "$WORK/out"
  local i s t
  i=$(ms "$CLI" --data-dir "$WORK/data" import dictd "$MUELLER" Mueller)
  s=$(ms "$CLI" --data-dir "$WORK/data" export stardict Mueller "$WORK/out")
  t=$(ms "$CLI" --data-dir "$WORK/data" export tab Mueller "$WORK/out/Mueller.tab")
  echo "$i $s $t"
}

gcide_run() {
  rm -rf "$WORK/gcide"
  mkdir -p "$WORK/gcide"
  ms "$CLI" --data-dir "$WORK/gcide" import dictd "$GCIDE" Gcide
}

echo "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== $MUELLER: import, StarDict export, tab export; $RUNS runs after a warm-up"
one_run >/dev/null
"$CLI" --data-dir "$WORK/data" --dict Mueller count | sed 's/^/   entries: /'
results=()
for _ in $(seq "$RUNS"); do results+=("$(one_run)"); done
printf '   runs (ms): %s\n' "${results[@]}"
import_ms=$(printf '%s\n' "${results[@]}" | awk '{print $1}' | median)
stardict_ms=$(printf '%s\n' "${results[@]}" | awk '{print $2}' | median)
tab_ms=$(printf '%s\n' "${results[@]}" | awk '{print $3}' | median)

if [ "$have_gcide" = yes ]; then
  echo "== $GCIDE: import; $RUNS runs after a warm-up"
  gcide_run >/dev/null
  "$CLI" --data-dir "$WORK/gcide" --dict Gcide count | sed 's/^/   entries: /'
  gcide_runs=()
  for _ in $(seq "$RUNS"); do gcide_runs+=("$(gcide_run)"); done
  printf '   runs (ms): %s\n' "${gcide_runs[*]}"
  gcide_ms=$(printf '%s\n' "${gcide_runs[@]}" | median)
  rm -rf "$WORK/gcide"
fi

# peak_kb SOURCE_FORMAT SOURCE NAME: imports into a fresh data folder and
# prints the peak resident size in KiB and the entry file's size in bytes.
peak_kb() {
  rm -rf "$WORK/peak"
  mkdir -p "$WORK/peak"
  /usr/bin/time -f '%M' -o "$WORK/peak.kb" \
    "$CLI" --data-dir "$WORK/peak" import "$1" "$2" "$3" >/dev/null
  echo "$(cat "$WORK/peak.kb") $(stat -c %s "$WORK/peak/$3.DIC")"
}
have_time=no
if [ -x /usr/bin/time ]; then
  have_time=yes
  mueller_peak=$(peak_kb dictd "$MUELLER" Mueller)
  [ "$have_gcide" = yes ] && gcide_peak=$(peak_kb dictd "$GCIDE" Gcide)
  "$CLI" --data-dir "$WORK/data" export tab Mueller "$WORK/out/Mueller.tab" >/dev/null
  awk -F'\t' -v OFS='\t' '{ w = $1; for (i = 1; i <= 8; i++) { $1 = w substr("abcdefgh", i, 1); print } }' \
    "$WORK/out/Mueller.tab" >"$WORK/out/Big.tab"
  big_peak=$(peak_kb tab "$WORK/out/Big.tab" Big)
fi
rm -rf "$WORK"

verdict() { if [ "$1" -lt "$2" ]; then echo PASS; else echo MISS; fi; }
row() { printf '%-36s %-12s %-10s %s\n' "$1" "$2" "$3" "$4"; }
echo
row "measure (median)" "result" "target" "verdict"
row "import dictd mueller7" "$import_ms ms" "< 300 ms" "$(verdict "$import_ms" 300)"
if [ "$have_gcide" = yes ]; then
  row "import dictd gcide" "$gcide_ms ms" "< 3000 ms" "$(verdict "$gcide_ms" 3000)"
else
  echo "(no $GCIDE: scripts/install-deps.sh --bench installs dict-gcide)"
fi
row "export stardict" "$stardict_ms ms" "< 3000 ms" "$(verdict "$stardict_ms" 3000)"
row "export tab" "$tab_ms ms" "< 3000 ms" "$(verdict "$tab_ms" 3000)"
if [ "$have_time" = yes ]; then
  # peak_row LABEL "KB BYTES": the peak against 1.5 x the entry file + 16 MiB.
  peak_row() {
    local kb=${2% *} limit=$((${2#* } * 3 / 2 + 16 * 1048576))
    row "$1" "$((kb / 1024)) MiB" "< $((limit / 1048576)) MiB" "$(verdict $((kb * 1024)) "$limit")"
  }
  peak_row "import peak, mueller7" "$mueller_peak"
  [ "$have_gcide" = yes ] && peak_row "import peak, gcide" "$gcide_peak"
  peak_row "import peak, 8 x mueller7 (tab)" "$big_peak"
else
  echo "(no /usr/bin/time: the peak memory of the import is not measured)"
fi
