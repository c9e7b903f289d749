#!/usr/bin/env bash
# Takes the README's screenshot: the window on the data folder that
# `make run` prepares (Mueller's English-Russian dictionary as EngRus, the
# current one) under a virtual display, showing the entry of a looked-up
# word.
#   scripts/screenshot.sh [BUILD_DIR] [OUT.png] [WORD]
# Needs xvfb-run, ImageMagick's `import` and mueller7-dict
# (`bash scripts/install-deps.sh --bench` installs them).
set -euo pipefail
BUILD=${1:-build}
OUT=${2:-doc/images/lexara.png}
WORD=${3:-walked}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
"$BUILD/lexara-make-demo" data/demo/demo.txt "$DATA" >/dev/null
bash "$(dirname "$0")/prepare-run-data.sh" "$BUILD" "$DATA" >/dev/null
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
xvfb-run -a -s "-screen 0 1040x720x24" bash -c "
  '$BUILD/lexara' --data-dir '$DATA' --no-splash --lookup '$WORD' &
  app=\$!
  sleep 8
  import -window root -crop 820x540+110+80 '$OUT'
  kill \$app
"
echo "wrote $OUT"
