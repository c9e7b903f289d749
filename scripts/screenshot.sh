#!/usr/bin/env bash
# Takes the README's screenshot: the window on the demo dictionary under a
# virtual display, showing the entry of a looked-up word.
#   scripts/screenshot.sh [BUILD_DIR] [OUT.png] [WORD]
# Needs xvfb-run and ImageMagick's `import` (apt-get install xvfb imagemagick).
set -euo pipefail
BUILD=${1:-build}
OUT=${2:-doc/images/lexara.png}
WORD=${3:-cats}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
"$BUILD/lexara-make-demo" data/demo/demo.txt "$DATA" >/dev/null
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
xvfb-run -a -s "-screen 0 1040x720x24" bash -c "
  '$BUILD/lexara' --data-dir '$DATA' --no-splash --lookup '$WORD' &
  app=\$!
  sleep 8
  import -window root -crop 820x540+110+80 '$OUT'
  kill \$app
"
echo "wrote $OUT"
