#!/usr/bin/env bash
# Runs the libFuzzer targets of a build folder configured with LEXARA_FUZZ=ON.
#
#   scripts/run-fuzz.sh BUILD_DIR SECONDS
#
# For every target, in parallel: replays fuzz/crashes/<target>/* (every input
# that ever failed) and the seed corpus fuzz/corpus/<target>/*, then fuzzes
# for SECONDS seconds. The working corpus, the logs and the artifacts stay in
# BUILD_DIR; nothing under fuzz/ is written. Exits non-zero when any target
# failed, after naming the input that made it fail.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "$1" && pwd)" || exit 2
SECONDS_EACH="$2"
TARGETS=(config_fuzz entry_file_fuzz offset_index_fuzz update_fuzz dictd_import_fuzz
  stardict_import_fuzz dsl_import_fuzz xdxf_import_fuzz)
LIMITS=(-rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10)

# Sanitizer reports end the run with a stack; leaks count as failures.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The inputs of a folder, README.md excepted, one per line.
inputs_of() {
  [ -d "$1" ] || return 0
  find "$1" -maxdepth 1 -type f ! -name README.md | sort
}

# run_target TARGET: writes everything to $BUILD/fuzz-work/TARGET/run.log and
# the path of a failing input to .../failed.
run_target() {
  local t="$1"
  local bin="$BUILD/fuzz/$t"
  local work="$BUILD/fuzz-work/$t"
  local corpus="$work/corpus"
  local artifacts="$BUILD/artifacts/$t"
  rm -rf "$artifacts" "$work/failed" "$work"/fuzz-*.log
  mkdir -p "$work" "$corpus" "$artifacts"
  exec >"$work/run.log" 2>&1

  if [ ! -x "$bin" ]; then
    echo "$t: no binary $bin (configure with -DLEXARA_FUZZ=ON and build)"
    echo "$bin" >"$work/failed"
    return 1
  fi
  # libFuzzer writes its job logs to the current folder.
  cd "$work" || return 1

  # Replay one input at a time, so that a failure names its input.
  local f
  for dir in "$ROOT/fuzz/crashes/$t" "$ROOT/fuzz/corpus/$t"; do
    while IFS= read -r f; do
      [ -n "$f" ] || continue
      if ! "$bin" "${LIMITS[@]}" -artifact_prefix="$artifacts/" "$f"; then
        echo "$t: replaying $f failed"
        echo "$f" >"$work/failed"
        return 1
      fi
    done < <(inputs_of "$dir")
  done
  echo "replayed $(inputs_of "$ROOT/fuzz/crashes/$t" | wc -l) kept crash inputs and" \
    "$(inputs_of "$ROOT/fuzz/corpus/$t" | wc -l) seeds"

  # The working corpus keeps what earlier runs found; the seeds join it.
  cp -n "$ROOT/fuzz/corpus/$t"/* "$corpus/" 2>/dev/null
  if ! "$bin" "${LIMITS[@]}" -max_total_time="$SECONDS_EACH" -jobs=1 -workers=1 \
      -artifact_prefix="$artifacts/" "$corpus"; then
    local found
    # A crash, leak, timeout or out-of-memory input before anything else
    # (a slow unit alone is no failure).
    found="$(find "$artifacts" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
      -o -name 'timeout-*' -o -name 'oom-*' \) | sort | head -n 1)"
    [ -n "$found" ] || found="$(find "$artifacts" -maxdepth 1 -type f | sort | head -n 1)"
    echo "$t: fuzzing failed"
    echo "${found:-"(no artifact written; see $work/run.log)"}" >"$work/failed"
    return 1
  fi
  return 0
}

for t in "${TARGETS[@]}"; do
  run_target "$t" &
done
wait

status=0
for t in "${TARGETS[@]}"; do
  work="$BUILD/fuzz-work/$t"
  if [ -f "$work/failed" ]; then
    status=1
    echo "================ $t FAILED; its log:"
    cat "$work/run.log"
    echo "================"
    echo "$t FAILED on: $(cat "$work/failed")"
    case "$(cat "$work/failed")" in
      "$ROOT"/fuzz/*) ;;  # already kept in the repository
      *)
        echo "  Keep the input so that every run replays it:"
        echo "    cp '$(cat "$work/failed")' fuzz/crashes/$t/"
        echo "  and reproduce with: $BUILD/fuzz/$t '$(cat "$work/failed")'"
        ;;
    esac
  else
    # The closing statistics of the fuzzing run.
    grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|.*replayed )' "$work/run.log" |
      sed "s/^/$t: /"
    # What the target counted over the fuzzing run (mappings reached).
    grep -E '^[a-z_]+: [0-9]+ mappings handed out$' "$work/run.log" | tail -n 1
    echo "$t: ok"
  fi
done
exit $status
