#!/usr/bin/env bash
# The Debian package: cpack builds it from BUILD_DIR into a scratch folder;
# its control fields are checked, it is unpacked with dpkg-deb into a scratch
# root and checked file by file (the programs run from there), and lintian
# must find neither errors nor warnings in it.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: package_test.sh SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
SRC=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian appstreamcli \
  desktop-file-validate man gzip readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "package_test: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

# What the build says the package holds (cmake/packaging.cmake writes it).
declare -A fact
while IFS='=' read -r key value; do
  fact[$key]=$value
done <"$BUILD/packaging/package-facts.txt"
version=${fact[version]}
gui=${fact[gui]}

failed=0
fail() {
  echo "package_test: $*" >&2
  failed=1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
debs=("$scratch"/out/lexara_"$version"_*.deb)
if [ ! -e "${debs[0]}" ]; then
  cat "$scratch/cpack.log" >&2
  echo "package_test: cpack made no lexara_${version}_ARCH.deb" >&2
  exit 1
fi
deb=${debs[0]}
echo "package_test: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lexara ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Maintainer)" = "${fact[maintainer]}" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Homepage)" = "${fact[homepage]}" ] || fail "Homepage is '$(field Homepage)'"
[ "$(field Section)" = text ] || fail "Section is '$(field Section)'"
description_lines=$(field Description | wc -l)
[ "$description_lines" -ge 4 ] || fail "the description has no extended part"
depends=$(field Depends)
echo "package_test: Depends: $depends"
has_dep() { [[ ", $depends," == *", $1 ("* || ", $depends," == *", $1,"* ]]; }
has_dep libc6 || fail "Depends names no libc6"
[[ "$depends" == *"libc6 (>= "* ]] || fail "Depends carries no versions (not from dpkg-shlibdeps)"
if [ "$gui" = 1 ]; then
  for p in libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libqt6network6 qt6-qpa-plugins libqt6svg6; do
    has_dep "$p" || fail "Depends names no $p"
  done
fi
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
doc=$share/doc/lexara

