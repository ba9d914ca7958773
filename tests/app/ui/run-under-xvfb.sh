#!/usr/bin/env bash
# Runs a test program on a private Xvfb display; exit 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool not installed: skipped"
  exit 77
fi
exec xvfb-run -a -s '-screen 0 1280x800x24' "$@"
