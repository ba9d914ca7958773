#!/usr/bin/env bash
# Runs every benchmark of BUILD_DIR; each prints its own ratios against the baselines it measures
# in the same run. The window's flood benchmark runs through its script, which sets up the display
# and the terminals it compares against.
set -euo pipefail
build_dir=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
for b in "$build_dir"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  [ "$(basename "$b")" = bench_ui_flood ] && continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -x "$build_dir/app/vornterm" ] && [ -x "$build_dir/bench/ui/bench_ui_flood" ]; then
  echo "== flood-under-xvfb"
  "$root/bench/ui/flood-under-xvfb.sh" "$build_dir/app/vornterm" "$build_dir/bench/ui/bench_ui_flood"
fi
