#!/usr/bin/env bash
# The file type of word base entry files (data/lexara-mime.xml), as the
# readers of the shared MIME database see it: a scratch database holds
# freedesktop.org's types and ours, and GIO (and, when given, Qt's
# QMimeDatabase through PROBE) name the type of word bases that lexara-cli
# made and of files that only share their name: Hunspell word lists, UTF-16
# text, binary data.
#
#   mime_test.sh MIME_XML LEXARA_CLI [PROBE]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: mime_test.sh MIME_XML LEXARA_CLI [PROBE]" >&2
  exit 2
fi
MIME_XML=$1
CLI=$2
PROBE=${3:-}
OURS=application/x-lexara-wordbase

for tool in update-mime-database gio; do
  if ! command -v "$tool" >/dev/null; then
    echo "mime_test: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
db=$scratch/share/mime
mkdir -p "$db/packages" "$scratch/home" "$scratch/files"
if [ -e /usr/share/mime/packages/freedesktop.org.xml ]; then
  cp /usr/share/mime/packages/freedesktop.org.xml "$db/packages/"
fi
cp "$MIME_XML" "$db/packages/lexara.xml"
update-mime-database "$db" >"$scratch/update.log" 2>&1 || {
  cat "$scratch/update.log" >&2
  exit 1
}

f=$scratch/files
data=$scratch/data
cli() { "$CLI" --data-dir "$data" "$@" >/dev/null; }

# Word bases as lexara-cli writes them: a new one with an entry added (first
# line "a@a"), and one imported from Cyrillic headwords (first line "дом@...").
cli new Words
cli --dict Words add cat "<b>cat</b> кошка"
cp "$data/Words.DIC" "$f/Words.DIC"
cp "$data/Words.DIC" "$f/words.dic"
printf 'кот\t<b>кот</b> cat\nдом\thouse\n' >"$scratch/ru.tab"
cli import tab "$scratch/ru.tab" Rus
cp "$data/Rus.DIC" "$f/Rus.DIC"
# Behind a byte-order mark, and with U+0001 as the separator.
{
  printf '\xff\xfe'
  cat "$data/Words.DIC"
} >"$f/Bom.DIC"
printf 'c\0a\0t\0\1\0c\0a\0t\0\r\0\n\0' >"$f/Soh.DIC"

# Not word bases. A Hunspell word list starts with its count in ASCII digits.
printf '3\nhello/S\nworld\ncat/SM\n' >"$f/en_GB.dic"
cp "$f/en_GB.dic" "$f/EN_GB.DIC"
hunspell=
for dic in /usr/share/hunspell/*.dic; do
  [ -e "$dic" ] || continue
  hunspell=$(basename "$dic")
  cp "$dic" "$f/$hunspell"
  cp "$dic" "$f/$(basename "$dic" .dic | tr '[:lower:]' '[:upper:]').DIC"
  break
done
# UTF-16LE text without a separator near its start.
printf 'h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0\r\0\n\0' >"$f/Hello.DIC"
# Binary data whose first code unit is no letter although "@" follows.
printf '\0\0\1\0\1\0\20\20@\0\0\0' >"$f/Icon.DIC"

# name, then the type it must have ("!TYPE": any other type).
cases=(
  "Words.DIC $OURS"
  "words.dic $OURS"
  "Rus.DIC $OURS"
  "Bom.DIC $OURS"
  "Soh.DIC $OURS"
  "en_GB.dic text/plain"
  "EN_GB.DIC text/plain"
  "Hello.DIC !$OURS"
  "Icon.DIC !$OURS"
)
if [ -n "$hunspell" ]; then
  upper=$(basename "$hunspell" .dic | tr '[:lower:]' '[:upper:]').DIC
  cases+=("$hunspell text/plain" "$upper text/plain")
fi

gio_type() {
  GIO_USE_VFS=local XDG_DATA_HOME=$scratch/home XDG_DATA_DIRS=$scratch/share \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
probe_type() {
  XDG_DATA_HOME=$scratch/home XDG_DATA_DIRS=$scratch/share QT_QPA_PLATFORM=offscreen \
    "$PROBE" "$1"
}

failed=0
check() {
  local reader=$1 name=$2 want=$3 got=$4
  if [ "${want#!}" != "$want" ]; then
    [ "$got" != "${want#!}" ] && [ -n "$got" ] && return 0
  else
    [ "$got" = "$want" ] && return 0
  fi
  echo "mime_test: $reader takes $name for '$got', expected $want" >&2
  failed=1
}
for c in "${cases[@]}"; do
  read -r name want <<<"$c"
  check gio "$name" "$want" "$(gio_type "$f/$name")"
  if [ -n "$PROBE" ]; then
    check QMimeDatabase "$name" "$want" "$(probe_type "$f/$name")"
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "mime_test: ${#cases[@]} files typed as expected${PROBE:+ by GIO and QMimeDatabase}"
