#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR from its seed corpus, sharing TOTAL_SECONDS between them
# (at least MIN_SECONDS each). A crash, a leak, a memory blow-up or a broken invariant ends
# libFuzzer with a non-zero status, which fails the run.
set -euo pipefail
build_dir=${1:?build directory}
total_seconds=${2:-180}
min_seconds=${MIN_SECONDS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)

targets=()
for target in "$build_dir"/fuzz/*/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build_dir" >&2
  exit 1
fi
seconds=$(( total_seconds / ${#targets[@]} ))
[ "$seconds" -ge "$min_seconds" ] || seconds=$min_seconds

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  seeds="$root/fuzz/$(basename "$(dirname "$target")")/corpus"
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -artifact_prefix="$build_dir/$name-" -print_final_stats=1 \
      "$work" "$seeds"; then
    echo "fuzz target $name failed" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
