#!/usr/bin/env bash
# Prepares the data folder of `make run` beyond the demo dictionary: Mueller's
# English-Russian dictionary (Debian's mueller7-dict) imported as "EngRus",
# Mueller the other way round as "RusEng" (lexara-cli reverse: Debian ships
# no Russian-English dictionary), and dictionaries of their own (the two
# sentinel entries) for "EngArm" and "ArmEng" (and "RusEng" without
# Mueller), so that every record of a default "Lexara.cfg" opens. A RusEng
# that holds only the two sentinel entries, as folders prepared before
# Mueller was reversed have it, is made anew (its record then stands last). When Mueller is imported, EngRus becomes the current dictionary
# (Demo stays in the list); a folder prepared before keeps the dictionary
# its user chose.
#
#   bash scripts/prepare-run-data.sh BUILD_DIR DATA_DIR
#
# Runs after lexara-make-demo and is idempotent: a record and its entry file
# that are there already are left as they are; a record without its entry
# file gets one, and an entry file without its record (after "Lexara.cfg"
# was made anew) gets its record back, its entries kept.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bash scripts/prepare-run-data.sh BUILD_DIR DATA_DIR" >&2
  exit 2
fi
CLI=$1/lexara-cli
DATA=$2
MUELLER=${MUELLER_INDEX:-/usr/share/dictd/mueller7.index}

cli() { "$CLI" --data-dir "$DATA" "$@"; }
has_record() { cli config | grep -q "\"name\": \"$1\","; }
write_sentinels() { printf 'a\0@\0a\0\r\0\n\0z\0@\0z\0\r\0\n\0' >"$1"; }

only_sentinels() {
  local sentinels
  sentinels=$(mktemp)
  write_sentinels "$sentinels"
  local same=1
  cmp -s "$1" "$sentinels" || same=0
  rm -f "$sentinels"
  [ "$same" = 1 ]
}

imported=false
for name in EngRus RusEng EngArm ArmEng; do
  dic=$DATA/$name.DIC
  if [ "$name" = RusEng ] && [ -e "$MUELLER" ] && [ -s "$DATA/EngRus.DIC" ] &&
    ! only_sentinels "$DATA/EngRus.DIC" && { [ ! -e "$dic" ] || only_sentinels "$dic"; }; then
    # The record goes with its placeholder; the reversal makes both anew.
    # Dropping moves the current dictionary on: it is chosen again after.
    current=$(cli config | awk '/"cur_dict":/ { gsub(/[^0-9]/, ""); c = $0 }
      /"name":/ { sub(/.*"name": "/, ""); sub(/",?$/, ""); n[i++] = $0 }
      END { print n[c] }')
    if has_record RusEng; then cli --dict RusEng drop >/dev/null; fi
    rm -f "$dic" "$DATA/RusEng.DAT"
    echo "prepare-run-data: reversing EngRus as RusEng"
    cli reverse EngRus RusEng
    if [ -n "$current" ]; then cli use "$current" >/dev/null; fi
  fi
  mueller=false
  if [ "$name" = EngRus ]; then
    if [ -e "$MUELLER" ]; then
      mueller=true
    else
      echo "prepare-run-data: $MUELLER is missing (scripts/install-deps.sh installs" \
        "mueller7-dict); EngRus gets the two sentinel entries" >&2
    fi
  fi

  if ! has_record "$name"; then
    if [ ! -e "$dic" ]; then
      rm -f "$DATA/$name.DAT"
      if $mueller; then
        echo "prepare-run-data: importing $MUELLER as EngRus"
        cli import dictd "$MUELLER" EngRus
        imported=true
      else
        cli new "$name"
      fi
    else
      # The record comes back as a new dictionary's record; the entries stay.
      aside=$(mktemp "$DATA/.$name.XXXXXX")
      mv -f "$dic" "$aside"
      rm -f "$DATA/$name.DAT"
      if ! cli new "$name"; then
        mv -f "$aside" "$dic"
        exit 1
      fi
      mv -f "$aside" "$dic"
      echo "prepare-run-data: $name.DIC had no record; it has one again"
    fi
  elif [ ! -e "$dic" ]; then
    rm -f "$DATA/$name.DAT"
    if $mueller; then
      # Imported into a folder of its own (whose default records hold the
      # name EngRus), then only the entry file moves in.
      scratch=$(mktemp -d)
      trap 'rm -rf "$scratch"' EXIT
      echo "prepare-run-data: importing $MUELLER for the record EngRus"
      "$CLI" --data-dir "$scratch" import dictd "$MUELLER" Mueller
      mv -f "$scratch/Mueller.DIC" "$dic"
      imported=true
    else
      write_sentinels "$dic"
    fi
  fi
  # Opening builds the offset index, so the window's first opening is quick.
  cli --dict "$name" count >/dev/null
done
if $imported; then
  cli use EngRus
  echo "prepare-run-data: EngRus is the current dictionary"
fi
