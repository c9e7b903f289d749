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
# The repetitions of all benchmarks are run in a shuffled order, so that a
# change of load on the machine does not fall on one benchmark alone.
"$BENCH" --data-dir="$DATA" --benchmark_out="$RESULTS" --benchmark_out_format=json \
  --benchmark_enable_random_interleaving=true "$@"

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
# NAME_PREFIX, from the median over its repetitions when there were several
# ("" when it did not run).
value() {
  jq -r --arg n "$1" --arg f "$2" '
    [.benchmarks[] | select(.run_name | startswith($n))] as $runs
    | ([$runs[] | select(.run_type == "aggregate" and .aggregate_name == "median")]
       + [$runs[] | select(.run_type == "iteration")])[0][$f] // empty' "$RESULTS"
}
verdict() { if awk "BEGIN {exit !($1)}"; then echo PASS; else echo MISS; fi; }

mbs() { value "$1" bytes_per_second | awk '{if ($1 != "") printf "%.0f", $1 / 1e6}'; }
us() { if [ -n "$1" ]; then printf '%.1f us' "$1"; else echo "not run"; fi; }
build_mbs=$(mbs BuildOffsetIndex)
scan_mbs=$(mbs ScanLineFeeds)
sketch_mbs=$(mbs Sketch/OffsetIndexInPlace)
fw_mixed=$(value FindWord/mixed median_us)
fw_existing=$(value FindWord/existing median_us)
fw_missing=$(value FindWord/missing median_us)
fw_memory=$(value Sketch/FindWordIndexInMemory median_us)
fw_mapped=$(value Sketch/FindWordMapped median_us)
bf=$(value FindBaseForm median_us)
bf_word=$(value FindBaseForm label)
bf_tries=$(value FindBaseForm tries)
bf_reads=$(value FindBaseForm reads)
update_ms=$(value UpdateAndSave real_time)
save_mbs=$(mbs SaveWordBase)
copy_mbs=$(mbs CopyEntryFile)
add_us=$(value StoreEntry/add median_us)
add_p90=$(value StoreEntry/add p90_us)
edit_us=$(value StoreEntry/edit median_us)
edit_p90=$(value StoreEntry/edit p90_us)

echo
echo "== summary ($(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))"
echo "   MB/s are 10^6 bytes per second; times are medians over the calls of a run,"
echo "   then over the runs"
row() { printf '%-40s %-26s %-11s %s\n' "$1" "$2" "$3" "$4"; }
row "measure" "result" "target" "verdict"
if [ -n "$build_mbs" ] && [ -n "$scan_mbs" ]; then
  ratio=$(awk -v b="$build_mbs" -v s="$scan_mbs" 'BEGIN {printf "%.2f", b / s}')
  row "BuildOffsetIndex / block scan" "$build_mbs / $scan_mbs MB/s = $ratio" ">= 0.50" \
    "$(verdict "$ratio >= 0.5")"
else
  row "BuildOffsetIndex / block scan" "not run" ">= 0.50" "-"
fi
if [ -n "$fw_mixed" ]; then
  row "FindWord, existing and missing keys" "$(us "$fw_mixed")" "< 100 us" \
    "$(verdict "$fw_mixed < 100")"
  row "  existing keys only / missing only" "$(us "$fw_existing") / $(us "$fw_missing")" "" ""
else
  row "FindWord, existing and missing keys" "not run" "< 100 us" "-"
fi
if [ -n "$bf" ]; then
  row "FindBaseForm \"$bf_word\"" "$(us "$bf")" "< 1000 us" "$(verdict "$bf < 1000")"
  row "  candidate lookups / file reads" "$bf_tries / $bf_reads" "" ""
else
  row "FindBaseForm" "not run" "< 1000 us" "-"
fi
row "lexara-cli lookup < 1000words.txt" "$(printf '%.3f s' "$cli_s")" "< 0.5 s" \
  "$(verdict "$cli_s < 0.5")"
if [ -n "$update_ms" ]; then
  update_s=$(awk -v m="$update_ms" 'BEGIN {printf "%.2f", m / 1000}')
  row "update of 10,000 lines + save" "$update_s s" "< 10 s" "$(verdict "$update_s < 10")"
else
  row "update of 10,000 lines + save" "not run" "< 10 s" "-"
