#!/usr/bin/env bash
# Runs every benchmark executable of BUILD_DIR; each prints its own ratios against the baselines
# it measures in the same run.
set -euo pipefail
build_dir=${1:?build directory}
for b in "$build_dir"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
