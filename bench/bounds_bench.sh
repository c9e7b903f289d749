#!/usr/bin/env bash
# Time and peak memory of lexara-cli on inputs out of bounds: a Lexara.json
# nested 100,000 deep, a NAME.JOURNAL and a NAME.SUG grown by 4 GiB (sparse),
# DSL bodies whose open tags used to be written again at every [m1], and a
# dictd source whose 30 index lines all name one 64 MiB range. One run
# each, as whole processes, through /usr/bin/time.
#
#   bash bench/bounds_bench.sh BUILD_DIR [--work DIR]
#
# Builds nothing. Writes its files under DIR (default a fresh temporary
# folder, removed at the end). Needs python3, dictzip and GNU time.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bash bench/bounds_bench.sh BUILD_DIR [--work DIR]" >&2
  exit 2
fi
CLI=$(cd "$1" && pwd)/lexara-cli
shift
WORK=
if [ "${1:-}" = "--work" ]; then
  WORK=$2
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
if [ ! -x "$CLI" ]; then
  echo "bounds_bench.sh: $CLI is missing; build first" >&2
  exit 2
fi

# "NAME: seconds, peak KiB, exit status" of one run.
measure() {
  local name=$1
  shift
  local status=0
  /usr/bin/time -o "$WORK/time" -f '%e %M' "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
  read -r secs kib < <(tail -n 1 "$WORK/time") || true
  printf '%-34s %8s s %9s KiB  exit %s\n' "$name" "${secs:-?}" "${kib:-?}" "$status"
}

fresh() {
  rm -rf "$WORK/data"
  mkdir -p "$WORK/data"
  "$CLI" --data-dir "$WORK/data" new Zoo >/dev/null
  for w in walk wall want word; do "$CLI" --data-dir "$WORK/data" add "$w" x >/dev/null; done
  "$CLI" --data-dir "$WORK/data" edit 1 walk "to walk" >/dev/null
  "$CLI" --data-dir "$WORK/data" reindex >/dev/null
}

fresh
python3 -c "import sys; d=100000; sys.stdout.write('{\"x\": ' + '['*d + ']'*d + '}')" \
  >"$WORK/data/Lexara.json"
measure "Lexara.json 100,000 deep: lookup" "$CLI" --data-dir "$WORK/data" lookup zzq

fresh
truncate -s +4G "$WORK/data/Zoo.JOURNAL"
measure "JOURNAL +4 GiB: journal" "$CLI" --data-dir "$WORK/data" journal
fresh
truncate -s +4G "$WORK/data/Zoo.SUG"
measure "SUG +4 GiB: lookup" "$CLI" --data-dir "$WORK/data" lookup wlak

dsl() {  # NAME BODY-REPEAT COUNT
  python3 - "$WORK/$1.dsl" "$2" "$3" <<'PY'
import sys
path, unit, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path, "w", encoding="utf-8") as f:
    f.write('#NAME "bomb"\n\nword\n\t' + unit * n + "\n")
PY
  rm -rf "$WORK/data"
  mkdir -p "$WORK/data"
  measure "DSL $1 ($(($(stat -c %s "$WORK/$1.dsl") / 1024)) KiB)" \
    "$CLI" --data-dir "$WORK/data" import dsl "$WORK/$1.dsl" Bomb
  local dic="$WORK/data/Bomb.DIC"
  [ -e "$dic" ] && echo "  entry file $(($(stat -c %s "$dic") / 1024)) KiB"
  [ -e "$WORK/data/TEMP.DIC" ] && echo "  TEMP.DIC left behind"
  grep -o 'byte [0-9]*: .*' "$WORK/err" | head -1 || true
}
dsl p '[p]' 100000
dsl links '<<' 100000
dsl mb '[m1][b]' 10000
dsl mcolour '[m1][c red][sup][sub][u]' 10000
dsl mcolour2 '[m1][c red][sup][sub][u]' 20000

python3 - "$WORK/same" <<'PY'
import sys
stem = sys.argv[1]
size = 64 << 20
line = b"the same article text, again and again\n"
with open(stem + ".dict", "wb") as f:
    f.write(line * (size // len(line)) + b"x" * (size % len(line)))
digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
def b64(n):
    s = ""
    while True:
        s = digits[n % 64] + s
        n //= 64
        if n == 0:
            return s
with open(stem + ".index", "w") as f:
    for k in range(30):
        f.write("word%s\t%s\t%s\n" % (chr(97 + k % 26) * (1 + k // 26), b64(0), b64(size)))
PY
rm -f "$WORK/same.dict.dz"
dictzip "$WORK/same.dict"
rm -rf "$WORK/data"
mkdir -p "$WORK/data"
measure "dictd 30 x one 64 MiB range" "$CLI" --data-dir "$WORK/data" import dictd "$WORK/same.index" Same
[ -e "$WORK/data/Same.DIC" ] && echo "  entry file $(($(stat -c %s "$WORK/data/Same.DIC") >> 20)) MiB"
grep -o 'byte [0-9]*: .*' "$WORK/err" | head -1 || true
