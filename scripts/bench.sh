#!/usr/bin/env bash
# Builds (scripts/setup.sh, the optimised build in build/) and runs every
# benchmark in build/bench/ under an Xvfb display (scripts/with-services.sh),
# one after another, each with the arguments given here.
#
#   scripts/bench.sh [BENCHMARK-ARG...]      e.g. --benchmark_filter=Tick
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build

if [ "${1:-}" != --under-services ]; then
  "$root/scripts/setup.sh"
  exec "$root/scripts/with-services.sh" "${BASH_SOURCE[0]}" --under-services "$@"
fi
shift

# The floor clients in the same folder run until killed: only *_bench here.
mapfile -t benches < <(find "$build/bench" -maxdepth 1 -type f -name "*_bench" -perm -u+x 2>/dev/null | sort)
if [ ${#benches[@]} -eq 0 ]; then
  echo "bench.sh: no benchmarks in $build/bench" >&2
  exit 1
fi

failed=()
for bench in "${benches[@]}"; do
  echo "== ${bench#"$root"/}"
  "$bench" "$@" || failed+=("${bench##*/}")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