fi
if [ -n "$save_mbs" ] && [ -n "$copy_mbs" ]; then
  save_ratio=$(awk -v b="$save_mbs" -v s="$copy_mbs" 'BEGIN {printf "%.2f", b / s}')
  row "SaveWordBase / file copy" "$save_mbs / $copy_mbs MB/s = $save_ratio" ">= 0.33" \
    "$(verdict "3 * $save_mbs >= $copy_mbs")"
else
  row "SaveWordBase / file copy" "not run" ">= 0.33" "-"
fi
ms() { if [ -n "$1" ]; then awk -v u="$1" 'BEGIN {printf "%.1f ms", u / 1000}'; else echo "not run"; fi; }
for kind in add edit; do
  med=add_us p90=add_p90
  if [ "$kind" = edit ]; then med=edit_us p90=edit_p90; fi
  if [ -n "${!med}" ]; then
    row "StoreEntry, one $kind" "$(ms "${!med}") (p90 $(ms "${!p90}"))" "< 50 ms" \
      "$(verdict "${!med} < 50000")"
  else
    row "StoreEntry, one $kind" "not run" "< 50 ms" "-"
  fi
done
echo
echo "   for comparison (sketches in core_bench.cc, not the core's code):"
if [ -n "$sketch_mbs" ] && [ -n "$scan_mbs" ]; then
  row "  offset index built in place" \
    "$sketch_mbs MB/s = $(awk -v b="$sketch_mbs" -v s="$scan_mbs" 'BEGIN {printf "%.2f", b / s}') of scan" "" ""
fi
row "  FindWordIn, working index in memory" "$(us "$fw_memory")" "" ""
row "  FindWordIn, entry file mapped" "$(us "$fw_mapped")" "" ""

# --- the window ------------------------------------------------------------------

GUI_BENCH=$BUILD/bench/lexara_gui_bench
APP=$BUILD/lexara
if [ -x "$GUI_BENCH" ] && [ -x "$APP" ]; then
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  XVFB=()
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
  # The window writes "Lexara.cfg" when it goes: it works on a copy.
  GUI_DATA=$(mktemp -d)
  trap 'rm -rf "$GUI_DATA"' EXIT
  cp "$DATA"/Big.DIC "$DATA"/Big.DAT "$DATA"/Lexara.cfg "$GUI_DATA"/
  echo
  echo "== the window: keystroke to entry shown, memory"
  gui_json=$("${XVFB[@]}" "$GUI_BENCH" --data-dir "$GUI_DATA" --words "$WORDS" --count 300 2>/dev/null \
    | grep '^{')
  echo "$gui_json"
  echo "== the window: start to the list's first paint and to the first entry shown, $RUNS runs"
  # With the splash screen, as a user starts it; the program stamps both
  # moments on standard error (--quit-after-lookup).
  cat > "$GUI_DATA/cold.sh" <<COLD
for _ in \$(seq $RUNS); do
  t0=\$(date +%s%N)
  out=\$("$APP" --data-dir "$GUI_DATA" --lookup walked --quit-after-lookup 2>&1)
  painted=\$(echo "\$out" | sed -n 's/^painted //p')
  shown=\$(echo "\$out" | sed -n 's/^shown //p')
  echo \$(( (painted - t0) / 1000000 )) \$(( (shown - t0) / 1000000 ))
done
COLD
  cold=$("${XVFB[@]}" bash "$GUI_DATA/cold.sh")
  echo "runs (list painted, entry shown; ms): $(echo "$cold" | tr '\n' ' ')"
  median() { sort -n | awk -v k=$(( (RUNS + 1) / 2 )) 'NR == k'; }
  painted_ms=$(echo "$cold" | awk '{print $1}' | median)
  cold_ms=$(echo "$cold" | awk '{print $2}' | median)
  key_ms=$(echo "$gui_json" | jq -r .median_ms)
  rss=$(echo "$gui_json" | jq -r .rss_window_mb)
  rss_all=$(echo "$gui_json" | jq -r .rss_with_web_processes_mb)
  echo
  row "keystroke in box 1000 to entry shown" "$key_ms ms (median)" "< 30 ms" "$(verdict "$key_ms < 30")"
  row "start to the list's first paint" "$painted_ms ms" "< 800 ms" "$(verdict "$painted_ms < 800")"
  row "start to the first entry shown" "$cold_ms ms" "< 1000 ms" "$(verdict "$cold_ms < 1000")"
  row "window resident memory" "$rss MB" "< 250 MB" "$(verdict "$rss < 250")"
  row "  with the web engine's processes" "$rss_all MB" "" ""
fi
