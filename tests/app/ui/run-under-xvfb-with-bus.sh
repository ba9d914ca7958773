#!/usr/bin/env bash
# Runs a test program on a private Xvfb display and a private session bus, with a throwaway HOME
# (set before the bus starts, so services it starts on demand keep out of the real one); exit 77
# (skipped) when Xvfb, dbus-run-session or python3-dbus (for stand-in services) is missing.
set -euo pipefail
for tool in xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
  { echo "python3-dbus or python3-gi not installed: skipped"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/run" && chmod 0700 "$root/run"
export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config"
export XDG_DATA_HOME="$root/home/.local/share" QT_QPA_PLATFORM=xcb
xvfb-run -a -s '-screen 0 1280x800x24' dbus-run-session -- "$@"
