#!/usr/bin/env bash
# Runs the core benchmarks on the one-million-entry bench word base and
# prints a summary against the targets.
#
#   bash bench/run.sh BUILD_DIR [Google Benchmark flags...]
#
# Builds nothing: `make bench` builds first. The word base is made in
# BUILD_DIR/bench-data on the first run and reused afterwards; the results
# are left in BUILD_DIR/bench-results.json.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bash bench/run.sh BUILD_DIR [benchmark flags...]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
shift

GEN=$BUILD/bench/lexara-bench-gen
BENCH=$BUILD/bench/lexara_bench
CLI=$BUILD/lexara-cli
DATA=$BUILD/bench-data
RESULTS=$BUILD/bench-results.json
WORDS=$DATA/1000words.txt
RUNS=5

for exe in "$GEN" "$BENCH" "$CLI"; do
  if [ ! -x "$exe" ]; then
    echo "run.sh: $exe is missing; build with 'make bench' (needs libbenchmark-dev)" >&2
    exit 2
  fi
done
if ! command -v jq >/dev/null 2>&1; then
  echo "run.sh: jq is needed for the summary (apt-get install jq)" >&2
  exit 2
fi

echo "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
echo "== word base"
"$GEN" "$DATA"

echo "== core benchmarks"
"$BENCH" --data-dir="$DATA" --benchmark_out="$RESULTS" --benchmark_out_format=json "$@"

echo "== lexara-cli lookup of $(wc -l < "$WORDS") words, whole process, $RUNS runs"
# One run to warm the caches and to check the output.
lines=$("$CLI" --data-dir "$DATA" lookup < "$WORDS" | wc -l)
if [ "$lines" -ne "$(wc -l < "$WORDS")" ]; then
  echo "run.sh: lexara-cli printed $lines lines for $(wc -l < "$WORDS") words" >&2
  exit 1
fi
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --runs "$RUNS" --warmup 1 --export-json "$BUILD/bench-cli.json" \
    "'$CLI' --data-dir '$DATA' lookup < '$WORDS' > /dev/null"
  cli_s=$(jq '.results[0].median' "$BUILD/bench-cli.json")
else
  times=()
  for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    "$CLI" --data-dir "$DATA" lookup < "$WORDS" > /dev/null
    end=$(date +%s%N)
    times+=("$(( end - start ))")
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  echo "runs (ms): $(printf '%s\n' $sorted | awk '{printf "%.1f ", $1 / 1e6}')"
  cli_s=$(printf '%s\n' $sorted | awk -v k=$(( (RUNS + 1) / 2 )) 'NR == k {printf "%.4f", $1 / 1e9}')
fi

# --- summary -------------------------------------------------------------------

# value NAME_PREFIX FIELD: FIELD of the benchmark whose name starts with
# NAME_PREFIX ("" when it did not run).
value() {
  jq -r --arg n "$1" --arg f "$2" \
    '[.benchmarks[] | select(.run_type == "iteration" and (.name | startswith($n)))][0][$f] // empty' \
    "$RESULTS"
}
verdict() { if awk "BEGIN {exit !($1)}"; then echo PASS; else echo MISS; fi; }

build_mbs=$(value BuildOffsetIndex bytes_per_second | awk '{if ($1 != "") printf "%.0f", $1 / 1e6}')
scan_mbs=$(value ScanLineFeeds bytes_per_second | awk '{if ($1 != "") printf "%.0f", $1 / 1e6}')
fw_mixed=$(value FindWord/mixed median_us)
fw_existing=$(value FindWord/existing median_us)
fw_missing=$(value FindWord/missing median_us)
bf=$(value FindBaseForm median_us)
bf_word=$(value FindBaseForm label)
bf_tries=$(value FindBaseForm tries)

echo
echo "== summary ($(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))"
printf '%-44s %-22s %-12s %s\n' "measure" "result" "target" "verdict"
row() { printf '%-44s %-22s %-12s %s\n' "$1" "$2" "$3" "$4"; }
if [ -n "$build_mbs" ] && [ -n "$scan_mbs" ]; then
  ratio=$(awk -v b="$build_mbs" -v s="$scan_mbs" 'BEGIN {printf "%.2f", b / s}')
  row "BuildOffsetIndex" "$build_mbs MB/s" "" ""
  row "block scan for U+000A" "$scan_mbs MB/s" "" ""
  row "BuildOffsetIndex / scan" "$ratio" ">= 0.50" "$(verdict "$ratio >= 0.5")"
else
  row "BuildOffsetIndex / scan" "not run" ">= 0.50" "-"
fi
if [ -n "$fw_mixed" ]; then
  row "FindWord median (mixed keys)" "$(printf '%.1f us' "$fw_mixed")" "< 100 us" \
    "$(verdict "$fw_mixed < 100")"
  row "  existing / missing keys" "$(printf '%.1f / %.1f us' "$fw_existing" "$fw_missing")" "" ""
else
  row "FindWord median (mixed keys)" "not run" "< 100 us" "-"
fi
if [ -n "$bf" ]; then
  row "FindBaseForm median ($bf_word, $bf_tries tries)" "$(printf '%.1f us' "$bf")" "< 1000 us" \
    "$(verdict "$bf < 1000")"
else
  row "FindBaseForm median" "not run" "< 1000 us" "-"
fi
row "lexara-cli lookup, 1000 words" "$(printf '%.3f s (median)' "$cli_s")" "< 0.5 s" \
  "$(verdict "$cli_s < 0.5")"
