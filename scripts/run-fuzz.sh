#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for SECONDS each from its seed corpus. A crash, a leak or a
# broken invariant ends libFuzzer with a non-zero status, which fails the run.
set -euo pipefail
build_dir=${1:?build directory}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

status=0
for target in "$build_dir"/fuzz/*/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$root/fuzz/$(basename "$(dirname "$target")")/corpus"
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build_dir/$name-" -print_final_stats=1 "$work" "$seeds"; then
    echo "fuzz target $name failed" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
