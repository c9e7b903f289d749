#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lexara need.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed only when something has to be installed.
#
#   bash scripts/install-deps.sh [--bench]
#
# With --bench it also installs the optional bench group below (what only
# the benchmarks use); without it, only the packages every build needs.
set -euo pipefail

BENCH=no
for arg in "$@"; do
  case "$arg" in
    --bench) BENCH=yes ;;
    *)
      echo "usage: bash scripts/install-deps.sh [--bench]" >&2
      exit 2
      ;;
  esac
done

PACKAGES=(
  g++ make cmake pkg-config
  libicu-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  nlohmann-json3-dev
  zlib1g-dev
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev
  # Print... of the entry pane: Qt's print dialog (its CMake files come with
  # qt6-base-dev).
  libqt6printsupport6
  xvfb xauth
  fonts-dejavu-core fonts-noto-core
  # Real dictionaries for `make run` and the import tests, and the tools that
  # read them independently (dictzip -dc, sdcv).
  mueller7-dict dict-freedict-eng-rus dictzip sdcv
  # Word forms of other languages: the Hunspell library and its dictionaries.
  libhunspell-dev hunspell-ru hunspell-de-de hunspell-fr hunspell-en-us
  # The freedesktop icons the toolbars ask the theme for.
  adwaita-icon-theme
  # Qt's SVG image and icon plugins, which draw the toolbars' bundled icons.
  libqt6svg6
  # The package and its checks: CPack's shlibdeps (dpkg-shlibdeps), lintian,
  # the AppStream and desktop file validators, the MIME database.
  dpkg-dev fakeroot lintian appstream desktop-file-utils shared-mime-info
  # The README as HTML in the package (GitHub's Markdown, for the tables).
  cmark-gfm
  # gio, which reads the MIME database in the file type test.
  libglib2.0-bin
  # The converter that `lexara-cli import auto` runs for the formats without
  # a reader of our own (found on PATH when it runs; the tests use it too),
  # and the ICU module its Slob reader and writer need (only recommended,
  # so --no-install-recommends would leave it out).
  python3-pyglossary python3-icu
)

# Optional bench group (--bench only): the large dictionary that
# bench/import_bench.sh imports (GCIDE, 203,641 index lines), hyperfine for
# the timings, perf for profiling, python3 for bench/scale.py; and what
# trying the window by hand takes: a StarDict dictionary with Pango markup
# (XMLittre), xdotool to type and click, ImageMagick to take screenshots.
BENCH_PACKAGES=(
  dict-gcide hyperfine linux-perf python3
  stardict-xmlittre xdotool imagemagick
)
if [ "$BENCH" = yes ]; then
  PACKAGES+=("${BENCH_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
