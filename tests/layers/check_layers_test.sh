#!/usr/bin/env bash
# Runs scripts/check-layers.sh over small made-up trees: one include each,
# and whether the check must pass or fail on it.
set -uo pipefail

check=${1:?usage: check_layers_test.sh CHECK_LAYERS_SCRIPT}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect FILE INCLUDE pass|fail
expect() {
  local file=$1 inc=$2 want=$3 tree out rc
  tree=$(mktemp -d "$tmp/tree.XXXX")
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include <vector>\n#include "%s"\n' "$inc" >"$tree/$file"
  out=$(bash "$check" "$tree" 2>&1)
  rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; }; then
    echo "FAIL: $file including \"$inc\" should $want (exit $rc):"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  elif [ "$want" = fail ] && ! grep -q "^$file: includes \"$inc\"" <<<"$out"; then
    echo "FAIL: $file including \"$inc\" failed without naming the file and the include:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

expect src/base/env.h base/status.h pass
expect src/base/text.cc config/config_file.h fail
expect src/config/config_file.h base/env.h pass
expect src/config/config_file.h wordbase/word_string.h fail
expect src/wordbase/word_string.h config/config_file.h pass
expect src/wordbase/dict_files.cc formats/import.h fail
expect src/wordbase/lookup.cc render/entry_html.h fail
expect src/formats/dictd.cc wordbase/paths.h pass
expect src/formats/dictd.cc render/entry_html.h fail
expect src/render/entry_html.cc wordbase/word_string.h pass
expect src/render/entry_html.cc formats/tab.h fail
expect src/render/entry_html.cc ui/web_view.h fail
expect src/ui/input_pane.cc wordbase/word_string.h pass
expect src/ui/input_pane.cc res/ids.h pass
expect src/res/ids.h ui/pane_host.h fail
expect src/res/ids.h wordbase/word_string.h pass
expect src/editor/editor_view.cc ui/web_view.h pass
expect src/dicts/select_dictionary.cc res/dict_ids.h pass
expect src/ui/main_frame.cc editor/add_edit_dialog.h fail
expect src/ui/input_pane.cc dicts/select_dictionary.h fail
expect src/editor/word_commands.cc dicts/dictionary_host.h fail
expect src/dicts/select_dictionary.cc editor/editor_host.h fail
expect src/ui/input_pane.cc app/app.h fail
expect src/ui/input_pane.cc ../app/app.h fail
expect src/dicts/info_dialog.cc app/app.h fail
expect src/editor/format_bar.cc app/app.h fail
expect src/app/app.cc ui/main_frame.h pass
expect src/app/commands.cc dicts/select_dictionary.h pass
expect src/app/app.cc formats/import.h pass
expect src/base/status.cc status.h pass
expect tools/lexara-cli/main.cc app/app.h pass
expect tests/core/text_test.cc formats/import.h pass
expect src/newfolder/x.cc base/status.h fail

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
