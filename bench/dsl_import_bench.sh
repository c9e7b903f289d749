#!/usr/bin/env bash
# Times `lexara-cli import dsl` of a generated DSL dictionary of 100,000
# articles (UTF-16LE with a byte-order mark and CR LF, as the large
# dictionaries are written: two headwords an article, one with an unsorted
# part, and bodies of [m1]..[m3] lines with [p] labels from an _abrv.dsl,
# [trn], [ex] with a ~, [com], [ref] and <<links>>, about 70 MB), plain
# and dictzipped, each into a fresh data folder, as whole processes, and
# prints the medians against the target: < 2 s each.
#
#   bash bench/dsl_import_bench.sh BUILD_DIR [RUNS]
#
# Builds nothing; writes the sources and data folders under
# BUILD_DIR/bench-dsl. RUNS (default 5) after one run that warms the page
# cache. Needs python3, and dictzip for the dictzipped row.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bash bench/dsl_import_bench.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
RUNS=${2:-5}
CLI=$BUILD/lexara-cli
WORK=$BUILD/bench-dsl
ARTICLES=100000
if [ ! -x "$CLI" ]; then
  echo "dsl_import_bench.sh: $CLI is missing; build first" >&2
  exit 2
fi
mkdir -p "$WORK"

SRC=$WORK/gen.dsl
if [ ! -e "$SRC" ]; then
  python3 - "$SRC" "$ARTICLES" <<'PY'
import random, sys
path, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(17)
letters = "abcdefghijklmnopqrstuvwxyz"
cyr = "абвгдежзиклмнопрстуфхцчшэюя"
def word(alphabet, lo, hi):
    return "".join(rnd.choice(alphabet) for _ in range(rnd.randint(lo, hi)))
out = ['#NAME "Generated English-Russian"', '#INDEX_LANGUAGE "English"',
       '#CONTENTS_LANGUAGE "Russian"', '']
labels = ["n", "v", "adj", "adv", "prep", "amer.", "разг."]
for k in range(n):
    w = word(letters, 3, 10) + letters[k % 26] + letters[k // 26 % 26] + letters[k // 676 % 26]
    out.append(w)
    out.append("{the }" + w + "\\{" + str(k % 10) + "\\}")
    for s in range(rnd.randint(1, 3)):
        out.append("\t[m1][b]%d.[/b] [p]%s[/p] [trn]%s, %s[/trn][/m]" %
                   (s + 1, rnd.choice(labels), word(cyr, 4, 9), word(cyr, 4, 9)))
        out.append("\t[m2][ex][lang id=1033]a ~ %s[/lang] — %s %s[/ex][/m]" %
                   (word(letters, 3, 8), word(cyr, 3, 8), word(cyr, 3, 8)))
    out.append("\t[m3][com]см. тж.[/com] [ref]%s[/ref], <<%s>> {{note}}[/m]" %
               (word(letters, 4, 8), word(letters, 4, 8)))
    out.append("")
with open(path, "wb") as f:
    f.write(b"\xff\xfe" + "\r\n".join(out).encode("utf-16-le"))
abbr = ["#NAME \"Abbreviations\"", ""] + sum(
    [[l, "\t" + l.upper() + " spelled out"] for l in labels], [])
with open(path[:-4] + "_abrv.dsl", "wb") as f:
    f.write(b"\xff\xfe" + "\r\n".join(abbr).encode("utf-16-le"))
PY
fi
ZIPPED=$WORK/zip/gen.dsl.dz
if [ ! -e "$ZIPPED" ] && command -v dictzip >/dev/null; then
  mkdir -p "$WORK/zip"
  cp "$SRC" "$WORK/zip/gen.dsl"
  cp "$WORK/gen_abrv.dsl" "$WORK/zip/gen_abrv.dsl"
  dictzip "$WORK/zip/gen.dsl"
fi

# import SOURCE: one run into a fresh folder; prints its milliseconds.
import_ms() {
  local dir=$WORK/data t0 t1
  rm -rf "$dir"
  mkdir -p "$dir"
  "$CLI" --data-dir "$dir" config >/dev/null
  t0=$(date +%s%N)
  "$CLI" --data-dir "$dir" import dsl "$1" Gen >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

row() {
  local name=$1 source=$2
  import_ms "$source" >/dev/null
  local times=()
  for _ in $(seq "$RUNS"); do times+=("$(import_ms "$source")"); done
  local m
  m=$(printf '%s\n' "${times[@]}" | median)
  local verdict=ok
  [ "$m" -lt 2000 ] || verdict=SLOW
  printf '| %s | %s MB | %d ms | < 2000 ms | %s |\n' "$name" \
    "$(( $(stat -c %s "$source") / 1000000 ))" "$m" "$verdict"
}

echo "| import | source | median of $RUNS | target | |"
echo "|---|---|---|---|---|"
row "dsl, 100,000 articles, UTF-16LE" "$SRC"
if [ -e "$ZIPPED" ]; then
  row "dsl.dz, the same dictzipped" "$ZIPPED"
else
  echo "(no dictzip: the dictzipped row is left out)"
fi
