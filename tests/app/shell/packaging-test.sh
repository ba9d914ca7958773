#!/usr/bin/env bash
# Installs the built program into a throwaway prefix and checks what a desktop sees there: the
# program, a valid desktop entry that handles vornterm:// links, the icon at every hicolor size
# and as SVG, and valid AppStream metainfo. Exit 77 (skipped) without the validators.
set -euo pipefail
build_dir=$1
if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
  echo "desktop-file-validate or appstreamcli not installed: skipped"
  exit 77
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/vornterm" ] || fail "bin/vornterm missing"
entry="$prefix/share/applications/vornterm.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=vornterm %U' "$entry" || fail "Exec line"
grep -qx 'MimeType=x-scheme-handler/vornterm;' "$entry" || fail "MimeType line"
grep -qx 'Icon=vornterm' "$entry" || fail "Icon line"
for size in 16 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/vornterm.png"
  [ -f "$icon" ] || fail "icon ${size}x${size} missing"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size} has the wrong size"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/vornterm.svg" ] || fail "scalable icon missing"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.marowen.vornterm.metainfo.xml" ||
  fail "metainfo does not validate"
echo "packaging ok"