# Every shared library the programs load comes from a package that Depends
# names.
ldconfig -p >"$scratch/ldconfig.txt"
for program in "$root"/usr/bin/*; do
  while read -r soname; do
    path=$(awk -v s="$soname" '$1 == s && /x86-64/ {print $NF; exit}' "$scratch/ldconfig.txt")
    if [ -z "$path" ]; then
      fail "$(basename "$program") needs $soname, which is not installed"
      continue
    fi
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
    owner=${owner%%:*}
    if [ -z "$owner" ]; then
      fail "no package holds $path"
    elif ! has_dep "$owner"; then
      fail "$(basename "$program") needs $soname from $owner, which Depends does not name"
    fi
  done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

# The programs run from the unpacked tree, without a display.
help=$("$root/usr/bin/lexara-cli" --help) || fail "lexara-cli --help failed"
[[ "$help" == "Usage: lexara-cli "* ]] || fail "lexara-cli --help printed: $help"
if [ "$gui" = 1 ]; then
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/lexara" --version) ||
    fail "lexara --version failed"
  [ "$got" = "lexara ${version%-*}" ] || fail "lexara --version printed '$got'"
else
  [ ! -e "$root/usr/bin/lexara" ] || fail "a build without the window packs lexara"
fi

# Compressed as Debian wants: gzip -9 without a name or a time stamp, so
# the bytes are those of `gzip -9n` of the source.
check_gzip() {
  local file=$1 source=$2
  if [ ! -f "$file" ]; then
    fail "${file#"$root"} is missing"
    return
  fi
  gzip -t "$file" || fail "${file#"$root"} is no gzip file"
  # The header: flags without FNAME (0x08), then a zero MTIME.
  read -r flags t0 t1 t2 t3 < <(od -An -tu1 -j3 -N5 "$file")
  [ $((flags & 8)) -eq 0 ] && [ "$t0$t1$t2$t3" = 0000 ] ||
    fail "${file#"$root"} carries a file name or a time stamp"
  if [ -n "$source" ] && ! cmp -s "$file" <(gzip -9n -c "$source"); then
    fail "${file#"$root"} is not gzip -9n of ${source#"$SRC"/}"
  fi
}

# Manual pages, rendered as lintian renders them: not a warning.
pages=(lexara-cli)
[ "$gui" = 1 ] && pages+=(lexara)
for page in "${pages[@]}"; do
  gz=$share/man/man1/$page.1.gz
  check_gzip "$gz" "$SRC/doc/$page.1"
  [ -f "$gz" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$gz" 2>/dev/null | grep -A1 '^NAME$' | grep -q "^ *$page - " ||
    fail "$page.1 does not name $page in its NAME section"
done

# Copyright (machine-readable) and the Debian changelog.
if [ -f "$doc/copyright" ]; then
  head -1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  grep -q '^Files: \*$' "$doc/copyright" || fail "copyright has no 'Files: *' paragraph"
else
  fail "usr/share/doc/lexara/copyright is missing"
fi
check_gzip "$doc/changelog.Debian.gz" ""
if [ -f "$doc/changelog.Debian.gz" ]; then
  zcat "$doc/changelog.Debian.gz" >"$scratch/changelog"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's version is not $version"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer)" = "${fact[maintainer]}" ] ||
    fail "the changelog's maintainer is not ${fact[maintainer]}"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Closes)" = "${fact[itp]}" ] ||
    fail "the changelog does not close the ITP bug '${fact[itp]}'"
fi
# Without an ITP bug, lintian is told why the first entry closes none.
override=$share/lintian/overrides/lexara
if [ -z "${fact[itp]}" ]; then
  grep -qx 'lexara: initial-upload-closes-no-bugs' "$override" ||
    fail "no lintian override for the missing ITP bug"
else
  [ ! -e "$override" ] || fail "a package that closes its ITP bug carries the override"
fi

# The README, also as an HTML page with the tables rendered and the picture
# it links to beside it.
[ -f "$doc/README.md" ] || fail "README.md is missing"
if [ "${fact[readme_html]}" = 1 ]; then
  html=$doc/README.html
  if [ -f "$html" ]; then
    grep -q '<meta charset="utf-8">' "$html" || fail "README.html names no character set"
    grep -q '<table>' "$html" || fail "README.html has no table (not rendered with the tables)"
    grep -q '<h2>Set-up</h2>' "$html" || fail "README.html lacks the Set-up section"
    for img in $(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$html"); do
      [ -f "$doc/$img" ] || fail "README.html shows $img, which is not installed"
    done
  else
    fail "usr/share/doc/lexara/README.html is missing"
  fi
else
  fail "the build found no cmark-gfm, so the package has no README.html"
fi

if [ "$gui" = 1 ]; then
  # Launcher, MIME type, icons, AppStream data.
  desktop=$share/applications/lexara.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects lexara.desktop"
  grep -qx 'Exec=lexara %f' "$desktop" || fail "lexara.desktop does not start 'lexara %f'"
  cmp -s "$share/mime/packages/lexara-mime.xml" "$SRC/data/lexara-mime.xml" ||
    fail "the package's lexara-mime.xml is not data/lexara-mime.xml"
  [ -f "$share/icons/hicolor/scalable/apps/lexara.svg" ] || fail "the scalable icon is missing"
  for n in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${n}x${n}/apps/lexara.png
    if [ ! -f "$png" ]; then
      fail "icon ${n}x${n} is missing"
      continue
    fi
    # The PNG signature, then IHDR's width and height (big-endian).
    size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      fail "icon ${n}x${n} is no PNG"
    [ "$size" = "${n}x${n}" ] || fail "icon ${n}x${n} is $size"
  done
  metainfo=$share/metainfo/${fact[appstream_id]}.metainfo.xml
  if [ -f "$metainfo" ]; then
    appstream=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
      fail "appstreamcli rejects the metainfo: $appstream"
    echo "package_test: appstreamcli: $appstream"
    if grep -q '^[EWIP]: ' <<<"$appstream"; then fail "appstreamcli reports issues"; fi
    grep -q '<launchable type="desktop-id">lexara.desktop</launchable>' "$metainfo" ||
      fail "the metainfo does not launch lexara.desktop"
    # The screenshot it names is one of the source tree's.
    shot=$(sed -n 's/.*<image[^>]*>\(.*\)<\/image>.*/\1/p' "$metainfo")
    [[ "$shot" == *"/doc/images/"* ]] && [ -f "$SRC/doc/images/${shot##*/doc/images/}" ] ||
      fail "the screenshot $shot is not under doc/images/"
  else
    fail "${metainfo#"$root"} is missing"
  fi
else
  for path in applications/lexara.desktop metainfo mime/packages/lexara-mime.xml; do
    [ ! -e "$share/$path" ] || fail "a build without the window packs share/$path"
  done
fi

# lintian: errors and warnings fail; the informational tags are shown.
status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  >"$scratch/lintian.log" 2>&1 || status=$?
lintian_out=$(grep -v '^running with root privileges is not recommended!$' "$scratch/lintian.log" || true)
echo "package_test: lintian (status $status):"
sed 's/^/  /' <<<"$lintian_out"
[ "$status" -eq 0 ] || fail "lintian failed"
if grep -q '^[EW]: ' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "package_test: $(basename "$deb") is complete and lintian-clean"
